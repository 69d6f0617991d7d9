/* The system under the ARMv4T programs: newlib with semihosting (--specs=rdimon.specs), whose
 * files are the host's, opened through the emulator. Two of its answers are put right here,
 * and the few functions it does not provide but the linked libraries refer to answer as a
 * system without the facility would (ENOSYS): the callers have their own way on from there. */
#include <errno.h>
#include <fcntl.h>
#include <stddef.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

int _fstat(int fd, struct stat* st);
int _isatty(int fd);

/* Semihosting tells a file's length but not its type, and newlib calls every descriptor a
 * character device; the loaders refuse devices. A descriptor that is not the console is a
 * host file opened by name: a regular file. */
int fstat(int fd, struct stat* st)
{
    if (_fstat(fd, st) != 0) return -1;
    if (S_ISCHR(st->st_mode) && !_isatty(fd)) st->st_mode = (st->st_mode & ~S_IFMT) | S_IFREG;
    return 0;
}

int stat(const char* path, struct stat* st)
{
    const int fd = open(path, O_RDONLY);
    if (fd < 0) return -1;
    const int result = fstat(fd, st);
    close(fd);
    return result;
}

static int unsupported(void)
{
    errno = ENOSYS;
    return -1;
}

/* libstdc++'s std::random_device asks for entropy; the show seeds its own generator. */
int getentropy(void* buffer, size_t length) { (void)buffer; (void)length; return unsupported(); }

/* GoogleTest: its current folder and the folder of --gtest_output. */
char* getcwd(char* buffer, size_t size) { (void)buffer; (void)size; unsupported(); return NULL; }
int mkdir(const char* path, mode_t mode) { (void)path; (void)mode; return unsupported(); }

/* std::filesystem's operations come as one object: linking fs::exists brings these in too. */
int chdir(const char* path) { (void)path; return unsupported(); }
int symlink(const char* target, const char* link) { (void)target; (void)link; return unsupported(); }
ssize_t readlink(const char* path, char* buffer, size_t size) { (void)path; (void)buffer; (void)size; return unsupported(); }
int fchmod(int fd, mode_t mode) { (void)fd; (void)mode; return unsupported(); }
int fchmodat(int dirfd, const char* path, mode_t mode, int flags) { (void)dirfd; (void)path; (void)mode; (void)flags; return unsupported(); }
long pathconf(const char* path, int name) { (void)path; (void)name; return unsupported(); }
