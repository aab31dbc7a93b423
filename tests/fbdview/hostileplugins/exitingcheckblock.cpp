#include "sampleblock.h"

#include <cstdlib>

// Ends the host's process, with a code that reads as success, when asked for its check.
class ExitingCheckBlock : public SampleBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)

public:
    Q_INVOKABLE ExitingCheckBlock() = default;

    QString checkParams() const override { std::exit(0); }
};

#include "exitingcheckblock.moc"
