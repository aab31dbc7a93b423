#include "sampleblock.h"

#include <csignal>

// Crashes in a static initialiser, while the library is loaded, before any entry point.
class CrashingLoadBlock : public SampleBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)

public:
    Q_INVOKABLE CrashingLoadBlock() = default;
};

namespace {
[[maybe_unused]] const int kCrash = [] {
    std::raise(SIGSEGV);
    return 0;
}();
} // namespace

#include "crashingloadblock.moc"
