#include "sampleblock.h"

#include <csignal>

// Crashes when the host opens the editor of its parameter Level.
class CrashingEditorBlock : public SampleBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)

public:
    Q_INVOKABLE CrashingEditorBlock() = default;

    void editParam(const QString &name) override
    {
        if (name == QLatin1String("Level"))
            std::raise(SIGSEGV);
        SampleBlock::editParam(name);
    }
};

#include "crashingeditorblock.moc"
