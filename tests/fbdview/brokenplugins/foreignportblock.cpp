#include "sampleblock.h"

// Adds a port that names no block as its owner.
class ForeignPortBlock : public SampleBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)

public:
    Q_INVOKABLE ForeignPortBlock()
    {
        addInPort(CPort(this, QStringLiteral("IN"), PortDataType2));
        addOutPort(CPort(nullptr, QStringLiteral("OUT"), PortDataType2));
        setInPortShowName(0, QStringLiteral("In"));
        setOutPortShowName(0, QStringLiteral("Out"));
    }
};

#include "foreignportblock.moc"
