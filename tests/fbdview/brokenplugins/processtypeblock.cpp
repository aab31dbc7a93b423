#include "sampleblock.h"

#include <unistd.h>

// Its type key names the process it runs in.
class ProcessTypeBlock : public SampleBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)

public:
    Q_INVOKABLE ProcessTypeBlock() = default;

    QString blockType() const override { return QStringLiteral("sample%1").arg(::getpid()); }
};

#include "processtypeblock.moc"
