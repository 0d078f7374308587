# The Windows tests as 32-bit code. They start threads of their own, so
# this is the POSIX thread model's compiler; the product itself is built
# with the Win32 one (toolchain-i686-w64-mingw32.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-i686-w64-mingw32.cmake)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
# They run under Debian's 32-bit Wine (scripts/wine32.sh), natively or
# emulated as this machine allows.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine32-run.sh)
