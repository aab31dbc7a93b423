#include "sampleblock.h"

#include <QtGlobal>

#include <csignal>
#include <cstdlib>

#include <dlfcn.h>

// With CRASH_AT_EXIT set, stays loaded once it is unloaded and crashes as the process ends,
// after every probe of the process is done: a fault that no file of the process is seen in.
class CrashingExitBlock : public SampleBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)

public:
    Q_INVOKABLE CrashingExitBlock() = default;
};

namespace {
void crash()
{
    std::raise(SIGSEGV);
}

[[maybe_unused]] const int kCrashAtExit = [] {
    Dl_info info;
    if (qEnvironmentVariableIsSet("CRASH_AT_EXIT") && ::dladdr(&kCrashAtExit, &info) != 0) {
        ::dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        std::atexit(crash);
    }
    return 0;
}();
} // namespace

#include "crashingexitblock.moc"
