#include "sampleblock.h"

// Hosts read and write parameters by name when they choose; no change signal is part of
// the contract. clazy:excludeall=qproperty-without-notify

// Brings a gain above 100 down to 100 without telling: the host believes it stored 500.
class ClampingBlock : public SampleBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)
    Q_PROPERTY(int Gain READ gain WRITE setGain USER true)

public:
    Q_INVOKABLE ClampingBlock() { setProperty("_ValueEditType_Gain", 1); }

    int gain() const { return m_gain; }
    void setGain(int gain) { m_gain = qMin(gain, 100); }

private:
    int m_gain = 0;
};

#include "clampingblock.moc"
