#include "sampleblock.h"

// Texts that would add a row to a listing, a link to a page, and a page over the index.
class ForgingBlock : public SampleBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)

public:
    Q_INVOKABLE ForgingBlock() { setProperty("_ShowName", blockShowName()); }

    QString blockType() const override { return QStringLiteral("index"); }
    QString blockShowName() const override
    {
        return QStringLiteral("[Forged](https://example.invalid/)\n/forged.so\tX\tforged\tRow");
    }
};

#include "forgingblock.moc"
