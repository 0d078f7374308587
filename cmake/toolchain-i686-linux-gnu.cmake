# The portable core as 32-bit code: the product is a 32-bit program, and a
# size, an offset or a count that overflows at 32 bits shows only there.
# Some machines run 32-bit code, others refuse it; there the tests run
# under user-mode CPU emulation (TARNWICK_32BIT_MODE, set by the scripts).
# Debian's multilib compilers and its i386 libraries (OpenSSL, libxml2)
# build it.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_C_FLAGS_INIT -m32)
set(CMAKE_CXX_FLAGS_INIT -m32)
set(CMAKE_EXE_LINKER_FLAGS_INIT -m32)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -m32)
# The compiler names no multiarch folder of its own at -m32, so the host's
# 64-bit libraries would be found first: look in the i386 ones only.
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
set(CMAKE_LIBRARY_PATH /usr/lib/i386-linux-gnu)
set(CMAKE_IGNORE_PATH /usr/lib/x86_64-linux-gnu /lib/x86_64-linux-gnu)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
# binfmt may not hand 32-bit programs to the emulator, so ctest calls it.
if(NOT TARNWICK_32BIT_MODE STREQUAL "native")
  set(CMAKE_CROSSCOMPILING_EMULATOR qemu-i386-static)
endif()
