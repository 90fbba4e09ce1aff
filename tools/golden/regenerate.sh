#!/usr/bin/env bash
# Writes the golden outputs again: what `diskview --save-as` and `diskview --export *.csv` make of
# every samples/*.bin, and what `usbload --export *.csv` makes of usbload's sample archive files
# (usbload/tests/data/sample-*.db). The tests compare the programs with these files byte for byte.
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
done
echo "golden files written to $golden"
