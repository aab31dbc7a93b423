#include "kitblock.h"

// The same warning, in a conform test that is RELAXED.
class KitRelaxed : public KitBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)

public:
    Q_INVOKABLE KitRelaxed()
        : KitBlock(QStringLiteral("kit_relaxed"))
    {}

    QString paramShowName(const QString &name) const override { return name; }
};

#include "kit_relaxed.moc"
