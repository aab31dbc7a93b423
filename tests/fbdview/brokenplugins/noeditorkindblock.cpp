#include "sampleblock.h"

// Hosts read and write parameters by name when they choose; no change signal is part of
// the contract. clazy:excludeall=qproperty-without-notify

// Adds a parameter without telling the host which editor it takes.
class NoEditorKindBlock : public SampleBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)
    Q_PROPERTY(int Gain READ getGain WRITE setGain USER true)

public:
    Q_INVOKABLE NoEditorKindBlock() = default;

    QString paramShowName(const QString &name) const override
    {
        return name == QLatin1String("Gain") ? QStringLiteral("Gain factor")
                                             : SampleBlock::paramShowName(name);
    }
    int getGain() const { return m_gain; }
    void setGain(int gain) { m_gain = gain; }

private:
    int m_gain = 1;
};

#include "noeditorkindblock.moc"
