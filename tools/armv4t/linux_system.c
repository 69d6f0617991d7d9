/* The system under the handheld's programs: newlib's system calls made to the device's own
 * Linux 2.4 kernel through its old ARM system-call interface (`swi 0x900000 + number`,
 * arguments in r0-r5, the result in r0, an error as -errno), and the few POSIX calls the
 * device layer needs beside them. The numbers and structures are the 2.4 kernel's ARM ones
 * (include/asm-arm/unistd.h, include/asm-arm/stat.h); qemu-arm's Linux user mode serves the
 * same interface, so the same static program runs on the device and under emulation.
 * Only this build links it (cmake/toolchain-handheld.cmake); the semihosted build has
 * newlib_system.c instead. */
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#define LINUX_CALL_BASE 0x900000

#define NR_EXIT 1
#define NR_READ 3
#define NR_WRITE 4
#define NR_OPEN 5
#define NR_CLOSE 6
#define NR_UNLINK 10
#define NR_EXECVE 11
#define NR_CHDIR 12
#define NR_LSEEK 19
#define NR_GETPID 20
#define NR_ACCESS 33
#define NR_KILL 37
#define NR_BRK 45
#define NR_IOCTL 54
#define NR_GETTIMEOFDAY 78
#define NR_READLINK 85
#define NR_MUNMAP 91
#define NR_STAT 106
#define NR_FSTAT 108
#define NR_NANOSLEEP 162
#define NR_MMAP2 192

/* One system call: the number is part of the instruction, so this is a macro. Unused
 * arguments are passed as 0; the kernel reads only the registers its call takes. */
#define LINUX_CALL(nr, a, b, c, d, e, f)                                                          \
    __extension__({                                                                               \
        register long r0_ __asm__("r0") = (long)(a);                                              \
        register long r1_ __asm__("r1") = (long)(b);                                              \
        register long r2_ __asm__("r2") = (long)(c);                                              \
        register long r3_ __asm__("r3") = (long)(d);                                              \
        register long r4_ __asm__("r4") = (long)(e);                                              \
        register long r5_ __asm__("r5") = (long)(f);                                              \
        __asm__ __volatile__("swi %[number]"                                                      \
                             : "+r"(r0_)                                                          \
                             : [number] "i"(LINUX_CALL_BASE + (nr)), "r"(r1_), "r"(r2_), "r"(r3_), \
                               "r"(r4_), "r"(r5_)                                                 \
                             : "memory");                                                         \
        r0_;                                                                                      \
    })
#define CALL1(nr, a) LINUX_CALL(nr, a, 0, 0, 0, 0, 0)
#define CALL2(nr, a, b) LINUX_CALL(nr, a, b, 0, 0, 0, 0)
#define CALL3(nr, a, b, c) LINUX_CALL(nr, a, b, c, 0, 0, 0)

/* The kernel's errno values are newlib's below 35; past that the two differ. */
static int newlib_errno(long kernel)
{
    switch (kernel) {
    case 36: return ENAMETOOLONG;
    case 38: return ENOSYS;
    case 39: return ENOTEMPTY;
    case 40: return ELOOP;
    default: return (int)kernel;
    }
}

/* -1 with errno set for the kernel's -4095..-1, else the result. */
static long checked(long result)
{
    if ((unsigned long)result > (unsigned long)-4096L) {
        errno = newlib_errno(-result);
        return -1;
    }
    return result;
}

/* ---- start and end ---- */

extern char** environ;
extern int main(int argc, char** argv, char** envp);
void __libc_init_array(void);
void vk_linux_start(int argc, char** argv, char** envp);

/* Called by __libc_init_array and at exit; the init and fini arrays do the work. */
void _init(void) {}
void _fini(void) {}

/* What the C++ runtime registers the destructors of static objects under: in a static
 * program, the program itself (crtbegin.o's definition, which this build does not link). */
void* __dso_handle = &__dso_handle;

/* From linux_start.S with what the kernel left on the stack; the kernel has zeroed .bss. */
void vk_linux_start(int argc, char** argv, char** envp)
{
    environ = envp;
    __libc_init_array();
    exit(main(argc, argv, envp));
}

void _exit(int status)
{
    for (;;) CALL1(NR_EXIT, status);
}

/* ---- newlib's files ---- */

/* newlib's open flags are BSD's; the kernel's are Linux's. */
static long linux_open_flags(int flags)
{
    long out = flags & O_ACCMODE;
    if (flags & O_APPEND) out |= 02000;
    if (flags & O_CREAT) out |= 0100;
    if (flags & O_TRUNC) out |= 01000;
    if (flags & O_EXCL) out |= 0200;
    if (flags & O_NONBLOCK) out |= 04000;
    if (flags & O_SYNC) out |= 010000;
    if (flags & O_NOCTTY) out |= 0400;
    return out;
}

int _open(const char* path, int flags, int mode) { return (int)checked(CALL3(NR_OPEN, path, linux_open_flags(flags), mode)); }
int _close(int fd) { return (int)checked(CALL1(NR_CLOSE, fd)); }
int _read(int fd, void* buffer, size_t count) { return (int)checked(CALL3(NR_READ, fd, buffer, count)); }
int _write(int fd, const void* buffer, size_t count) { return (int)checked(CALL3(NR_WRITE, fd, buffer, count)); }
off_t _lseek(int fd, off_t offset, int whence) { return (off_t)checked(CALL3(NR_LSEEK, fd, offset, whence)); }

/* The kernel's struct stat on ARM (include/asm-arm/stat.h), copied field by field into
 * newlib's, whose layout differs. */
