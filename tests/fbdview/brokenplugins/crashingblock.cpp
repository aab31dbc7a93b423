#include "sampleblock.h"

#include <csignal>

// Crashes when the host asks it to check its parameters.
class CrashingBlock : public SampleBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)

public:
    Q_INVOKABLE CrashingBlock() = default;

    QString checkParams() const override
    {
        std::raise(SIGSEGV);
        return QString();
    }
};

#include "crashingblock.moc"
