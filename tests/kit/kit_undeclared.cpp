#include "kitblock.h"

// Names its parameter in English without declaring English its source language, and
// translates the name in a catalogue of the source language that it was left with, Chinese.
class KitUndeclared : public KitBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)

public:
    Q_INVOKABLE KitUndeclared()
        : KitBlock(QStringLiteral("kit_undeclared"))
    {}

    QString paramShowName(const QString &name) const override
    {
        return name == QLatin1String("Level") ? tr("Level") : QString();
    }
};

#include "kit_undeclared.moc"
