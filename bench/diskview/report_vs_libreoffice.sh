#!/bin/sh
# The whole-process time of `diskview ARCHIVE --export OUT.pdf` beside LibreOffice turning the same
# rows (diskview's CSV export of ARCHIVE) into a PDF, run in turns so that both meet the same load.
# Prints the best and the median of each and how many times faster diskview is.
#   bench/diskview/report_vs_libreoffice.sh [DISKVIEW] [ARCHIVE] [RUNS]
# On the 2-core build machine, release build, samples/full-998.bin (998 rows, 56 pages), 7 runs
# each, on the final build of the session that made the PDF our own: diskview 0.137-0.155 s best,
# 0.142-0.163 s median; LibreOffice 7.4 1.449-1.683 s best, 1.467-1.717 s median; diskview
# 10.3-10.5 times faster (median), 10.5-10.8 times (best). The machine's speed wanders by a third
# within minutes (the same build ran 0.10 s an hour earlier), and both programs' runs move with
# it. Instructions of one export (callgrind): 464 million, against 766 million through Qt's PDF
# writer and 863 million before that; the PDF of our own sets a line of glyphs with one operator
# where Qt set each glyph with its own.
set -eu
here=$(cd "$(dirname "$0")/../.." && pwd)
diskview=${1:-$here/build/release/diskview/diskview}
archive=${2:-$here/samples/full-998.bin}
runs=${3:-7}
command -v soffice >/dev/null || { echo "soffice (LibreOffice) is not installed" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$work/runtime"
"$diskview" "$archive" --export "$work/rows.csv"
profile="-env:UserInstallation=file://$work/libreoffice"
# LibreOffice's first start sets up its profile; that run is not counted.
soffice "$profile" --headless --convert-to pdf --infilter=CSV:59,34,34 --outdir "$work" \
    "$work/rows.csv" >/dev/null 2>&1

seconds() { # runs the command, prints its wall-clock seconds
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    echo "$end - $start" | bc
}
: >"$work/ours"
: >"$work/theirs"
i=0
while [ "$i" -lt "$runs" ]; do
    seconds "$diskview" "$archive" --export "$work/report.pdf" >>"$work/ours"
    seconds soffice "$profile" --headless --convert-to pdf --infilter=CSV:59,34,34 \
        --outdir "$work" "$work/rows.csv" >>"$work/theirs"
    i=$((i + 1))
done
summary() { sort -n "$1" | awk '{ v[NR] = $1 } END { printf "best %.3f s, median %.3f s", v[1], v[int((NR + 1) / 2)] }'; }
pages=$(pdfinfo "$work/report.pdf" | awk '/^Pages:/ { print $2 }')
echo "diskview --export PDF ($pages pages): $(summary "$work/ours")"
echo "LibreOffice CSV -> PDF:          $(summary "$work/theirs")"
best() { sort -n "$1" | head -1; }
median() { sort -n "$1" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
echo "diskview is $(echo "scale=1; $(best "$work/theirs") / $(best "$work/ours")" | bc) times faster (best)," \
    "$(echo "scale=1; $(median "$work/theirs") / $(median "$work/ours")" | bc) times (median)"
