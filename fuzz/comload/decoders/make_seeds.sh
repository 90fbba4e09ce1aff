#!/usr/bin/env bash
# Writes the seed corpus: each golden image of the decoders behind its selector byte.
set -euo pipefail
cd "$(dirname "$0")"
data=../../../comload/tests/data
seed() { { printf "\\x$(printf %02x "$1")"; [ -n "${3:-}" ] && printf '%s' "$3"; cat "$data/$2.bin"; } > "corpus/$4"; }
seed 3 zorb03-current "" zorb03-current
seed 11 zorb03-earlier "" zorb03-earlier
seed 1 zorb01 "" zorb01
seed 5 zorb02 "" zorb02
seed 19 zorb03-current "17.03.202110:30:05" zorb03-append
seed 21 zorb02 "14.07.200909:05   " zorb02-append
printf '\x03\xff\xff\x00\x00' > corpus/zorb03-count-past-end
