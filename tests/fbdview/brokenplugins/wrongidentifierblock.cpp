#include "sampleblock.h"

// Declares an identifier that no FBD host asks for.
class WrongIdentifierBlock : public SampleBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/0.9")
    Q_INTERFACES(CBlock)

public:
    Q_INVOKABLE WrongIdentifierBlock() = default;
};

#include "wrongidentifierblock.moc"
