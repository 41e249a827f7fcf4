#!/bin/sh
# make-boot-object.sh TRIPLET OUT OBJECT...: joins the start code's objects into one whose
# code and constants lie in the section ".boot", the one part of a compressed program that
# stays uncompressed. Refuses objects that would need anything outside it: writable data, or
# a symbol defined elsewhere (a C library function, a compiler helper, an import), other than
# the image's base.
set -eu
triplet=$1 out=$2
shift 2
case $triplet in i686-*) u=_ ;; *) u= ;; esac
# The decoder's copies go to the start code's own functions, before the objects are joined.
n=0
for object in "$@"; do
  n=$((n + 1))
  "$triplet-objcopy" --redefine-sym "${u}memcpy=${u}BootCopy" --redefine-sym "${u}memset=${u}BootFill" \
    "$object" "$out.$n"
  set -- "$@" "$out.$n"
done
shift $n
"$triplet-ld" -r -o "$out.joined" "$@"
rm -f "$@"
"$triplet-objcopy" \
  --rename-section .text=.boot --rename-section .rdata=.boot \
  --remove-section '.rdata$zzz' --remove-section .pdata --remove-section .xdata \
  "$out.joined" "$out"
rm -f "$out.joined"
undefined=$("$triplet-nm" -u "$out" | awk '{ print $NF }' | grep -v "^${u}__ImageBase\$" || true)
if [ -n "$undefined" ]; then
  echo "make-boot-object.sh: the start code needs what lies outside it: $undefined" >&2
  rm -f "$out"; exit 1
fi
# Sections other than .boot (and the linker's notes, and debugging data, which the link strips) must be empty.
"$triplet-objdump" -h "$out" | awk -v out="$out" '
  $1 ~ /^[0-9]+$/ && $2 != ".boot" && $2 != ".drectve" && $2 !~ /^\.debug_/ && $3 !~ /^0+$/ {
    print "make-boot-object.sh: the start code has " $2 " (" $3 " bytes): only .boot stays uncompressed" > "/dev/stderr"; bad = 1 }
  END { exit bad }' || { rm -f "$out"; exit 1; }
