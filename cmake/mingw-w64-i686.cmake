# Cross build for 32-bit Windows with Debian's mingw-w64 (POSIX threads variant,
# which std::thread and std::mutex need).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)

# GCC 12 for 32-bit Windows folds identical functions of different calling conventions into one:
# an empty thiscall member (which pops its argument) and an empty std::function invoker (whose
# caller pops it) became one body, and every call through the invoker then moved the stack by 4
# bytes, until a deeper call overwrote the caller's locals. Off for everything built with this
# file: the program, its tests, and the C++ dependencies (Qt, GoogleTest).
set(CMAKE_C_FLAGS_INIT "-fno-ipa-icf")
set(CMAKE_CXX_FLAGS_INIT "-fno-ipa-icf")

# Dependencies built by scripts/windows-deps.sh come in through CMAKE_PREFIX_PATH;
# they are roots too, so nothing is taken from the Linux system by mistake.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32 ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
