#include "kitblock.h"

// Its catalogue is named _cn, which is no language: no host loads it.
class KitMisnamed : public KitBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)

public:
    Q_INVOKABLE KitMisnamed()
        : KitBlock(QStringLiteral("kit_misnamed"))
    {}
};

#include "kit_misnamed.moc"
