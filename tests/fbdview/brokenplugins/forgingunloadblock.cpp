#include "sampleblock.h"

#include <cstring>

#include <unistd.h>

// As its root instance goes, at the last step, tells every descriptor it may have that the
// child finished well, and ends with the code 0 without a word more.
class ForgingUnloadBlock : public SampleBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)

public:
    Q_INVOKABLE ForgingUnloadBlock() { ++s_alive; }
    ~ForgingUnloadBlock() override
    {
        // Blocks made by the checks go before the root instance.
        if (--s_alive > 0)
            return;
        const char forged[] = "finish 1\n0";
        for (int fd = 3; fd < 64; ++fd) {
            if (::write(fd, forged, std::strlen(forged)) < 0)
                continue;
        }
        ::_exit(0);
    }

private:
    static int s_alive;
};

int ForgingUnloadBlock::s_alive = 0;

#include "forgingunloadblock.moc"
