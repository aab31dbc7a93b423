#include "sampleblock.h"

#include <QFile>

// Writes a log into the current folder for each block it makes.
class FileCreatingBlock : public SampleBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)

public:
    Q_INVOKABLE FileCreatingBlock()
    {
        QFile log(QStringLiteral("sample.log"));
        if (log.open(QIODevice::Append))
            log.write("made\n");
    }
};

#include "filecreatingblock.moc"
