#include "sampleblock.h"

// Its type key follows its level once the level is written.
class WrittenTypeBlock : public SampleBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)

public:
    Q_INVOKABLE WrittenTypeBlock() = default;

    QString blockType() const override
    {
        return getLevel() == 0 ? SampleBlock::blockType()
                               : QStringLiteral("sample%1").arg(getLevel());
    }
};

#include "writtentypeblock.moc"
