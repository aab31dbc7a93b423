#include "sampleblock.h"

// The first two blocks it makes declare another type key than the rest.
class FirstBlocksTypeBlock : public SampleBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)

public:
    Q_INVOKABLE FirstBlocksTypeBlock()
        : m_number(s_made++)
    {}

    // The root instance is the first made.
    QString blockType() const override
    {
        return m_number == 1 || m_number == 2 ? QStringLiteral("first") : SampleBlock::blockType();
    }

private:
    static int s_made;
    int m_number;
};

int FirstBlocksTypeBlock::s_made = 0;

#include "firstblockstypeblock.moc"
