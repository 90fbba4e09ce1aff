# Cross-builds for 64-bit Windows with Debian's MinGW-w64 compilers (POSIX thread model, which
# C++20 threads and Qt need) against the toolkit that tools/windows/build-toolkit.sh makes.
#
#   cmake --preset windows                      (uses this file)
#   cmake -DCMAKE_TOOLCHAIN_FILE=tools/windows/mingw-w64.cmake -DZORB_WIN_TOOLKIT=<folder> ...
#
# The toolkit folder comes from the cache variable ZORB_WIN_TOOLKIT, else from the environment
# variable of that name, else it is the folder build-toolkit.sh fills by default.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ZORB_MINGW_TRIPLET x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${ZORB_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZORB_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${ZORB_MINGW_TRIPLET}-windres)

# try_compile projects see the same toolkit.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZORB_WIN_TOOLKIT)
if(NOT ZORB_WIN_TOOLKIT AND NOT "$ENV{ZORB_WIN_TOOLKIT}" STREQUAL "")
  set(ZORB_WIN_TOOLKIT "$ENV{ZORB_WIN_TOOLKIT}")
endif()
if(NOT ZORB_WIN_TOOLKIT)
  # The default folder of build-toolkit.sh: ${XDG_CACHE_HOME:-$HOME/.cache}/zorbel/win-toolkit-<version>/prefix
  file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/toolkit-version" _zorb_toolkit_version LIMIT_COUNT 1)
  if(NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
    set(_zorb_cache "$ENV{XDG_CACHE_HOME}")
  else()
    set(_zorb_cache "$ENV{HOME}/.cache")
  endif()
  set(ZORB_WIN_TOOLKIT "${_zorb_cache}/zorbel/win-toolkit-${_zorb_toolkit_version}/prefix")
endif()
set(ZORB_WIN_TOOLKIT "${ZORB_WIN_TOOLKIT}" CACHE PATH "The Windows toolkit (Qt and libraries built for MinGW-w64)")
if(NOT IS_DIRECTORY "${ZORB_WIN_TOOLKIT}")
  message(FATAL_ERROR "No Windows toolkit at ${ZORB_WIN_TOOLKIT}: run tools/windows/build-toolkit.sh, "
                      "or set ZORB_WIN_TOOLKIT to a prebuilt one")
endif()

# Libraries, headers and packages come only from the toolkit and the MinGW-w64 runtime (zlib is
# Debian's libz-mingw-w64-dev there); programs (moc, rcc, uic, pkg-config, wine) from the host.
set(CMAKE_FIND_ROOT_PATH "${ZORB_WIN_TOOLKIT}" /usr/${ZORB_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Qt's host tools are Debian's own Qt of the same version.
if(NOT QT_HOST_PATH)
  set(QT_HOST_PATH /usr)
endif()
if(NOT QT_HOST_PATH_CMAKE_DIR)
  set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
endif()

# pkg-config: the MinGW wrapper, looking only into the toolkit and the MinGW-w64 runtime, never
# at the Linux libraries. --define-prefix takes each .pc file's prefix from where it lies, so a
# toolkit unpacked into another folder still answers right.
set(PKG_CONFIG_EXECUTABLE /usr/bin/${ZORB_MINGW_TRIPLET}-pkg-config)
set(PKG_CONFIG_ARGN --define-prefix)
set(ENV{PKG_CONFIG_LIBDIR} "${ZORB_WIN_TOOLKIT}/lib/pkgconfig:/usr/${ZORB_MINGW_TRIPLET}/lib/pkgconfig")
unset(ENV{PKG_CONFIG_PATH})
unset(ENV{PKG_CONFIG_SYSROOT_DIR})

# Test and tool programs run under wine, with the toolkit's and the compiler's DLLs on its path.
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/wine-run.sh")
