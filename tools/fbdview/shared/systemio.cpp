#include "systemio.h"

#include <cerrno>
#include <cstring>

#include <poll.h>
#include <unistd.h>

bool mayRetry(int fd, short events)
{
    if (errno == EINTR)
        return true;
    if (errno != EAGAIN && errno != EWOULDBLOCK)
        return false;
    // A descriptor opened without blocking: wait until it is ready.
    pollfd ready{fd, events, 0};
    return ::poll(&ready, 1, -1) >= 0 || errno == EINTR;
}

int writeAll(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0) {
            if (mayRetry(fd, POLLOUT))
                continue;
            return errno ? errno : EIO;
        }
        // A write that takes nothing would return nothing again: report it, do not spin.
        if (written == 0)
            return EIO;
        data += written;
        size -= written;
    }
    return 0;
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}
