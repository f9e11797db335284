# Cross-compiling the Windows DLL on Debian with mingw-w64 (package g++-mingw-w64-x86-64-posix).
# The posix flavour gives std::thread and friends through winpthread, which the build links
# statically, so the DLL needs nothing beyond Windows' own DLLs and the script host.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(WOBBLEMERE_MINGW_TRIPLET x86_64-w64-mingw32)

find_program(CMAKE_C_COMPILER NAMES ${WOBBLEMERE_MINGW_TRIPLET}-gcc-posix REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${WOBBLEMERE_MINGW_TRIPLET}-g++-posix REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${WOBBLEMERE_MINGW_TRIPLET}-windres)
find_program(CMAKE_AR NAMES ${WOBBLEMERE_MINGW_TRIPLET}-gcc-ar-posix ${WOBBLEMERE_MINGW_TRIPLET}-ar)
find_program(CMAKE_RANLIB NAMES ${WOBBLEMERE_MINGW_TRIPLET}-gcc-ranlib-posix ${WOBBLEMERE_MINGW_TRIPLET}-ranlib)

# Headers and libraries come from the mingw-w64 sysroot only; programs (the compilers, cpack) from
# the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${WOBBLEMERE_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
