// Preloaded into fbdview, this takes away what some systems lack, as the environment asks:
//   FBD_SHIM_MEMFD=ENOSYS or EPERM  memfd_create() fails so, as in some sandboxes;
//   FBD_SHIM_NO_TMPFILE=1           open() with O_TMPFILE fails, as on some file systems;
//   FBD_SHIM_TERM_IN=FOLDER         a file newly made in FOLDER is followed by SIGTERM to
//                                   the process, so that it is ended while it writes there.

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>

namespace {
using OpenFunction = int (*)(const char *, int, ...);

bool madeIn(const char *path, int flags)
{
    const char *folder = std::getenv("FBD_SHIM_TERM_IN");
    if (!folder || !*folder || (flags & O_CREAT) == 0 || (flags & O_EXCL) == 0)
        return false;
    const size_t length = std::strlen(folder);
    return std::strncmp(path, folder, length) == 0 && path[length] == '/';
}

int openVia(const char *name, const char *path, int flags, mode_t mode)
{
    if ((flags & O_TMPFILE) == O_TMPFILE && std::getenv("FBD_SHIM_NO_TMPFILE")) {
        errno = EOPNOTSUPP;
        return -1;
    }
    static OpenFunction open64Next = reinterpret_cast<OpenFunction>(dlsym(RTLD_NEXT, "open64"));
    static OpenFunction openNext = reinterpret_cast<OpenFunction>(dlsym(RTLD_NEXT, "open"));
    const OpenFunction next = std::strcmp(name, "open64") == 0 ? open64Next : openNext;
    const int fd = next(path, flags, mode);
    if (fd >= 0 && madeIn(path, flags))
        ::raise(SIGTERM);
    return fd;
}

mode_t modeOf(int flags, va_list arguments)
{
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? mode_t(va_arg(arguments, int))
                                                                 : 0;
}
} // namespace

extern "C" {
__attribute__((visibility("default"))) int memfd_create(const char *name, unsigned int flags)
{
    const char *failure = std::getenv("FBD_SHIM_MEMFD");
    if (failure && *failure) {
        errno = std::strcmp(failure, "EPERM") == 0 ? EPERM : ENOSYS;
        return -1;
    }
    using Function = int (*)(const char *, unsigned int);
    static Function next = reinterpret_cast<Function>(dlsym(RTLD_NEXT, "memfd_create"));
    return next(name, flags);
}

__attribute__((visibility("default"))) int open(const char *path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    return openVia("open", path, flags, mode);
}

__attribute__((visibility("default"))) int open64(const char *path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    return openVia("open64", path, flags, mode);
}
}
