#include "kitblock.h"

// Tells the user that a level is refused, then stores it anyway.
class KitStored : public KitBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)

public:
    Q_INVOKABLE KitStored()
        : KitBlock(QStringLiteral("kit_stored"))
    {}

    void setLevel(int level) override
    {
        if (level < 0 || level > 100)
            Q_EMIT signalErrorDisplay(tr("级别在0到100之间"));
        m_level = level;
    }
};

#include "kit_stored.moc"
