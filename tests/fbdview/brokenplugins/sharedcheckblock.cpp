/*
 * Accepted levels go both to the block's own base class and to one static that checkParams() reads
 * in every instance.
 */
#include "sampleblock.h"

// Its check judges the level written last to any block, not its own.
class SharedCheckBlock : public SampleBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)

public:
    Q_INVOKABLE SharedCheckBlock() = default;

    QString checkParams() const override
    {
        // After 50 goes to one block and then 5 to another, both pass; in the reverse order both
        // complain.
        return s_lastLevel > 10 ? QStringLiteral("Level is high") : QString();
    }
    void setLevel(int level) override
    {
        if (level < 0 || level > 100) {
            Q_EMIT signalErrorDisplay(QStringLiteral("Level is 0 to 100"));
            return;
        }
        s_lastLevel = level;
        SampleBlock::setLevel(level);
    }

private:
    static int s_lastLevel;
};

int SharedCheckBlock::s_lastLevel = 0;

#include "sharedcheckblock.moc"
