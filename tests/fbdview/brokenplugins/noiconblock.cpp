#include "sampleblock.h"

// Gives the host nothing to draw for the block.
class NoIconBlock : public SampleBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)

public:
    Q_INVOKABLE NoIconBlock() = default;

    QIcon blockIcon() const override { return QIcon(); }
};

#include "noiconblock.moc"
