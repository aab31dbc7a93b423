#include "blockloader.h"
#include "catalogues.h"
#include "childchannel.h"
#include "childcommands.h"
#include "childrequest.h"
#include "exitcode.h"
#include "output.h"
#include "watchmarks.h"

#include <QPluginLoader>

int runInChild(const ChildRequest &request, ChildWork work)
{
    ChildChannel channel;
    if (request.progress >= 0)
        mapChildWatch(request.progress);
    const QString &file = request.plugin;
    Catalogues catalogues;
    QString ignored;
    catalogues.install(request.language, {file}, &ignored, nullptr, request.markdown);

    channel.begin(QStringLiteral("load"));
    QPluginLoader loader;
    LoadedPlugin plugin;
    QString error;
    if (!loadPlugin(&loader, file, &plugin, &error)) {
        printError(error);
        channel.finish(ExitUsage);
        return ExitOk;
    }
    const QString &expected = request.expectedType;
    if (!expected.isEmpty() && plugin.typeKey != expected) {
        channel.send("stale", plugin.typeKey);
        channel.finish(ExitUsage);
        return ExitOk;
    }
    // From here on every call into the plug-in has the deadline. A command names the calls it
    // makes, and only waiting for its input or its user is untimed.
    channel.begin(request.command);
    const int result = work(request, plugin, &channel);
    flushOutput();
    channel.finish(result);
    return ExitOk;
}
