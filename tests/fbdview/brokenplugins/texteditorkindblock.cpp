#include "sampleblock.h"

// Sets its editor kind as the text "1", which a host that reads an int takes for 0.
class TextEditorKindBlock : public SampleBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)

public:
    Q_INVOKABLE TextEditorKindBlock() { setProperty("_ValueEditType_Level", QStringLiteral("1")); }
};

#include "texteditorkindblock.moc"
