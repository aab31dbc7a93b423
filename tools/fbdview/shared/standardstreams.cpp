/*
 * Plugs each closed descriptor among 0 to 2 with /dev/null, and records a closed input or output
 * for the two queries, which answer false until the guard has run.
 */
#include "standardstreams.h"

#include <cerrno>
#include <initializer_list>

#include <fcntl.h>
#include <unistd.h>

namespace {
bool g_inputClosed = false;
bool g_outputClosed = false;
} // namespace

void guardStandardStreams()
{
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        const int null = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        // With 0 open and 1 closed, open returns 1 itself, the lowest free number; closing that
        // would undo the repair.
        if (null >= 0 && null != fd) {
            ::dup2(null, fd);
            ::close(null);
        }
        if (fd == STDIN_FILENO)
            g_inputClosed = true;
        else if (fd == STDOUT_FILENO)
            g_outputClosed = true;
    }
}

bool standardInputClosed()
{
    return g_inputClosed;
}

bool standardOutputClosed()
{
    return g_outputClosed;
}
