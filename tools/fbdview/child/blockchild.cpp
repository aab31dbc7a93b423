#include "blockloader.h"
#include "catalogues.h"
#include "childcommands.h"
#include "childprocess.h"
#include "commandline.h"
#include "exitcode.h"
#include "output.h"

#include <QCommandLineParser>
#include <QPluginLoader>

#include <sys/mman.h>

namespace {
volatile qint64 *g_progress = nullptr;
} // namespace

int runInChild(const QCommandLineParser &parser, const QString &command, ChildWork work)
{
    ChildChannel channel;
    const QString file = parser.value(QStringLiteral("plugin"));
    Catalogues catalogues;
    QString ignored;
    catalogues.install(
            parser.value(QStringLiteral("lang")), {file}, &ignored, nullptr, isMarkdown(parser));

    channel.begin(QStringLiteral("load"));
    QPluginLoader loader;
    LoadedPlugin plugin;
    QString error;
    if (!loadPlugin(&loader, file, &plugin, &error)) {
        printError(error);
        channel.finish(ExitUsage);
        return ExitOk;
    }
    const QString expected = parser.value(QStringLiteral("expect-type"));
    if (!expected.isEmpty() && plugin.typeKey != expected) {
        channel.send("stale", plugin.typeKey);
        channel.finish(ExitUsage);
        return ExitOk;
    }
    channel.beginUntimed(command);
    const int result = work(parser, plugin, &channel);
    flushOutput();
    channel.finish(result);
    return ExitOk;
}

void setProgressLine(qint64 line)
{
    if (g_progress)
        *g_progress = line;
}

bool mapProgress(const QCommandLineParser &parser)
{
    if (!parser.isSet(QStringLiteral("progress")))
        return false;
    void *page = ::mmap(nullptr,
                        sizeof(qint64),
                        PROT_READ | PROT_WRITE,
                        MAP_SHARED,
                        parser.value(QStringLiteral("progress")).toInt(),
                        0);
    if (page == MAP_FAILED)
        return false;
    g_progress = static_cast<volatile qint64 *>(page);
    return true;
}
