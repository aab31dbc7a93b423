#include "sampleblock.h"

#include <QFile>
#include <QThread>

#include <unistd.h>

// Notes when a probe of it starts and ends in the file that FBD_TEST_PROBE_LOG names, a tenth
// of a second apart, so that a test sees how many probes ran at once.
class OverlapBlock : public SampleBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)

public:
    Q_INVOKABLE OverlapBlock() = default;

    QString blockType() const override
    {
        note("+");
        QThread::msleep(100);
        note("-");
        return QStringLiteral("overlap");
    }

private:
    static void note(const char *what)
    {
        QFile log(qEnvironmentVariable("FBD_TEST_PROBE_LOG"));
        if (log.open(QIODevice::Append))
            log.write(QByteArray(what) + QByteArray::number(::getpid()) + '\n');
    }
};

#include "overlapblock.moc"
