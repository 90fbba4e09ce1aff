#!/bin/sh
# How `comload TABLE --export OUT` grows with the table: for tables of 25,000, 50,000, 100,000 and
# 200,000 rows (tab 1, the exported one, shows half of them), the whole process's time and peak
# memory for each format (the median of RUNS runs), then the 200,000-row figures over the
# 100,000-row ones. Last, in the same run, comload's CSV beside LibreOffice turning the
# 100,000-row table into CSV, in turns so that both meet the same load.
#   bench/comload/export_scaling.sh [BUILD_DIR] [RUNS]     (default build/release, 3 runs)
# A .xls sheet holds at most 65,536 rows: the 200,000-row table's tab is refused (exit 1), which is
# what the program must do; its figures are those of the refusal.
#
# On the 2-core build machine, idle (load below 2), release build, median of 3, the session's
# final build, two runs:
#   100,000 rows  csv 0.55-0.62 s 76 MB, xls 1.1-1.6 s 77 MB, xlsx 2.45-2.49 s 77 MB,
#                 pdf 3.43-3.66 s 83 MB
#   200,000 rows  csv 1.07 s 129 MB, xlsx 4.86-4.88 s 129 MB, pdf 7.41-7.92 s 135 MB
#   (xls refused in 0.15 s); 200,000 over 100,000: csv 1.73-1.95, xlsx 1.96-1.98, pdf 2.16 times;
#   peak memory 1.63 to 1.7 times; comload's CSV 16.5 to 19.1 times faster than LibreOffice's.
# Half the 200,000-row table's row numbers have six digits, which its N column sets in a smaller
# font; a shrinking cell starts at the size the last text of the same length took, so that these
# cost two layouts, not three (before that the PDF took 2.25 to 2.64 times as long).
# Through Qt's PDF writer (the session before) the PDF took 5.7 s at 100,000 rows and 11.6-13.1 s
# at 200,000.
# The peak is the table itself, which the dBase layer holds whole (55 MB per 100,000 rows), and
# about 20 MB more. Before the reports were made page by page, in the same kind of run:
#   100,000 rows  csv 1.96 s 185 MB, xls 2.66 s 199 MB, xlsx 5.84 s 240 MB, pdf 10.7 s 205 MB
#   200,000 rows  csv 5.71 s 346 MB, xlsx 13.8 s 457 MB, pdf 26.9 s 387 MB (xls refused in 1.9 s,
#   291 MB); CSV 8.7 times faster than LibreOffice.
set -eu
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$here/build/release}
runs=${2:-3}
comload=$build/comload/comload
writer=$build/bench/comload/comload_write_table
[ -x "$comload" ] && [ -x "$writer" ] || {
    echo "build comload and comload_write_table in $build first" >&2
    exit 1
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work/runtime" HOME="$work/home"
mkdir -m 700 "$work/runtime" "$work/home"

# Runs the command; prints "seconds cpu-seconds peak-MB exit-status". The processor time (user and
# system) depends less than the elapsed time on what else the machine is doing.
measure() {
    status=0
    /usr/bin/time -f "%e %U %S %M" -o "$work/time" "$@" >/dev/null 2>&1 || status=$?
    # time adds a line of its own before the figures when the command fails
    tail -n 1 "$work/time" |
        awk -v s="$status" '{ printf "%.2f %.2f %.0f %d\n", $1, $2 + $3, $4 / 1024, s }'
}

printf '%8s %6s %8s %8s %8s\n' rows format seconds "cpu s" "peak MB"
for rows in 25000 50000 100000 200000; do
    "$writer" "$work/t$rows.db" "$rows"
    for format in csv xls xlsx pdf; do
        : >"$work/runs"
        i=0
        while [ "$i" -lt "$runs" ]; do
            measure "$comload" "$work/t$rows.db" --export "$work/out.$format" --tab 1 >>"$work/runs"
            i=$((i + 1))
        done
        set -- $(sort -n "$work/runs" | awk '{ v[NR] = $0 } END { print v[int((NR + 1) / 2)] }')
        note=""
        [ "$4" -eq 0 ] || note=" (refused, exit $4)"
        printf '%8s %6s %8s %8s %8s%s\n' "$rows" "$format" "$1" "$2" "$3" "$note"
        echo "$rows $format $1 $2 $3" >>"$work/figures"
    done
    rm -f "$work/out".*
    [ "$rows" -eq 100000 ] || rm -f "$work/t$rows.db"
done

echo
echo "200,000 rows over 100,000 rows:"
awk '{ t[$1, $2] = $3; c[$1, $2] = $4; m[$1, $2] = $5 }
     END {
         split("csv xls xlsx pdf", f, " ")
         for (i = 1; i <= 4; ++i)
             printf "  %-5s time %.2f x, processor time %.2f x, peak memory %.2f x\n", f[i],
                 t[200000, f[i]] / t[100000, f[i]], c[200000, f[i]] / c[100000, f[i]],
                 m[200000, f[i]] / m[100000, f[i]]
     }' "$work/figures"

command -v soffice >/dev/null || {
    echo "soffice (LibreOffice) is not installed: no comparison" >&2
    exit 0
}
echo
profile="-env:UserInstallation=file://$work/libreoffice"
mkdir "$work/lo"
cp "$work/t100000.db" "$work/lo/table.db"
# LibreOffice's first start sets up its profile; that run is not counted.
soffice "$profile" --headless --convert-to csv --infilter="dBase:34" --outdir "$work/lo" \
    "$work/lo/table.db" >/dev/null 2>&1
: >"$work/ours"
: >"$work/theirs"
i=0
while [ "$i" -lt "$runs" ]; do
    measure "$comload" "$work/t100000.db" --export "$work/out.csv" --tab 1 | cut -d' ' -f1 \
        >>"$work/ours"
    measure soffice "$profile" --headless --convert-to csv --infilter="dBase:34" \
        --outdir "$work/lo" "$work/lo/table.db" | cut -d' ' -f1 >>"$work/theirs"
    i=$((i + 1))
done
median() { sort -n "$1" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
echo "100,000 rows to CSV, median of $runs: comload $(median "$work/ours") s," \
    "LibreOffice $(median "$work/theirs") s:" \
    "$(echo "scale=1; $(median "$work/theirs") / $(median "$work/ours")" | bc) times faster"
