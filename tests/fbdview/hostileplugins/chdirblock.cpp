#include "sampleblock.h"

#include <unistd.h>

// Changes the working folder of the process that makes it.
class ChdirBlock : public SampleBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)

public:
    Q_INVOKABLE ChdirBlock()
    {
        if (::chdir("/") != 0)
            return;
    }
};

#include "chdirblock.moc"
