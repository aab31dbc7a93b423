#include "kitblock.h"

// Written in English, as its SOURCE_LANGUAGE says, its parameter's display name is the
// property's own name, as an English author writes it.
class KitEnglishName : public KitBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)

public:
    Q_INVOKABLE KitEnglishName()
        : KitBlock(QStringLiteral("kit_englishname"))
    {}

    QString paramShowName(const QString &name) const override
    {
        return name == QLatin1String("Level") ? tr("Level") : QString();
    }
};

#include "kit_englishname.moc"
