#include "sampleblock.h"

// Declares an editor kind for a parameter that it does not have.
class StrayEditorKindBlock : public SampleBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)

public:
    Q_INVOKABLE StrayEditorKindBlock() { setProperty("_ValueEditType_Gain", 1); }
};

#include "strayeditorkindblock.moc"
