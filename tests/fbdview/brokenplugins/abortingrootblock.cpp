#include "sampleblock.h"

#include <cstdlib>

// Aborts when its root instance is destroyed, as the library unloads.
class AbortingRootBlock : public SampleBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)

public:
    Q_INVOKABLE AbortingRootBlock() = default;
    ~AbortingRootBlock() override
    {
        if (m_root)
            std::abort();
    }

private:
    static int s_blocks;
    bool m_root = s_blocks++ == 0;
};

int AbortingRootBlock::s_blocks = 0;

#include "abortingrootblock.moc"
