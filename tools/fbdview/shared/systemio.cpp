#include "systemio.h"

#include <cerrno>
#include <cstring>

#include <poll.h>
#include <unistd.h>

int writeAll(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                pollfd ready{fd, POLLOUT, 0};
                if (::poll(&ready, 1, -1) >= 0 || errno == EINTR)
                    continue;
            }
            return errno ? errno : EIO;
        }
        // Nothing written for something to write would come again forever.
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
