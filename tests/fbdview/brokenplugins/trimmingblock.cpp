/*
 * Adds a text parameter, Label, whose setter changes the value before storing it.
 */
#include "sampleblock.h"

// clazy:excludeall=qproperty-without-notify

// Trims the spaces around a label without a word.
class TrimmingBlock : public SampleBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)
    Q_PROPERTY(QString Label READ label WRITE setLabel USER true)

public:
    Q_INVOKABLE TrimmingBlock() { setProperty("_ValueEditType_Label", 2); }

    QString paramShowName(const QString &name) const override
    {
        // Other names go to the base, which knows Level and returns the rest unchanged.
        return name == QLatin1String("Label") ? QStringLiteral("Sample label")
                                              : SampleBlock::paramShowName(name);
    }

    QString label() const { return m_label; }
    // Whitespace inside stays: " a b " becomes "a b", and a label of spaces alone becomes empty.
    void setLabel(const QString &label) { m_label = label.trimmed(); }

private:
    QString m_label;
};

#include "trimmingblock.moc"
