#include "sampleblock.h"

// Hosts read and write parameters by name when they choose; no change signal is part of
// the contract. clazy:excludeall=qproperty-without-notify

#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

// Reads all of its standard input while it loads and leaves it at its end, as a block that
// asks its user something might; with FBD_TEST_STEAL set, the write of 1000 also reads what
// comes to every pipe above the standard descriptors, and with FBD_TEST_CLOSE, closes them.
// With FBD_TEST_LOAD_LOG set, each process that loads it adds a line to that file.
class ReadingBlock : public SampleBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)
    Q_PROPERTY(int Level READ getLevel WRITE setLevel USER true)

public:
    Q_INVOKABLE ReadingBlock()
    {
        static bool root = true;
        if (root) {
            root = false;
            const QByteArray log = qgetenv("FBD_TEST_LOAD_LOG");
            if (!log.isEmpty()) {
                const int fd
                        = ::open(log.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
                if (fd >= 0) {
                    const ssize_t wrote = ::write(fd, "loaded\n", 7);
                    Q_UNUSED(wrote);
                    ::close(fd);
                }
            }
            char buffer[4096];
            while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
            }
            ::lseek(STDIN_FILENO, 0, SEEK_END);
        }
    }

    void setLevel(int level) override
    {
        SampleBlock::setLevel(level);
        if (level == 1000 && !qEnvironmentVariableIsEmpty("FBD_TEST_CLOSE")) {
            for (int fd = 3; fd < 64; ++fd)
                ::close(fd);
        }
        if (level != 1000 || qEnvironmentVariableIsEmpty("FBD_TEST_STEAL"))
            return;
        // Waits, a few seconds at most, for lines in a pipe it may read, so that it takes
        // some whatever the timing, and then takes all that waits there.
        std::vector<pollfd> pipes;
        for (int fd = 3; fd < 64; ++fd) {
            const int flags = ::fcntl(fd, F_GETFL);
            struct stat status;
            if (flags >= 0 && (flags & O_ACCMODE) != O_WRONLY && ::fstat(fd, &status) == 0
                && S_ISFIFO(status.st_mode))
                pipes.push_back({fd, POLLIN, 0});
        }
        if (::poll(pipes.data(), nfds_t(pipes.size()), 5000) <= 0)
            return;
        char buffer[4096];
        for (const pollfd &each : pipes) {
            if ((each.revents & POLLIN) == 0)
                continue;
            const int flags = ::fcntl(each.fd, F_GETFL);
            ::fcntl(each.fd, F_SETFL, flags | O_NONBLOCK);
            while (::read(each.fd, buffer, sizeof buffer) > 0) {
            }
            ::fcntl(each.fd, F_SETFL, flags);
        }
    }
};

#include "readingblock.moc"
