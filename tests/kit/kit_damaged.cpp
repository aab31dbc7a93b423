#include "kitblock.h"

// Its English catalogue is damaged: Qt crashes looking texts up in it.
class KitDamaged : public KitBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)

public:
    Q_INVOKABLE KitDamaged()
        : KitBlock(QStringLiteral("kit_damaged"))
    {}
};

#include "kit_damaged.moc"
