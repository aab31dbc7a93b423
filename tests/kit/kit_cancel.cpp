#include "kitblock.h"

// Writes what its dialog holds back however the dialog closes, Cancel too.
class KitCancel : public KitBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)

public:
    Q_INVOKABLE KitCancel()
        : KitBlock(QStringLiteral("kit_cancel"))
    {}

    void editParam(const QString &name) override
    {
        KitBlock::editParam(name);
        // What its spin box would start at.
        setLevel(50);
    }
};

#include "kit_cancel.moc"
