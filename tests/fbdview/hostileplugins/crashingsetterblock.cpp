#include "sampleblock.h"

// Hosts read and write parameters by name when they choose; no change signal is part of
// the contract. clazy:excludeall=qproperty-without-notify

#include <csignal>

// Crashes in the write of the level 3001, after the answers to the lines before were made
// but not all sent.
class CrashingSetterBlock : public SampleBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)
    Q_PROPERTY(int Level READ getLevel WRITE setLevel USER true)

public:
    Q_INVOKABLE CrashingSetterBlock() = default;

    void setLevel(int level)
    {
        if (level == 3001)
            std::raise(SIGSEGV);
        SampleBlock::setLevel(level);
    }
};

#include "crashingsetterblock.moc"
