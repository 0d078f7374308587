/* Preloaded into the 32-bit Wine loader when it runs under qemu-i386.
 *
 * Wine reserves its address space with MAP_FIXED_NOREPLACE and expects the
 * kernel's answer: the address asked for, or EEXIST. qemu-i386 7.2 passes
 * the flag on as a mere hint and maps elsewhere, so Wine takes every such
 * answer for a collision and splits its reservations into tens of thousands
 * of small ones, a minute at every process start. Asked as a hint here and
 * refused when the hint is not met, the flag means what Wine expects. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdint.h>
#include <sys/mman.h>
#include <sys/types.h>

#ifndef MAP_FIXED_NOREPLACE
#define MAP_FIXED_NOREPLACE 0x100000
#endif

typedef void *(*mmap64_fn)(void *, size_t, int, int, int, off64_t);

static void *exact_or_refused(void *addr, size_t len, int prot, int flags, int fd, off64_t off)
{
    static mmap64_fn real;
    if (!real) real = (mmap64_fn)dlsym(RTLD_NEXT, "mmap64");
    if (!(flags & MAP_FIXED_NOREPLACE)) return real(addr, len, prot, flags, fd, off);
    void *got = real(addr, len, prot, flags & ~MAP_FIXED_NOREPLACE, fd, off);
    if (got != MAP_FAILED && got != addr) {
        munmap(got, len);
        errno = EEXIST;
        return MAP_FAILED;
    }
    return got;
}

void *mmap64(void *addr, size_t len, int prot, int flags, int fd, off64_t off)
{
    return exact_or_refused(addr, len, prot, flags, fd, off);
}

void *mmap(void *addr, size_t len, int prot, int flags, int fd, off_t off)
{
    return exact_or_refused(addr, len, prot, flags, fd, (off64_t)(uint32_t)off);
}
