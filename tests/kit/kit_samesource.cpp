#include "kitblock.h"

// Its English catalogue gives the Chinese source as the translation of its parameter's name.
class KitSameSource : public KitBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)

public:
    Q_INVOKABLE KitSameSource()
        : KitBlock(QStringLiteral("kit_samesource"))
    {}
};

#include "kit_samesource.moc"
