#include "kitblock.h"

// Its refusal names the value written, and the English catalogue drops the placeholder.
class KitPlaceholders : public KitBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)

public:
    Q_INVOKABLE KitPlaceholders()
        : KitBlock(QStringLiteral("kit_placeholders"))
    {}

    void setLevel(int level) override
    {
        if (level < 0 || level > 100) {
            Q_EMIT signalErrorDisplay(tr("级别%1不在0到100之间").arg(level));
            return;
        }
        m_level = level;
    }
};

#include "kit_placeholders.moc"
