#!/usr/bin/env bash
# Makes the private Wine prefix ($WINEPREFIX) of the Windows tests afresh and
# waits until Wine has finished setting it up. Prints the time it took.
set -euo pipefail
wine=$1
wineserver=$2
start=$(date +%s.%N)
"$wineserver" -k 2>/dev/null || true
rm -rf "$WINEPREFIX"
"$wine" wineboot --init
"$wineserver" -w
# Started again by the tests, the server stays up between them.
end=$(date +%s.%N)
awk -v s="$start" -v e="$end" 'BEGIN { printf "Wine prefix made in %.1f s\n", e - s }'
