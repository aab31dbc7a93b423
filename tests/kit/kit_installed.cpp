#include "kitblock.h"

// Takes the type key of a block that the SDK installs.
class KitInstalled : public KitBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)

public:
    Q_INVOKABLE KitInstalled()
        : KitBlock(QStringLiteral("kit_installed"), QStringLiteral("alarmdelay"))
    {}
};

#include "kit_installed.moc"
