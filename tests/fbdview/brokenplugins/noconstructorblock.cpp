#include "sampleblock.h"

// Its constructor is not invokable, so a host cannot make blocks from the root instance.
class NoConstructorBlock : public SampleBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)

public:
    NoConstructorBlock() = default;
};

#include "noconstructorblock.moc"
