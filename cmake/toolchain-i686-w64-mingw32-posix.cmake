# The 32-bit tests: compiled with the product's warnings, never run (no
# 32-bit code runs on these machines). They start threads of their own, so
# this is the POSIX thread model's compiler; the product itself is built
# with the Win32 one (toolchain-i686-w64-mingw32.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-i686-w64-mingw32.cmake)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
