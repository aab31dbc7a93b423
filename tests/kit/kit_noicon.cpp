#include "kitblock.h"

// The icon is the resource the kit makes of ICON, but fbd_add_block was given none.
class KitNoIcon : public KitBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)

public:
    Q_INVOKABLE KitNoIcon()
        : KitBlock(QStringLiteral("kit_noicon"))
    {}
};

#include "kit_noicon.moc"
