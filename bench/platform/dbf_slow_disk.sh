#!/bin/sh
# The dBase edit benchmark (dbf_bench.cpp) on a disk as slow as a USB stick: a file system on a
# loop device whose writes a block I/O cgroup holds to 5 MB/s (cgroup v2 io.max, or v1's
# blkio.throttle). Root only; anything it cannot set up here it says, and stops.
#   bench/platform/dbf_slow_disk.sh [BUILD_DIR] [BYTES_PER_SECOND]
#     (default build/release, else build/asan; 5242880)
set -eu
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-}
if [ -z "$build" ]; then
    build=$here/build/release
    [ -x "$build/bench/platform/platform_bench" ] || build=$here/build/asan
fi
rate=${2:-5242880}
bench=$build/bench/platform/platform_bench
[ -x "$bench" ] || { echo "no $bench: build the target platform_bench" >&2; exit 1; }
[ "$(id -u)" = 0 ] || { echo "a loop device and a cgroup need root" >&2; exit 1; }

work=$(mktemp -d)
loop=
group=
cleanup() {
    [ -n "$group" ] && rmdir "$group" 2>/dev/null || true
    mountpoint -q "$work/disk" 2>/dev/null && umount "$work/disk"
    [ -n "$loop" ] && losetup -d "$loop"
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

# A stick is FAT; ext4 where there is no mkfs.vfat. The file system's own cost is not what is
# measured: the writes and flushes of an edit are.
truncate -s 400M "$work/disk.img"
if command -v mkfs.vfat >/dev/null; then
    mkfs.vfat -F 32 "$work/disk.img" >/dev/null
else
    mkfs.ext4 -q -F -E lazy_itable_init=0,lazy_journal_init=0 "$work/disk.img"
fi
loop=$(losetup -f --show "$work/disk.img")
mkdir "$work/disk"
mount "$loop" "$work/disk"
device=$(stat -L -c '%t:%T' "$loop")
device=$(printf '%d:%d' "0x${device%%:*}" "0x${device##*:}")

if [ -f /sys/fs/cgroup/cgroup.controllers ] && grep -qw io /sys/fs/cgroup/cgroup.controllers; then
    group=/sys/fs/cgroup/dbf_slow_disk.$$
    mkdir "$group"
    echo "$device wbps=$rate" >"$group/io.max"
elif [ -d /sys/fs/cgroup/blkio ]; then
    group=/sys/fs/cgroup/blkio/dbf_slow_disk.$$
    mkdir "$group"
    echo "$device $rate" >"$group/blkio.throttle.write_bps_device"
else
    echo "no block I/O cgroup here to throttle the disk" >&2
    exit 1
fi

echo "disk $loop ($device), writes held to $rate bytes/s"
# The benchmark in the cgroup; the tables are written on the slow disk too.
sh -c "echo \$\$ >'$group/cgroup.procs' && exec env DBF_BENCH_DIR='$work/disk' \
    '$bench' --benchmark_filter=BM_Dbf --benchmark_min_time=2"
