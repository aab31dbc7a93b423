/*
 * Adds a second parameter, Ratio, whose setter refuses values outside 0 to 1 with a message.
 */
#include "kitblock.h"

// clazy:excludeall=qproperty-without-notify

// Keeps a ratio to two places, storing another value than the one written without a word.
class KitRounding : public KitBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)
    Q_PROPERTY(double Ratio READ ratio WRITE setRatio USER true)

public:
    Q_INVOKABLE KitRounding()
        : KitBlock(QStringLiteral("kit_rounding"))
    {
        setProperty("_ValueEditType_Ratio", 1);
    }

    QString paramShowName(const QString &name) const override
    {
        return name == QLatin1String("Ratio") ? tr("比例") : KitBlock::paramShowName(name);
    }

    double ratio() const { return m_ratio; }
    void setRatio(double ratio)
    {
        // The range test is negated so that NaN, which fails every comparison, is refused too.
        if (!(ratio >= 0 && ratio <= 1)) {
            Q_EMIT signalErrorDisplay(tr("比例在0到1之间"));
            return;
        }
        // 0.126 becomes 13 / 100.0, so 0.13 is read back.
        m_ratio = qRound(ratio * 100) / 100.0;
    }

private:
    double m_ratio = 0.5;
};

#include "kit_rounding.moc"
