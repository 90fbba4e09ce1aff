#!/usr/bin/env bash
# Runs one fuzz target of the `fuzz` build for SECONDS on a copy of its corpus, with the longest
# input its format allows, then merges what reached something new into the committed corpus.
#
#   fuzz/run.sh TARGET SECONDS     e.g. fuzz/run.sh diskview_archive_fuzz 600
#   fuzz/run.sh --list             the targets and their longest inputs
#
# The run's output goes to build/fuzz/runs/TARGET.log; the grown corpus stays in
# build/fuzz/runs/TARGET/. A crash leaves its input in build/fuzz/runs/ (crash-…).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

# target  folder under fuzz/  longest input in bytes (why)
targets="
diskview_archive_fuzz     diskview          315685  # the archive buffer (ArchiveBuffer::kCapacity)
usbload_archivefile_fuzz  usbload/core      54016   # 4 + 999 x 54 + 2 bytes, and past it: too long
usbload_response_fuzz     usbload/link      67      # 3 bytes of expectation + a 64-byte report
comload_decoders_fuzz     comload/decoders  65555   # selector + 18 stamp bytes + a 64 KB image
comload_imagefile_fuzz    comload/imagefile 65537   # a 64 KB image file, and one byte past it
comload_dbf_fuzz          comload/dbf       16384   # the largest header (255 fields) and records
comload_stream_fuzz       comload/stream    131072  # the receive buffer (kReceiveBufferSize)
comload_receive_fuzz      comload/receive   16384   # chunks; repeats reach the buffer's end
platform_layout_fuzz      platform/layout   65600   # a layout text, and past the 64 KB limit
platform_writers_fuzz     platform/writers  40000   # cell texts, one past the .xls cell limit
platform_journal_fuzz     platform/journal  40000   # 32 records' writes of 547 bytes with their old bytes, and past it
"

if [ "${1:-}" = "--list" ]; then
  grep -v '^$' <<<"$targets"
  exit 0
fi
[ $# -eq 2 ] || { echo "usage: $0 TARGET SECONDS | --list" >&2; exit 2; }
target=$1 seconds=$2
read -r _ folder max_len _ < <(awk -v t="$target" '$1 == t' <<<"$targets") || true
[ -n "${folder:-}" ] || { echo "$0: no target $target (see --list)" >&2; exit 2; }

binary="$root/build/fuzz/fuzz/$folder/$target"
corpus="$root/fuzz/$folder/corpus"
runs="$root/build/fuzz/runs"
[ -x "$binary" ] || { echo "$0: build it first: cmake --preset fuzz && cmake --build --preset fuzz" >&2; exit 2; }
mkdir -p "$runs/$target"
cp -n "$corpus"/* "$runs/$target/"

export QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
cd "$runs"
nice -n 19 "$binary" -max_len="$max_len" -max_total_time="$seconds" -print_final_stats=1 \
  "$runs/$target" 2>&1 | tee "$runs/$target.log" | grep -E '^#[0-9]+[[:space:]]+(INITED|DONE)|ERROR|SUMMARY|stat::' || true
# Only inputs that reach new edges or comparisons, not merely new hit counts: the corpus stays small.
nice -n 19 "$binary" -merge=1 -use_counters=0 -max_len="$max_len" "$corpus" "$runs/$target" >"$runs/$target.merge.log" 2>&1
echo "merged into $corpus: $(ls "$corpus" | wc -l) files"
