#include "kitblock.h"

// Written with English texts, as its SOURCE_LANGUAGE says; its English catalogue, made by
// lupdate, has no translations and needs none.
class KitEnglish : public KitBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)

public:
    Q_INVOKABLE KitEnglish()
        : KitBlock(QStringLiteral("kit_english"))
    {}
};

#include "kit_english.moc"
