#include "sampleblock.h"

// Adds an output without a display name, so that a host shows an empty label.
class UnnamedPortBlock : public SampleBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)

public:
    Q_INVOKABLE UnnamedPortBlock()
    {
        addInPort(CPort(this, QStringLiteral("IN"), PortDataType2));
        addOutPort(CPort(this, QStringLiteral("OUT"), PortDataType2));
        setInPortShowName(0, QStringLiteral("In"));
    }
};

#include "unnamedportblock.moc"
