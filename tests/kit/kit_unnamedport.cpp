#include "kitblock.h"

// Adds a second input without a display name.
class KitUnnamedPort : public KitBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)

public:
    Q_INVOKABLE KitUnnamedPort()
        : KitBlock(QStringLiteral("kit_unnamedport"))
    {
        addInPort(CPort(this, QStringLiteral("RESET"), PortDataType2));
    }
};

#include "kit_unnamedport.moc"
