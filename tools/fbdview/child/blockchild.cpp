#include "blockloader.h"
#include "catalogues.h"
#include "childchannel.h"
#include "childcommands.h"
#include "commandline.h"
#include "exitcode.h"
#include "output.h"
#include "watchmarks.h"

#include <QCommandLineParser>
#include <QPluginLoader>

int runInChild(const QCommandLineParser &parser, const QString &command, ChildWork work)
{
    ChildChannel channel;
    mapProgress(parser);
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
    // Every call into the plug-in has the deadline from here on: a command names the calls
    // it makes, and marks as untimed only what waits for its input or its user.
    channel.begin(command);
    const int result = work(parser, plugin, &channel);
    flushOutput();
    channel.finish(result);
    return ExitOk;
}

bool mapProgress(const QCommandLineParser &parser)
{
    return parser.isSet(QStringLiteral("progress"))
           && mapChildWatch(parser.value(QStringLiteral("progress")).toInt());
}
