#include "sampleblock.h"

#include <QFile>

#include <unistd.h>

// Starts a daemon when the second block of its process is made: it leaves its process
// group with setsid(), keeps the standard streams it was given and lives for
// FBD_TEST_DAEMON_SECONDS (default 30). Its id goes to the file that FBD_TEST_FORK_LOG names.
class DaemonisingBlock : public SampleBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)

public:
    Q_INVOKABLE DaemonisingBlock()
    {
        static int made = 0;
        if (made++ != 1)
            return;
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::setsid();
            const QByteArray seconds = qgetenv("FBD_TEST_DAEMON_SECONDS");
            ::sleep(seconds.isEmpty() ? 30 : seconds.toUInt());
            static const char note[] = "daemon: done\n";
            (void)::write(STDERR_FILENO, note, sizeof note - 1);
            ::_exit(0);
        }
        QFile log(qEnvironmentVariable("FBD_TEST_FORK_LOG"));
        if (pid > 0 && log.open(QIODevice::Append))
            log.write(QByteArray::number(pid) + '\n');
    }
};

#include "daemonisingblock.moc"
