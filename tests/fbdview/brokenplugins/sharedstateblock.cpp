#include "sampleblock.h"

// Hosts read and write parameters by name when they choose; no change signal is part of
// the contract. clazy:excludeall=qproperty-without-notify

// Keeps its parameter in one place for all blocks, so that editing one block edits them all.
class SharedStateBlock : public SampleBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)
    Q_PROPERTY(int Level READ getShared WRITE setShared USER true)

public:
    Q_INVOKABLE SharedStateBlock() = default;

    int getShared() const { return s_level; }
    void setShared(int level) { s_level = level; }

private:
    static int s_level;
};

int SharedStateBlock::s_level = 0;

#include "sharedstateblock.moc"
