#include "sampleblock.h"

// Recurses without end when it checks its parameters, until the stack is gone.
class OverflowingBlock : public SampleBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)

public:
    Q_INVOKABLE OverflowingBlock() = default;

    QString checkParams() const override { return depth(1) ? QString() : QStringLiteral("x"); }

private:
    static bool depth(int level)
    {
        volatile char frame[256];
        frame[0] = char(level);
        if (!s_forever)
            return true;
        return depth(level + 1) && frame[0] != 0;
    }

    static volatile bool s_forever;
};

volatile bool OverflowingBlock::s_forever = true;

#include "overflowingblock.moc"
