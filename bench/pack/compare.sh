#!/usr/bin/env bash
# The compressors the stub could decode, measured on two payloads: the benchmark's (2,000
# files of 4 KiB, each its name then one byte repeated, in 20 folders, and one 50 MiB file)
# and a real program set (the first 40 MB of Wine's 32-bit DLLs, PE files as a package
# ships them). LZMA is setuppack itself (liblzma, the level given, 9 by default); deflate is
# gzip -9 over the same files in one stream, as zlib's inflate in the stub would read them.
# Decoding is timed natively (setuppack --list decodes everything and checks the digest).
#   bench/pack/compare.sh [LEVEL]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
level=${1:-9}
say() { printf 'compare: %s\n' "$*" >&2; }
cmake -S "$root" -B "$root/build/bench-pack" -DSETUP_HOST_SANITIZERS=OFF -DSETUP_BUILD_TESTS=OFF \
      -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build/bench-pack" -j 2 --target setuppack >/dev/null
setuppack="$root/build/bench-pack/src/pack/setuppack"
. "$root/scripts/build-env.sh"
build_tree "$root" i686 setupfront Setup >/dev/null
stub="$root/build/i686/bin/setupfront.exe"
work="$root/build/bench-pack/payloads"
rm -rf "$work"
mkdir -p "$work"

package() {  # $1: name; the payload goes into $work/$1/files
  mkdir -p "$work/$1/Resource" "$work/$1/files"
  cp "$root/build/i686/bin/Setup.exe" "$work/$1/"
  printf '[Step2]\r\nDefaultDir=C:\\bench\r\n' >"$work/$1/Resource/interface.ini"
  printf 'SourceDir=(SourceDir)files\r\n' >"$work/$1/Resource/Setup.inf"
}
say "making the payloads"
package bench
for d in $(seq -w 1 20); do
  mkdir -p "$work/bench/files/d$d"
  for f in $(seq -w 1 100); do
    name="d$d\\f$f.dat"
    { printf '%s' "$name"; head -c $((4096 - ${#name})) /dev/zero | tr '\0' 'x'; } >"$work/bench/files/d$d/f$f.dat"
  done
done
{ printf 'big.dat'; head -c $((50 * 1048576 - 7)) /dev/zero | tr '\0' 'y'; } >"$work/bench/files/big.dat"
package programs
total=0
for f in $(ls /usr/lib/i386-linux-gnu/wine/i386-windows/*.dll | sort); do
  [ "$total" -ge $((40 * 1000000)) ] && break
  cp "$f" "$work/programs/files/"
  total=$((total + $(stat -c %s "$f")))
done

ms() { awk -v s="$1" -v e="$2" 'BEGIN { printf "%.0f", (e - s) / 1e6 }'; }
printf '| payload | bytes | LZMA %s (setuppack) | ratio | decode ms | deflate (gzip -9) | ratio | decode ms |\n' "$level"
printf '| --- | ---: | ---: | ---: | ---: | ---: | ---: | ---: |\n'
for p in bench programs; do
  bytes=$(find "$work/$p" -type f -printf '%s\n' | awk '{ s += $1 } END { print s }')
  "$setuppack" --no-check --level "$level" --stub "$stub" "$work/$p" -o "$work/$p.exe" >/dev/null
  lzma=$(( $(stat -c %s "$work/$p.exe") - $(stat -c %s "$stub") ))
  s=$(date +%s%N); "$setuppack" --list "$work/$p.exe" >/dev/null; e=$(date +%s%N)
  lzma_ms=$(ms "$s" "$e")
  (cd "$work/$p" && find . -type f | sort | xargs cat) | gzip -9 >"$work/$p.gz"
  deflate=$(stat -c %s "$work/$p.gz")
  s=$(date +%s%N); gzip -dc "$work/$p.gz" >/dev/null; e=$(date +%s%N)
  gz_ms=$(ms "$s" "$e")
  printf '| %s | %s | %s | %s | %s | %s | %s | %s |\n' "$p" "$bytes" "$lzma" \
    "$(awk -v a="$lzma" -v b="$bytes" 'BEGIN { printf "%.4f", a / b }')" "$lzma_ms" "$deflate" \
    "$(awk -v a="$deflate" -v b="$bytes" 'BEGIN { printf "%.4f", a / b }')" "$gz_ms"
done
# What each decoder adds to the stub: the code of the LZMA SDK's decoder, and of zlib's
# inflate with what it needs, both for i686 as the stub is built.
lzmadec=$(i686-w64-mingw32-gcc -Os -w -c /usr/include/lzma/LzmaDec.c -I/usr/include/lzma -o "$work/LzmaDec.o" &&
          i686-w64-mingw32-size "$work/LzmaDec.o" | awk 'NR == 2 { print $1 + $2 }')
mkdir -p "$work/zlib" && (cd "$work/zlib" && i686-w64-mingw32-ar x /usr/i686-w64-mingw32/lib/libz.a)
inflate=$(cd "$work/zlib" && i686-w64-mingw32-size inflate.o inftrees.o inffast.o adler32.o crc32.o zutil.o |
          awk 'NR > 1 { s += $1 + $2 } END { print s }')
echo
echo "decoder code in the stub (bytes): LZMA SDK LzmaDec $lzmadec, zlib inflate $inflate; stub as built $(stat -c %s "$stub")"
