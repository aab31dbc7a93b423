#include "kitblock.h"

// Refuses a level out of range with an empty message, so the user sees an empty box.
class KitEmptyMessage : public KitBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)

public:
    Q_INVOKABLE KitEmptyMessage()
        : KitBlock(QStringLiteral("kit_emptymessage"))
    {}

    void setLevel(int level) override
    {
        if (level < 0 || level > 100) {
            Q_EMIT signalErrorDisplay(QString());
            return;
        }
        m_level = level;
    }
};

#include "kit_emptymessage.moc"
