#include "sampleblock.h"

// Hosts read and write parameters by name when they choose; no change signal is part of
// the contract. clazy:excludeall=qproperty-without-notify

#include <cstdlib>

// Ends the host's process, with a code that reads as success, when a host writes 3500.
class ExitingSetterBlock : public SampleBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)
    Q_PROPERTY(int Level READ getLevel WRITE setLevel USER true)

public:
    Q_INVOKABLE ExitingSetterBlock() = default;

    void setLevel(int level) override
    {
        if (level == 3500)
            std::exit(0);
        SampleBlock::setLevel(level);
    }
};

#include "exitingsetterblock.moc"
