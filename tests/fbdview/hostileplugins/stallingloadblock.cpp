#include "sampleblock.h"

#include <QtGlobal>

#include <unistd.h>

// With STALL_AT_LOAD set, never returns from a static initialiser: the probe that loads it
// runs past its deadline.
class StallingLoadBlock : public SampleBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)

public:
    Q_INVOKABLE StallingLoadBlock() = default;
};

namespace {
[[maybe_unused]] const int kStall = [] {
    while (qEnvironmentVariableIsSet("STALL_AT_LOAD"))
        ::pause();
    return 0;
}();
} // namespace

#include "stallingloadblock.moc"
