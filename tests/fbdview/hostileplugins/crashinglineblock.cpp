#include "sampleblock.h"

// Hosts read and write parameters by name when they choose; no change signal is part of
// the contract. clazy:excludeall=qproperty-without-notify

#include <csignal>

// Crashes when a negative Level is written: the line of a batch that does so is the line
// it crashes at.
class CrashingLineBlock : public SampleBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)
    Q_PROPERTY(int Level READ getLevel WRITE setLevel USER true)

public:
    Q_INVOKABLE CrashingLineBlock() = default;

    void setLevel(int level)
    {
        if (level < 0)
            std::raise(SIGSEGV);
        SampleBlock::setLevel(level);
    }
};

#include "crashinglineblock.moc"
