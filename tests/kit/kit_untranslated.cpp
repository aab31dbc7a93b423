#include "kitblock.h"

// Its English catalogue lacks the name of its parameter.
class KitUntranslated : public KitBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)

public:
    Q_INVOKABLE KitUntranslated()
        : KitBlock(QStringLiteral("kit_untranslated"))
    {}
};

#include "kit_untranslated.moc"
