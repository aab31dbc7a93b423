#include "sampleblock.h"

// Hosts read and write parameters by name when they choose; no change signal is part of
// the contract. clazy:excludeall=qproperty-without-notify

// Refuses a low limit above the high one in the setter, so that the order of two writes
// decides what a block takes.
class OrderedBlock : public SampleBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)
    Q_PROPERTY(int Low READ low WRITE setLow USER true)
    Q_PROPERTY(int High READ high WRITE setHigh USER true)

public:
    Q_INVOKABLE OrderedBlock()
    {
        setProperty("_ValueEditType_Low", 1);
        setProperty("_ValueEditType_High", 1);
    }

    int low() const { return m_low; }
    void setLow(int low)
    {
        if (low > m_high) {
            Q_EMIT signalErrorDisplay(QStringLiteral("Low is above High"));
            return;
        }
        m_low = low;
    }
    int high() const { return m_high; }
    void setHigh(int high)
    {
        if (high < m_low) {
            Q_EMIT signalErrorDisplay(QStringLiteral("High is below Low"));
            return;
        }
        m_high = high;
    }

private:
    int m_low = 0;
    int m_high = 10;
};

#include "orderedblock.moc"