struct linux_stat {
    unsigned short dev, pad1;
    unsigned long ino;
    unsigned short mode, nlink, uid, gid, rdev, pad2;
    unsigned long size, blksize, blocks;
    unsigned long atime, atime_ns, mtime, mtime_ns, ctime, ctime_ns;
    unsigned long unused4, unused5;
};

static void to_newlib_stat(const struct linux_stat* in, struct stat* out)
{
    struct stat s = {0};
    s.st_dev = in->dev;
    s.st_ino = (ino_t)in->ino;
    s.st_mode = in->mode;
    s.st_nlink = in->nlink;
    s.st_uid = in->uid;
    s.st_gid = in->gid;
    s.st_rdev = in->rdev;
    s.st_size = (off_t)in->size;
    s.st_blksize = (blksize_t)in->blksize;
    s.st_blocks = (blkcnt_t)in->blocks;
    s.st_atime = (time_t)in->atime;
    s.st_mtime = (time_t)in->mtime;
    s.st_ctime = (time_t)in->ctime;
    *out = s;
}

int _fstat(int fd, struct stat* st)
{
    struct linux_stat ls;
    if (checked(CALL2(NR_FSTAT, fd, &ls)) < 0) return -1;
    to_newlib_stat(&ls, st);
    return 0;
}

int _stat(const char* path, struct stat* st)
{
    struct linux_stat ls;
    if (checked(CALL2(NR_STAT, path, &ls)) < 0) return -1;
    to_newlib_stat(&ls, st);
    return 0;
}

int _isatty(int fd)
{
    unsigned char termios[64]; /* the kernel's struct termios is 36 bytes on ARM */
    const int tcgets = 0x5401;
    if (checked(CALL3(NR_IOCTL, fd, tcgets, termios)) < 0) return 0;
    return 1;
}

/* ---- newlib's process and memory ---- */

int _getpid(void) { return (int)CALL1(NR_GETPID, 0); }
int _kill(int pid, int sig) { return (int)checked(CALL2(NR_KILL, pid, sig)); }
int _unlink(const char* path) { return (int)checked(CALL1(NR_UNLINK, path)); }
/* execve itself, not newlib's _execve: its wrapper comes with fork and wait, which the
 * programs never make. */
int execve(const char* path, char* const argv[], char* const envp[]) { return (int)checked(CALL3(NR_EXECVE, path, argv, envp)); }

/* malloc's heap grows by moving the break. The kernel's brk answers with the break it
 * now has (the old one when it refused), never an error. File-level because newlib calls
 * _sbrk with nothing to keep it in. */
static uintptr_t heap_end;

void* _sbrk(ptrdiff_t increment)
{
    if (heap_end == 0) heap_end = (uintptr_t)CALL1(NR_BRK, 0);
    const uintptr_t old_end = heap_end;
    const uintptr_t wanted = old_end + (uintptr_t)increment;
    const uintptr_t got = (uintptr_t)CALL1(NR_BRK, wanted);
    if (got != wanted) {
        errno = ENOMEM;
        return (void*)-1;
    }
    heap_end = got;
    return (void*)old_end;
}

struct linux_timeval {
    long sec, usec;
};

int _gettimeofday(struct timeval* tv, void* tz)
{
    struct linux_timeval t;
    (void)tz;
    if (checked(CALL2(NR_GETTIMEOFDAY, &t, 0)) < 0) return -1;
    if (tv != NULL) {
        tv->tv_sec = t.sec;
        tv->tv_usec = t.usec;
    }
    return 0;
}

/* ---- what the device layer adds ---- */

int ioctl(int fd, unsigned long request, ...)
{
    va_list args;
    va_start(args, request);
    void* argument = va_arg(args, void*);
    va_end(args);
    return (int)checked(CALL3(NR_IOCTL, fd, request, argument));
}

/* mmap2 takes the offset in 4096-byte pages, so a physical address past 2 GB (the
 * device's registers at 0xC0000000) passes whole; the offset is read unsigned. */
void* mmap(void* address, size_t length, int protection, int flags, int fd, off_t offset)
{
    const unsigned long bytes = (unsigned long)offset;
    if (bytes & 4095u) {
        errno = EINVAL;
        return MAP_FAILED;
    }
    const long result = checked(LINUX_CALL(NR_MMAP2, address, length, protection, flags, fd, bytes >> 12));
    return result == -1 ? MAP_FAILED : (void*)result;
}

int munmap(void* address, size_t length) { return (int)checked(CALL2(NR_MUNMAP, address, length)); }

struct linux_timespec {
    long sec, nsec;
};

int nanosleep(const struct timespec* wanted, struct timespec* left)
{
    struct linux_timespec in = {(long)wanted->tv_sec, wanted->tv_nsec}, out = {0, 0};
    if (checked(CALL2(NR_NANOSLEEP, &in, &out)) < 0) {
        if (left != NULL) {
            left->tv_sec = out.sec;
            left->tv_nsec = out.nsec;
        }
        return -1;
    }
    return 0;
}

/* newlib declares nanosleep only with POSIX timers, which it does not claim; usleep it does. */
int usleep(useconds_t microseconds)
{
    const struct timespec wanted = {(time_t)(microseconds / 1000000u), (long)(microseconds % 1000000u) * 1000L};
    return nanosleep(&wanted, NULL);
}

int chdir(const char* path) { return (int)checked(CALL1(NR_CHDIR, path)); }
int access(const char* path, int mode) { return (int)checked(CALL2(NR_ACCESS, path, mode)); }
ssize_t readlink(const char* path, char* buffer, size_t size) { return (ssize_t)checked(CALL3(NR_READLINK, path, buffer, size)); }

/* libstdc++'s std::random_device asks for entropy; the show seeds its own generator. */
int getentropy(void* buffer, size_t length)
{
    (void)buffer;
    (void)length;
    errno = ENOSYS;
    return -1;
}
