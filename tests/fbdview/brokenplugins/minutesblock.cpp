/*
 * Adds a Delay parameter to the sample block, converting between the seconds a host sees and the
 * minutes it stores.
 */
#include "sampleblock.h"

// clazy:excludeall=qproperty-without-notify

// Takes a delay in seconds but keeps whole minutes, so that 1 to 59 seconds become 0.
class MinutesBlock : public SampleBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)
    Q_PROPERTY(int Delay READ delay WRITE setDelay USER true)

public:
    Q_INVOKABLE MinutesBlock() { setProperty("_ValueEditType_Delay", 1); }

    QString paramShowName(const QString &name) const override
    {
        return name == QLatin1String("Delay") ? QStringLiteral("Sample delay")
                                              : SampleBlock::paramShowName(name);
    }

    int delay() const { return m_minutes * 60; }
    void setDelay(int seconds)
    {
        // A refused value is reported through the signal and leaves the old delay standing.
        if (seconds < 0 || seconds > 3600) {
            Q_EMIT signalErrorDisplay(QStringLiteral("Delay is 0 to 3600 s"));
            return;
        }
        // Integer division drops the remainder: 90 is stored as 1 and reads back as 60.
        m_minutes = seconds / 60;
    }

private:
    int m_minutes = 2;
};

#include "minutesblock.moc"
