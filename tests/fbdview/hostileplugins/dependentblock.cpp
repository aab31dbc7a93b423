#include "sampleblock.h"

QString dependentBlockName();

// A block whose display name comes from a library of its own.
class DependentBlock : public SampleBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)

public:
    Q_INVOKABLE DependentBlock() { setProperty("_ShowName", blockShowName()); }

    QString blockType() const override { return QStringLiteral("dependent"); }
    QString blockShowName() const override { return dependentBlockName(); }
};

#include "dependentblock.moc"
