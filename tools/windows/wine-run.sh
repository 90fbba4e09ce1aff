#!/usr/bin/env bash
# Runs a Windows program of the cross build under wine: the toolkit's DLLs (Qt, hidapi,
# libxlsxwriter) and the MinGW-w64 runtime's are put on wine's path, and the QT_ variables that
# wine would drop are passed on as WINEQT_ ones (Qt on wine reads them back).
#   tools/windows/wine-run.sh program.exe [arguments...]
# Environment: ZORB_WIN_TOOLKIT (the toolkit; else the default folder of build-toolkit.sh),
# WINEPREFIX (wine's own; a fresh one under /tmp keeps runs apart), WINEDEBUG (default -all).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
toolkit="${ZORB_WIN_TOOLKIT:-${XDG_CACHE_HOME:-$HOME/.cache}/zorbel/win-toolkit-$(head -n1 "$here/toolkit-version")/prefix}"
triplet=x86_64-w64-mingw32
gcc_dir="$(dirname "$("$triplet-g++-posix" -print-file-name=libstdc++-6.dll)")"
to_windows() { printf 'Z:%s' "${1//\//\\}"; }
path="$(to_windows "$toolkit/bin");$(to_windows "$gcc_dir");$(to_windows "/usr/$triplet/lib")"
export WINEPATH="$path${WINEPATH:+;$WINEPATH}"
export WINEDEBUG="${WINEDEBUG:--all}"
for name in $(compgen -e); do
  if [[ "$name" == QT_* ]]; then export "WINE$name=${!name}"; fi
done
exec wine "$@"
