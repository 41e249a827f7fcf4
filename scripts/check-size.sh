#!/usr/bin/env bash
# Fails when a file is larger than the bound: check-size.sh FILE MAX-BYTES
set -euo pipefail
size=$(stat -c %s "$1")
echo "check-size: $(basename "$1") is $size bytes ($((size / 1024)) KiB), at most $2 allowed"
[ "$size" -le "$2" ] || { echo "check-size: too large" >&2; exit 1; }
