#include "kitblock.h"

// Refuses a level out of range without telling the user.
class KitSilent : public KitBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)

public:
    Q_INVOKABLE KitSilent()
        : KitBlock(QStringLiteral("kit_silent"))
    {}

    void setLevel(int level) override
    {
        if (level >= 0 && level <= 100)
            m_level = level;
    }
};

#include "kit_silent.moc"
