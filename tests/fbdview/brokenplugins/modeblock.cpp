#include "sampleblock.h"

// clazy:excludeall=qproperty-without-notify

// In its highest mode its setter refuses a level above 10, by the mode it holds: written
// before the mode, such a level is taken.
class ModeBlock : public SampleBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)
    Q_PROPERTY(int Mode READ mode WRITE setMode USER true)

public:
    Q_INVOKABLE ModeBlock() { setProperty("_ValueEditType_Mode", 1); }

    QString paramShowName(const QString &name) const override
    {
        return name == QLatin1String("Mode") ? QStringLiteral("Sample mode")
                                             : SampleBlock::paramShowName(name);
    }

    int mode() const { return m_mode; }
    void setMode(int mode)
    {
        if (mode < 0 || mode > 3) {
            Q_EMIT signalErrorDisplay(QStringLiteral("Mode is 0 to 3"));
            return;
        }
        m_mode = mode;
    }
    void setLevel(int level) override
    {
        if (level < 0 || level > 100 || (m_mode == 3 && level > 10)) {
            Q_EMIT signalErrorDisplay(QStringLiteral("Level is 0 to 100, and 0 to 10 in mode 3"));
            return;
        }
        SampleBlock::setLevel(level);
    }

private:
    int m_mode = 0;
};

#include "modeblock.moc"
