#include "sampleblock.h"

// Names an input and an output alike, so that a host cannot tell them apart in a diagram.
class TwinPortBlock : public SampleBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)

public:
    Q_INVOKABLE TwinPortBlock()
    {
        addInPort(CPort(this, QStringLiteral("X"), PortDataType2));
        addOutPort(CPort(this, QStringLiteral("X"), PortDataType4));
        setInPortShowName(0, QStringLiteral("In"));
        setOutPortShowName(0, QStringLiteral("Out"));
    }
};

#include "twinportblock.moc"
