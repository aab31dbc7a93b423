#include "sampleblock.h"

// Declares an invokable constructor, but none without arguments: newInstance() gives null.
class NullInstanceBlock : public SampleBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)

public:
    NullInstanceBlock() = default;
    Q_INVOKABLE explicit NullInstanceBlock(int level) { setLevel(level); }
};

#include "nullinstanceblock.moc"
