#include "kitblock.h"

#include <QPointer>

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
        const QPointer<KitCancel> self(this);
        KitBlock::editParam(name);
        // What its spin box would start at.
        if (self)
            setLevel(50);
    }
};

#include "kit_cancel.moc"
