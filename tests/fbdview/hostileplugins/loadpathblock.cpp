#include "sampleblock.h"

const char *loadPathTypeKey();

// A block whose type key comes from whichever copy of its library the loader finds, unless
// FBD_LOADPATH_TYPE names one.
class LoadPathBlock : public SampleBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)

public:
    Q_INVOKABLE LoadPathBlock() = default;

    QString blockType() const override
    {
        const QString key = qEnvironmentVariable("FBD_LOADPATH_TYPE");
        return key.isEmpty() ? QString::fromLatin1(loadPathTypeKey()) : key;
    }
};

#include "loadpathblock.moc"
