#include "sampleblock.h"

#include <QFile>

#include <csignal>

#include <unistd.h>

// Starts a process of its own whenever a block is made, which sleeps for five minutes, and
// notes its id in the file that FBD_TEST_FORK_LOG names: what a plug-in starts must not
// outlive its work.
class ForkingBlock : public SampleBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)

public:
    Q_INVOKABLE ForkingBlock()
    {
        const pid_t pid = ::fork();
        if (pid == 0) {
            // Away from the descriptors of its parent, as a daemon would be.
            for (int fd = 0; fd < 64; ++fd)
                ::close(fd);
            ::sleep(300);
            ::_exit(0);
        }
        QFile log(qEnvironmentVariable("FBD_TEST_FORK_LOG"));
        if (pid > 0 && log.open(QIODevice::Append))
            log.write(QByteArray::number(pid) + '\n');
    }
};

#include "forkingblock.moc"
