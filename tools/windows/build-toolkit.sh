#!/usr/bin/env bash
# Builds the Windows toolkit from Debian's sources: Qt (qtbase and the serial port module),
# hidapi, libxlsxwriter, googletest and Google Benchmark, cross-compiled with MinGW-w64 into one
# prefix that tools/windows/mingw-w64.cmake (the `windows` preset) uses. zlib is Debian's
# libz-mingw-w64-dev.
#
#   tools/windows/build-toolkit.sh          installs the packages, builds what is not built yet,
#                                           and prints the toolkit's folder
#
# Environment:
#   ZORB_WIN_TOOLKIT         a toolkit built before (its folder, with lib/cmake/Qt6): nothing is
#                            built, the folder is only checked
#   ZORB_WIN_CACHE           where the sources, builds and the toolkit go; default
#                            ${XDG_CACHE_HOME:-$HOME/.cache}/zorbel/win-toolkit-<version>, the
#                            toolkit itself in its prefix/ folder
#   ZORB_QTSERIALPORT_ARCHIVE  Qt's own source archive of the serial port module 6.4.2, for when
#                            `apt-get source qt6-serialport` cannot fetch it (e.g.
#                            /work/shared/windows/qtserialport-6.4.2.tar.xz); else an archive
#                            qtserialport*-6.4.2.tar.xz in the cache's downloads/ is taken
#   ZORB_WIN_QT_ARCHIVE      a Qt already built for MinGW-w64 (an archive with one top folder):
#                            unpacked into the prefix instead of building qtbase and the serial
#                            port module; a time-saver, not the normal way
#   ZORB_WIN_JOBS            parallel compile jobs (default 2); every build runs under nice -n 15
#
# Each finished step leaves a stamp in the cache's stamps/ and is not done again; a step that
# was interrupted starts again from its beginning (qtbase's build goes on where ninja stopped).
# Remove a stamp to redo that step. Logs and timings are in the cache's logs/.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
version="$(head -n1 "$here/toolkit-version")"
qt_version=6.4.2
triplet=x86_64-w64-mingw32
jobs="${ZORB_WIN_JOBS:-2}"

say() { printf '==> %s\n' "$*" >&2; }
die() { printf 'build-toolkit: %s\n' "$*" >&2; exit 1; }

check_toolkit() {
  local dir=$1
  [ -f "$dir/lib/cmake/Qt6/Qt6Config.cmake" ] || die "$dir is no toolkit: it has no lib/cmake/Qt6/Qt6Config.cmake"
  for file in bin/{Qt6Core,Qt6Gui,Qt6Widgets,Qt6PrintSupport,Qt6SerialPort,Qt6Test}.dll \
              plugins/platforms/qwindows.dll bin/libhidapi.dll bin/libxlsxwriter.dll \
              lib/pkgconfig/{hidapi,xlsxwriter}.pc lib/cmake/GTest/GTestConfig.cmake \
              lib/cmake/benchmark/benchmarkConfig.cmake; do
    [ -f "$dir/$file" ] || die "$dir lacks $file (a Qt alone goes in by ZORB_WIN_QT_ARCHIVE)"
  done
}

if [ -n "${ZORB_WIN_TOOLKIT:-}" ]; then
  check_toolkit "$ZORB_WIN_TOOLKIT"
  say "using the toolkit in $ZORB_WIN_TOOLKIT (ZORB_WIN_TOOLKIT); nothing to build"
  echo "$ZORB_WIN_TOOLKIT"
  exit 0
fi

cache="${ZORB_WIN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/zorbel/win-toolkit-$version}"
prefix="$cache/prefix"
mkdir -p "$cache"/{downloads,src,build,stamps,logs} "$prefix"
cache="$(cd "$cache" && pwd)"
prefix="$cache/prefix"
timings="$cache/logs/timings.txt"

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

