#include "commands.h"

#include "check.h"
#include "commandline.h"
#include "conform.h"
#include "describe.h"
#include "edit.h"
#include "list.h"
#include "quoting.h"
#include "render.h"

#include <QCommandLineParser>
#include <QVector>

#include <climits>

namespace {
const QVector<Command> &commands()
{
    static const QStringList common{QStringLiteral("plugin"),
                                    QStringLiteral("type"),
                                    QStringLiteral("lang"),
                                    QStringLiteral("timeout")};
    static const QVector<Command> table{
            {QStringLiteral("list"),
             common + QStringList{QStringLiteral("verbose")},
             0,
             0,
             listCommand},
            {QStringLiteral("describe"),
             common + QStringList{QStringLiteral("format"), QStringLiteral("out")},
             0,
             0,
             describeCommand},
            {QStringLiteral("check"),
             common
                     + QStringList{QStringLiteral("format"),
                                   QStringLiteral("set"),
                                   QStringLiteral("batch"),
                                   QStringLiteral("max-line-bytes"),
                                   QStringLiteral("jobs")},
             0,
             0,
             checkCommand},
            {QStringLiteral("edit"),
             common + QStringList{QStringLiteral("set")},
             0,
             1,
             editCommand},
            {QStringLiteral("render"),
             common + QStringList{QStringLiteral("out")},
             0,
             0,
             renderCommand},
            {QStringLiteral("conform"),
             QStringList{QStringLiteral("plugin"),
                         QStringLiteral("verbose"),
                         QStringLiteral("timeout"),
                         QStringLiteral("strict")},
             0,
             INT_MAX,
             conformCommand},
    };
    return table;
}

} // namespace

const Command *findCommand(const QString &name)
{
    for (const Command &command : commands()) {
        if (command.name == name)
            return &command;
    }
    return nullptr;
}

bool checkUsage(const QCommandLineParser &parser, QString *error)
{
    const QString command = commandName(parser);
    const Command *found = findCommand(command);
    if (!found) {
        *error = QStringLiteral("unknown command %1; the commands are list, describe, check, edit, "
                                "render and conform")
                         .arg(quoted(command));
        return false;
    }
    const QList<QCommandLineOption> internal = internalOptions();
    for (const QCommandLineOption &option : internal) {
        if (parser.isSet(option.names().constFirst())) {
            *error = QStringLiteral("unknown option %1").arg(quoted(option.names().constFirst()));
            return false;
        }
    }
    const auto optionList = parser.optionNames();
    for (const QString &option : optionList) {
        const QString name = option.size() == 1 ? QString() : option;
        if (!name.isEmpty() && !found->options.contains(name)) {
            *error = QStringLiteral("--%1 does not apply to %2").arg(name, command);
            return false;
        }
    }
    const int arguments = qMax(0, parser.positionalArguments().size() - 1);
    if (arguments > found->maxArguments) {
        *error = QStringLiteral("%1 takes no argument %2")
                         .arg(command,
                              quoted(parser.positionalArguments().value(found->maxArguments + 1)));
        return false;
    }
    if (arguments < found->minArguments) {
        *error = QStringLiteral("%1 needs an argument").arg(command);
        return false;
    }
    if (command == QLatin1String("conform") && arguments > 0
        && parser.isSet(QStringLiteral("plugin"))) {
        *error = QStringLiteral("conform takes the files either as arguments or with --plugin");
        return false;
    }
    if (command == QLatin1String("describe") && parser.isSet(QStringLiteral("out"))
        && parser.value(QStringLiteral("format")) != QLatin1String("markdown")) {
        *error = QStringLiteral("describe --out DIR writes Markdown pages; add --format markdown");
        return false;
    }

    const QString format = parser.value(QStringLiteral("format"));
    const QStringList formats
            = command == QLatin1String("describe")
                      ? QStringList{QStringLiteral("text"),
                                    QStringLiteral("json"),
                                    QStringLiteral("markdown")}
                      : QStringList{QStringLiteral("text"), QStringLiteral("json")};
    if (!formats.contains(format)) {
        *error = QStringLiteral("--format %1: %2 writes %3")
                         .arg(quoted(format), command, formats.join(QStringLiteral(", ")));
        return false;
    }
    if (parser.isSet(QStringLiteral("batch"))
        && (parser.isSet(QStringLiteral("set")) || parser.isSet(QStringLiteral("format")))) {
        *error = QStringLiteral("--batch writes JSON Lines and takes its values from the file, "
                                "so it goes with neither --set nor --format");
        return false;
    }
    bool isNumber = false;
    const int timeout = parser.value(QStringLiteral("timeout")).toInt(&isNumber);
    if (!isNumber || timeout < 1 || timeout > 86400) {
        *error = QStringLiteral("--timeout %1: give a whole number of seconds from 1 to 86400")
                         .arg(quoted(parser.value(QStringLiteral("timeout"))));
        return false;
    }
    const qlonglong maxLineBytes
            = parser.value(QStringLiteral("max-line-bytes")).toLongLong(&isNumber);
    if (!isNumber || maxLineBytes < 1 || maxLineBytes > (qlonglong(1) << 30)) {
        *error = QStringLiteral("--max-line-bytes %1: give a whole number of bytes from 1 to %2")
                         .arg(quoted(parser.value(QStringLiteral("max-line-bytes"))))
                         .arg(qlonglong(1) << 30);
        return false;
    }
    for (const char *batchOnly : {"max-line-bytes", "jobs"}) {
        if (parser.isSet(QLatin1String(batchOnly)) && !parser.isSet(QStringLiteral("batch"))) {
            *error = QStringLiteral("--%1 goes with --batch").arg(QLatin1String(batchOnly));
            return false;
        }
    }
    const int jobs = parser.value(QStringLiteral("jobs")).toInt(&isNumber);
    if (!isNumber || jobs < 0 || jobs > 1024) {
        *error = QStringLiteral("--jobs %1: give a number of worker processes from 0 (one per "
                                "core) to 1024")
                         .arg(quoted(parser.value(QStringLiteral("jobs"))));
        return false;
    }
    if (command == QLatin1String("render") && parser.value(QStringLiteral("out")).isEmpty()) {
        *error = QStringLiteral("render needs --out DIR");
        return false;
    }
    return true;
}
