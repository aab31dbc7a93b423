#include "sampleblock.h"

#include <QThread>

// Reads what it needs as the library loads, taking 150 ms before any block is made.
class SlowLoadBlock : public SampleBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)

public:
    Q_INVOKABLE SlowLoadBlock() = default;
};

namespace {
const bool g_loaded = [] {
    QThread::msleep(150);
    return true;
}();
} // namespace

#include "slowloadblock.moc"
