#include "kitblock.h"

// Brings a level out of range into it without telling the user.
class KitClamping : public KitBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)

public:
    Q_INVOKABLE KitClamping()
        : KitBlock(QStringLiteral("kit_clamping"))
    {}

    void setLevel(int level) override { m_level = qBound(0, level, 100); }
};

#include "kit_clamping.moc"
