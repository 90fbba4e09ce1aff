#!/usr/bin/env bash
# Regenerates the decoders' golden images from their descriptions:
#   comload/tests/data/make-images.sh build/asan/tools/flashimage/flash-image
# The expected rows (*.rows: the table as python3-dbfread reads it, ";" between fields) are
# checked by hand against the descriptions; decoder_test prints the rows it got when they differ.
set -euo pipefail
writer=$(realpath "${1:?path of flash-image}")
cd "$(dirname "$0")"
for d in zorb03-current zorb03-earlier zorb01 zorb02; do
  "$writer" "$d.txt" "$d.bin"
done
# usbload-v1.db and usbload-v2.db are archive files of the ЗОРБЕЛ.04's program (copies of
# usbload/tests/data/sample-v1.db and sample-v2.db): files a user may choose by their extension.
