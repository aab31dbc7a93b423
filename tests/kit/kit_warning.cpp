#include "kitblock.h"

// Names its parameter by the property name, which conform warns of.
class KitWarning : public KitBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)

public:
    Q_INVOKABLE KitWarning()
        : KitBlock(QStringLiteral("kit_warning"))
    {}

    QString paramShowName(const QString &name) const override { return name; }
};

#include "kit_warning.moc"
