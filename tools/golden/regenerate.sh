#!/usr/bin/env bash
# Writes the golden outputs again: what `diskview --save-as` and `diskview --export *.csv` make of
# every samples/*.bin, and what `usbload --export *.csv` and `*.xlsx` make of usbload's sample
# archive files (usbload/tests/data/sample-*.db). The tests compare the programs with these files
# byte for byte (a workbook by the cells it holds).
#
#   tools/golden/regenerate.sh [BUILD_DIR]     (default build/asan, with diskview and usbload built)
#
# Run it only after a change of those outputs that is meant, and read `git diff samples/golden`
# before committing it.
#
# The run is the same on every machine: a bare environment, the comma locale of the instruments'
# users through LC_ALL (Qt reads the variable itself, so no system locale needs to be installed),
# no display, a throw-away home. The first line of a CSV report holds the moment of printing; its
# digits become dd.MM.yyyy and hh:mm:ss, as the tests do before comparing.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build/asan}" && pwd)
golden=$root/samples/golden
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

run() {
  env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$home" LC_ALL=ru_RU.UTF-8 \
    QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 "$@"
}
without_moment() {
  LC_ALL=C sed -i -E '1s/[0-9]{2}\.[0-9]{2}\.[0-9]{4}/dd.MM.yyyy/; 1s/[0-9]{2}:[0-9]{2}:[0-9]{2}/hh:mm:ss/' "$1"
}

# A line per row, a tab between cells, each cell "n:<number>" or "s:<text>", trailing blanks left
# out (as platform/testing reads a workbook).
workbook_cells() {
  PYTHONIOENCODING=utf-8 /usr/bin/python3 - "$1" <<'PY'
import sys, openpyxl
for r in openpyxl.load_workbook(sys.argv[1]).active.iter_rows():
    cells = ['' if c.value is None else c.data_type + ':' + str(c.value) for c in r]
    while cells and cells[-1] == '':
        cells.pop()
    print('\t'.join(cells))
PY
}

mkdir -p "$golden/diskview" "$golden/usbload"
for sample in "$root"/samples/*.bin; do
  name=$(basename "$sample" .bin)
  run "$build/diskview/diskview" "$sample" --save-as "$golden/diskview/$name.txt"
  run "$build/diskview/diskview" "$sample" --export "$golden/diskview/$name.csv"
  without_moment "$golden/diskview/$name.csv"
done
for sample in "$root"/usbload/tests/data/sample-*.db; do
  name=$(basename "$sample" .db)
  run "$build/usbload/usbload" "$sample" --export "$golden/usbload/$name.csv"
  without_moment "$golden/usbload/$name.csv"
  # A workbook holds the time it was written: its cells as openpyxl reads them are compared.
  run "$build/usbload/usbload" "$sample" --export "$home/$name.xlsx"
  workbook_cells "$home/$name.xlsx" > "$golden/usbload/$name.xlsx.txt"
  without_moment "$golden/usbload/$name.xlsx.txt"
done
echo "golden files written to $golden"
