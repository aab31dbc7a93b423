#include "sampleblock.h"

// Declares another type key while three of its blocks exist at once.
class GrowingTypeBlock : public SampleBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)

public:
    Q_INVOKABLE GrowingTypeBlock() { ++s_alive; }
    ~GrowingTypeBlock() override { --s_alive; }

    QString blockType() const override
    {
        return s_alive < 3 ? QStringLiteral("sample") : QStringLiteral("samples");
    }

private:
    static int s_alive;
};

int GrowingTypeBlock::s_alive = 0;

#include "growingtypeblock.moc"