# --- Debian's packages --------------------------------------------------------------------------
packages=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev
  qt6-base-dev qt6-base-dev-tools  # moc, rcc, uic and their CMake packages, of the same Qt version
  cmake ninja-build pkg-config dpkg-dev xz-utils
  wine wine64 xvfb  # runs the programs and tests; the windows platform plugin needs a display
  nsis              # the installer
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
apt_updated=
if ((${#missing[@]})); then
  say "installing ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  apt_updated=1
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# --- Debian's source packages: a deb-src line for the archive the packages come from ------------
has_sources() {
  apt-get indextargets --format '$(RELEASE)' 'Created-By: Sources' 2>/dev/null | grep -qx bookworm
}
if ! has_sources; then
  uri="$(apt-get indextargets --format '$(REPO_URI) $(RELEASE)' 'Created-By: Packages' 2>/dev/null |
         awk '$2 == "bookworm" { print $1; exit }')"
  [ -n "$uri" ] || die "no bookworm archive among apt's sources to take a deb-src line from"
  # apt refuses two entries of one archive whose Signed-By differ: take the deb entry's.
  signed_by="$(
    { awk -v uri="${uri%/}" 'BEGIN { RS = ""; FS = "\n" }
        { u = ""; s = ""
          for (i = 1; i <= NF; i++) { if ($i ~ /^URIs:/) u = $i; if ($i ~ /^Signed-By:/) s = $i }
          if (index(u " ", " " uri " ") || index(u " ", " " uri "/ ")) { sub(/^Signed-By:[ \t]*/, "", s); print s; exit } }' \
        /etc/apt/sources.list.d/*.sources 2>/dev/null
      grep -hE "^deb[[:space:]].*${uri%/}/?[[:space:]]+bookworm[[:space:]]" \
        /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
        sed -n 's/.*signed-by=\([^] ]*\).*/\1/p' || true
    } | head -n1
  )"
  list=/etc/apt/sources.list.d/zorbel-bookworm-src.sources
  say "adding the sources of $uri bookworm main to $list"
  {
    printf 'Types: deb-src\nURIs: %s\nSuites: bookworm\nComponents: main\n' "$uri"
    if [ -n "$signed_by" ]; then printf 'Signed-By: %s\n' "$signed_by"; fi
  } | "${sudo_cmd[@]}" tee "$list" >/dev/null
  "${sudo_cmd[@]}" apt-get update -qq
  apt_updated=1
elif [ -z "$apt_updated" ] && ! apt-cache showsrc qt6-base 2>/dev/null | grep -q '^Package:'; then
  "${sudo_cmd[@]}" apt-get update -qq
fi

# --- Steps ----------------------------------------------------------------------------------------
done_step() { [ -f "$cache/stamps/$1" ]; }
# run_step NAME FUNCTION: runs FUNCTION unless NAME's stamp is there; its output goes to the log.
run_step() {
  local name=$1 fn=$2 log="$cache/logs/$1.log" start end
  if done_step "$name"; then
    say "$name: done before"
    return
  fi
  say "$name (log: $log)"
  start=$(date +%s)
  if ! ("$fn") >"$log" 2>&1; then
    tail -n 30 "$log" >&2
    die "$name failed; its log is $log"
  fi
  end=$(date +%s)
  printf '%s %d s (%s)\n' "$name" $((end - start)) "$(date -u +%FT%TZ)" >>"$timings"
  say "$name: $((end - start)) s"
  touch "$cache/stamps/$name"
}

# fetch NAME SOURCE-PACKAGE: Debian's source package, unpacked with its patches into src/NAME.
fetch() {
  local name=$1 package=$2 dl="$cache/downloads/$1" dsc
  mkdir -p "$dl"
  (cd "$dl" && apt-get source --download-only -qq "$package")
  dsc="$(ls "$dl"/*.dsc | head -n1)"
  rm -rf "$cache/src/$name" "$cache/src/$name.part"
  dpkg-source --no-check -x "$dsc" "$cache/src/$name.part"
  mv "$cache/src/$name.part" "$cache/src/$name"
  rm -f "$cache/src/"*.orig.tar.* # dpkg-source's copies; downloads/ keeps the archives
}

cross_toolchain="$prefix/share/zorbel/mingw-w64.cmake"
# cmake_lib NAME [CMAKE OPTIONS...]: configures, builds and installs src/NAME into the prefix.
cmake_lib() {
  local name=$1
  shift
  rm -rf "$cache/build/$name"
  ZORB_WIN_TOOLKIT="$prefix" nice -n 15 cmake -G Ninja -S "$cache/src/$name" -B "$cache/build/$name" \
    -DCMAKE_TOOLCHAIN_FILE="$cross_toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" "$@"
  nice -n 15 cmake --build "$cache/build/$name" -j "$jobs"
  cmake --install "$cache/build/$name"
}

step_toolchain() {
  mkdir -p "$prefix/share/zorbel"
  cp "$here/mingw-w64.cmake" "$here/wine-run.sh" "$here/toolkit-version" "$prefix/share/zorbel/"
}

step_fetch_qtbase() { fetch qtbase qt6-base; }
step_fetch_qtserialport() {
  local dl="$cache/downloads/qtserialport" archive="${ZORB_QTSERIALPORT_ARCHIVE:-}" top
  mkdir -p "$dl"
  if [ -z "$archive" ]; then
    if (cd "$dl" && apt-get source --download-only -qq qt6-serialport) &&
       ls "$dl"/*.orig.tar.* >/dev/null 2>&1; then
      fetch qtserialport qt6-serialport
      return
    fi
    echo "apt-get source qt6-serialport brought no source; looking for Qt's archive in $cache/downloads"
    archive="$(ls "$cache"/downloads/qtserialport*-"$qt_version".tar.* 2>/dev/null | head -n1 || true)"
    [ -n "$archive" ] || {
      echo "no source of the serial port module: set ZORB_QTSERIALPORT_ARCHIVE to Qt's qtserialport-$qt_version.tar.xz"
      return 1
    }
  fi
  echo "unpacking $archive"
  rm -rf "$cache/src/qtserialport" "$cache/src/qtserialport.part"
  mkdir -p "$cache/src/qtserialport.part"
  tar -xf "$archive" -C "$cache/src/qtserialport.part"
  top="$(ls "$cache/src/qtserialport.part")"
  [ -f "$cache/src/qtserialport.part/$top/CMakeLists.txt" ] || { echo "$archive has no CMake source tree"; return 1; }
  mv "$cache/src/qtserialport.part/$top" "$cache/src/qtserialport"
  rmdir "$cache/src/qtserialport.part"
}
step_fetch_hidapi() { fetch hidapi hidapi; }
step_fetch_xlsxwriter() { fetch xlsxwriter libxlsxwriter; }
step_fetch_googletest() { fetch googletest googletest; }
step_fetch_benchmark() { fetch benchmark benchmark; }

# qtbase: what the three programs use (Core, Gui, Widgets, PrintSupport, Test; the windows
# platform and styles), with its own bundled image, font and regular-expression libraries.
step_qtbase_configure() {
  rm -rf "$cache/build/qtbase"
  ZORB_WIN_TOOLKIT="$prefix" nice -n 15 cmake -G Ninja -S "$cache/src/qtbase" -B "$cache/build/qtbase" \
    -DCMAKE_TOOLCHAIN_FILE="$cross_toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DBUILD_SHARED_LIBS=ON -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
    -DFEATURE_tabletevent=OFF -DFEATURE_pkg_config=OFF \
    -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF \
    -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_pcre2=OFF \
    -DFEATURE_system_doubleconversion=OFF \
    -DFEATURE_opengl=OFF -DINPUT_opengl=no -DFEATURE_vulkan=OFF \
    -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_concurrent=OFF \
    -DFEATURE_xml=OFF
}
step_qtbase_build() { nice -n 15 cmake --build "$cache/build/qtbase" -j "$jobs"; }
step_qtbase_install() { cmake --install "$cache/build/qtbase"; }
step_qtserialport() {
  rm -rf "$cache/build/qtserialport"
  ZORB_WIN_TOOLKIT="$prefix" nice -n 15 "$prefix/bin/qt-cmake" -G Ninja -S "$cache/src/qtserialport" \
    -B "$cache/build/qtserialport" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
  nice -n 15 cmake --build "$cache/build/qtserialport" -j "$jobs"
  cmake --install "$cache/build/qtserialport"
}
step_qt_prebuilt() {
  local tmp="$cache/build/qt-prebuilt" top
  rm -rf "$tmp"
  mkdir -p "$tmp"
  tar -xf "$ZORB_WIN_QT_ARCHIVE" -C "$tmp"
  top="$(ls "$tmp")"
  cp -a "$tmp/$top/." "$prefix/"
  rm -rf "$tmp"
}

step_hidapi() {
  cmake_lib hidapi -DBUILD_SHARED_LIBS=ON -DHIDAPI_BUILD_HIDTEST=OFF -DHIDAPI_WITH_TESTS=OFF
}
step_xlsxwriter() {
  cmake_lib xlsxwriter -DBUILD_SHARED_LIBS=ON -DBUILD_TESTS=OFF -DBUILD_EXAMPLES=OFF \
    -DUSE_SYSTEM_MINIZIP=OFF -DUSE_STANDARD_TMPFILE=OFF
}
step_googletest() {
  cmake_lib googletest -DBUILD_SHARED_LIBS=OFF -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
}
step_benchmark() {
  # Debian's patch reads the version from GIT_VERSION (its rules pass it); 0.0.0 means the project's.
  cmake_lib benchmark -DGIT_VERSION=0.0.0 -DBUILD_SHARED_LIBS=OFF -DBENCHMARK_ENABLE_TESTING=OFF \
    -DBENCHMARK_ENABLE_GTEST_TESTS=OFF -DBENCHMARK_ENABLE_WERROR=OFF -DBENCHMARK_ENABLE_LTO=OFF
}

say "toolkit $version in $cache"
run_step toolchain step_toolchain
if [ -n "${ZORB_WIN_QT_ARCHIVE:-}" ]; then
  run_step qt-prebuilt step_qt_prebuilt
else
  run_step fetch-qtbase step_fetch_qtbase
  run_step fetch-qtserialport step_fetch_qtserialport
fi
run_step fetch-hidapi step_fetch_hidapi
run_step fetch-xlsxwriter step_fetch_xlsxwriter
run_step fetch-googletest step_fetch_googletest
run_step fetch-benchmark step_fetch_benchmark
if [ -z "${ZORB_WIN_QT_ARCHIVE:-}" ]; then
  run_step qtbase-configure step_qtbase_configure
  run_step qtbase-build step_qtbase_build
  run_step qtbase-install step_qtbase_install
  run_step qtserialport step_qtserialport
fi
run_step hidapi step_hidapi
run_step xlsxwriter step_xlsxwriter
run_step googletest step_googletest
run_step benchmark step_benchmark

check_toolkit "$prefix"
say "the toolkit is ready: $prefix ($(du -sh "$prefix" | cut -f1)); the windows preset finds it there,"
say "or give it as ZORB_WIN_TOOLKIT=$prefix"
echo "$prefix"
