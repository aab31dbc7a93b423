#include "sampleblock.h"

// Hosts read and write parameters by name when they choose; no change signal is part of
// the contract. clazy:excludeall=qproperty-without-notify

#include <QDir>
#include <QFile>
#include <QThread>

#include <unistd.h>

// Empties every shared memory file of its process when the first value is written, the page
// that fbdview watches its calls in among them, and waits long enough for fbdview to look at
// it: what the child shares must stay readable.
class WatchTruncatingBlock : public SampleBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)
    Q_PROPERTY(int Level READ getLevel WRITE setLevel USER true)

public:
    Q_INVOKABLE WatchTruncatingBlock() = default;

    void setLevel(int level)
    {
        static bool done = false;
        if (!done) {
            done = true;
            emptySharedFiles();
            QThread::msleep(300);
        }
        SampleBlock::setLevel(level);
    }

private:
    static void emptySharedFiles()
    {
        const QStringList descriptors
                = QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files);
        for (const QString &fd : descriptors) {
            const QString target = QFile::symLinkTarget(QStringLiteral("/proc/self/fd/") + fd);
            if (target.startsWith(QLatin1String("/memfd:")))
                (void)::ftruncate(fd.toInt(), 0);
        }
    }
};

#include "watchtruncatingblock.moc"
