#include "kitblock.h"

// Names its parameter with a text that no tr() sees, so the English catalogue cannot
// translate it.
class KitHardcoded : public KitBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)

public:
    Q_INVOKABLE KitHardcoded()
        : KitBlock(QStringLiteral("kit_hardcoded"))
    {}

    QString paramShowName(const QString &name) const override
    {
        return name == QLatin1String("Level") ? QStringLiteral("级别") : QString();
    }
};

#include "kit_hardcoded.moc"
