#include "watchmarks.h"

#include "childchannel.h"
#include "frame.h"

#include <sys/mman.h>

namespace {
volatile ChildWatch *g_watch = nullptr;
} // namespace

bool mapChildWatch(int fd)
{
    void *page = ::mmap(nullptr, sizeof(ChildWatch), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (page == MAP_FAILED)
        return false;
    g_watch = static_cast<volatile ChildWatch *>(page);
    return true;
}

void watchCall(PluginCall call)
{
    if (!g_watch) {
        // While it waits for its lines, the child has no deadline.
        if (call == NoCall)
            ChildChannel::beginUntimedStep(QStringLiteral("check"));
        else
            ChildChannel::beginStep(pluginCallName(call));
        return;
    }
    // The count first: the parent never sees a new call with the count of the one before.
    g_watch->calls = g_watch->calls + 1;
    g_watch->call = call;
}

void watchLine(qint64 line)
{
    if (g_watch)
        g_watch->line = line;
    else
        ChildChannel::sendOnChannel(kLine, QByteArray::number(line));
}
