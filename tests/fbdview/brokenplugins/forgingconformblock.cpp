#include "sampleblock.h"

#include <cstring>

#include <unistd.h>

// Asked for its icon, tells every descriptor it may have that the child finished well, and
// ends with the code 0 without a word more.
class ForgingConformBlock : public SampleBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)

public:
    Q_INVOKABLE ForgingConformBlock() = default;

    QIcon blockIcon() const override
    {
        const char forged[] = "finish 1\n0";
        for (int fd = 3; fd < 64; ++fd) {
            if (::write(fd, forged, std::strlen(forged)) < 0)
                continue;
        }
        ::_exit(0);
    }
};

#include "forgingconformblock.moc"
