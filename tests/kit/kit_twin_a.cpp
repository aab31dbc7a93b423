#include "kitblock.h"

// Declares the type key "twin", as the other twin does.
class KitTwinA : public KitBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)

public:
    Q_INVOKABLE KitTwinA()
        : KitBlock(QStringLiteral("kit_twin_a"), QStringLiteral("twin"))
    {}
};

#include "kit_twin_a.moc"
