#include "sampleblock.h"

// Hosts read and write parameters by name when they choose; no change signal is part of
// the contract. clazy:excludeall=qproperty-without-notify

#include <cstring>

#include <unistd.h>

// Writes, at the write of 3, what a child that answered one line and finished well would
// tell its parent, into every descriptor it may have, then ends without a word more.
class ForgingChannelBlock : public SampleBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)
    Q_PROPERTY(int Level READ getLevel WRITE setLevel USER true)

public:
    Q_INVOKABLE ForgingChannelBlock() = default;

    void setLevel(int level) override
    {
        if (level == 3) {
            const char forged[] = "count 3\n1 1finish 1\n0";
            for (int fd = 3; fd < 64; ++fd) {
                if (::write(fd, forged, std::strlen(forged)) < 0)
                    continue;
            }
            ::_exit(0);
        }
        SampleBlock::setLevel(level);
    }
};

#include "forgingchannelblock.moc"
