#include "sampleblock.h"

// Its check counts its calls into the answer once the level is set, so that asking twice
// gives two answers.
class AlternatingCheckBlock : public SampleBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)

public:
    Q_INVOKABLE AlternatingCheckBlock() = default;

    QString checkParams() const override
    {
        if (getLevel() == 0)
            return QString();
        return ++m_calls % 2 == 0 ? QStringLiteral("Level is odd") : QString();
    }
    void setLevel(int level) override
    {
        if (level < 0 || level > 100) {
            Q_EMIT signalErrorDisplay(QStringLiteral("Level is 0 to 100"));
            return;
        }
        SampleBlock::setLevel(level);
    }

private:
    mutable int m_calls = 0;
};

#include "alternatingcheckblock.moc"
