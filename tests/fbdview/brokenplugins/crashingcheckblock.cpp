#include "sampleblock.h"

#include <csignal>

// Its check crashes for the highest level it takes, which a new block does not hold.
class CrashingCheckBlock : public SampleBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)

public:
    Q_INVOKABLE CrashingCheckBlock() = default;

    QString checkParams() const override
    {
        if (getLevel() == 100)
            std::raise(SIGSEGV);
        return QString();
    }
    void setLevel(int level) override
    {
        if (level < 0 || level > 100) {
            Q_EMIT signalErrorDisplay(QStringLiteral("Level is 0 to 100"));
            return;
        }
        SampleBlock::setLevel(level);
    }
};

#include "crashingcheckblock.moc"
