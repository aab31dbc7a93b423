#include "sampleblock.h"

// Hosts read and write parameters by name when they choose; no change signal is part of
// the contract. clazy:excludeall=qproperty-without-notify

#include <fcntl.h>
#include <unistd.h>

// Reads all of its standard input while it loads and leaves it at its end, as a block that
// asks its user something might; with FBD_TEST_STEAL set, the write of 1000 also reads what
// waits in every descriptor above the standard ones, and with FBD_TEST_CLOSE, closes them.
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
        char buffer[4096];
        for (int fd = 3; fd < 64; ++fd) {
            const int flags = ::fcntl(fd, F_GETFL);
            if (flags < 0 || (flags & O_ACCMODE) == O_WRONLY)
                continue;
            ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
            while (::read(fd, buffer, sizeof buffer) > 0) {
            }
            ::fcntl(fd, F_SETFL, flags);
        }
    }
};

#include "readingblock.moc"
