#include "blockloader.h"
#include "blockreport.h"
#include "childchannel.h"
#include "childcommands.h"
#include "exitcode.h"
#include "output.h"
#include "parameterwriter.h"
#include "quoting.h"
#include "systemio.h"

#include <cblock.h>

#include <QCommandLineParser>
#include <QJsonArray>
#include <QJsonDocument>

QJsonObject blockReport(CBlock *block, const ParameterWriter &writer)
{
    ChildChannel::beginStep(QStringLiteral("checkParams"));
    const QString check = block->checkParams();
    ChildChannel::beginStep(QStringLiteral("a property read"));
    return QJsonObject{{QStringLiteral("parameters"), writer.values()},
                       {QStringLiteral("errors"), writer.errors()},
                       {QStringLiteral("check"), check},
                       {QStringLiteral("valid"), !writer.refused() && check.isEmpty()}};
}

namespace {
void printTextReport(const QJsonObject &report)
{
    const QJsonObject parameters = report[QLatin1String("parameters")].toObject();
    for (auto it = parameters.begin(); it != parameters.end(); ++it)
        printLine(QStringLiteral("parameter %1 = %2").arg(it.key(), jsonText(it.value())));
    const auto errorList = report[QLatin1String("errors")].toArray();
    for (const QJsonValue &error : errorList) {
        const QJsonValue parameter = error[QLatin1String("parameter")];
        const QString write = parameter.isNull()
                                      ? QStringLiteral("message")
                                      : QStringLiteral("refused %1 = %2")
                                                .arg(parameter.toString(),
                                                     jsonText(error[QLatin1String("value")]));
        printLine(write + QStringLiteral(": ") + error[QLatin1String("message")].toString());
    }
    const QString check = report[QLatin1String("check")].toString();
    printLine(check.isEmpty() ? QStringLiteral("check passed") : QStringLiteral("check: ") + check);
    printLine(report[QLatin1String("valid")].toBool() ? QStringLiteral("valid")
                                                      : QStringLiteral("invalid"));
}

int checkBlock(const LoadedPlugin &plugin, const QStringList &assignments, const QString &format)
{
    std::unique_ptr<ParameterWriter> writer;
    const bool json = format == QLatin1String("json");
    std::unique_ptr<CBlock> block = configuredBlock(plugin, assignments, &writer, json);
    if (!block)
        return ExitUsage;
    const QJsonObject result = blockReport(block.get(), *writer);
    ChildChannel::beginStep(QStringLiteral("the destructor"));
    block.reset();
    if (json)
        printJson(result);
    else
        printTextReport(result);
    return reportExitCode(result);
}
} // namespace

int reportExitCode(const QJsonObject &report)
{
    return report[QLatin1String("valid")].toBool() ? ExitOk : ExitFindings;
}

std::unique_ptr<CBlock> configuredBlock(const LoadedPlugin &plugin,
                                        const QStringList &assignments,
                                        std::unique_ptr<ParameterWriter> *writer,
                                        bool json)
{
    QVector<Assignment> parsed;
    QString error;
    if (!ParameterWriter::parseAssignments(
                plugin.root->metaObject(), assignments, &parsed, &error)) {
        if (json)
            printJson({{QStringLiteral("valid"), false}, {QStringLiteral("error"), error}});
        printError(error);
        return nullptr;
    }
    ChildChannel::beginStep(QStringLiteral("newInstance"));
    std::unique_ptr<CBlock> block = makeBlock(plugin);
    if (!block)
        return nullptr;
    ChildChannel::beginStep(QStringLiteral("a property write"));
    *writer = std::make_unique<ParameterWriter>(block.get());
    (*writer)->writeAll(parsed);
    return block;
}

int checkInChild(const QCommandLineParser &parser,
                 const LoadedPlugin &plugin,
                 ChildChannel *channel)
{
    if (parser.isSet(QStringLiteral("batch")))
        return batchInChild(parser, plugin, channel);
    return checkBlock(
            plugin, parser.values(QStringLiteral("set")), parser.value(QStringLiteral("format")));
}
