/*
 * Checks one block of a loaded plug-in: makes a new block, writes the requested parameters to it,
 * runs its own check and prints the outcome as JSON or text. configuredBlock() makes and writes
 * the block, finishAnswer() adds the check and the values read back, and both fill the same
 * BlockAnswer, which then gives the JSON and the exit code. Before the calls into plug-in code a
 * step is begun on the child's channel, so that a crash or a hang is put down to the right call.
 */
#include "blockanswer.h"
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

#include <QJsonArray>
#include <QJsonDocument>

// Expects a block whose parameters are already written. hasParameters is set last, once both calls
// into the block have returned.
void finishAnswer(CBlock *block, BlockAnswer *answer)
{
    ChildChannel::beginStep(QStringLiteral("checkParams"));
    answer->check = block->checkParams();
    ChildChannel::beginStep(QStringLiteral("a property read"));
    answer->parameters = ParameterWriter::values(block);
    answer->hasParameters = true;
}

QByteArray answerJson(const BlockAnswer &answer)
{
    QByteArray bytes;
    AnswerWriter().write(answer, &bytes);
    return bytes;
}

int answerExitCode(const BlockAnswer &answer)
{
    return answer.valid() ? ExitOk : ExitFindings;
}

namespace {
// Works from the parsed JSON answer instead of the BlockAnswer, so both formats report the same
// content.
void printTextReport(const QJsonObject &report)
{
    const QJsonObject parameters = report[QLatin1String("parameters")].toObject();
    for (auto it = parameters.begin(); it != parameters.end(); ++it)
        printLine(QStringLiteral("parameter %1 = %2").arg(it.key(), jsonText(it.value())));
    const auto errorList = report[QLatin1String("errors")].toArray();
    for (const QJsonValue &error : errorList) {
        const QJsonValue parameter = error[QLatin1String("parameter")];
        // A null parameter marks a message that belongs to no write: with the message "too hot"
        // the line is "message: too hot". Otherwise the line starts with the refused parameter and
        // value.
        const QString write = parameter.isNull()
                                      ? QStringLiteral("message")
                                      : QStringLiteral("refused %1 = %2")
                                                .arg(parameter.toString(),
                                                     jsonText(error[QLatin1String("value")]));
        printLine(write + QStringLiteral(": ") + error[QLatin1String("message")].toString());
    }
    const auto changeList = report[QLatin1String("changed")].toArray();
    for (const QJsonValue &change : changeList)
        printLine(QStringLiteral("changed %1 = %2: stored %3 without a message")
                          .arg(change[QLatin1String("parameter")].toString(),
                               jsonText(change[QLatin1String("value")]),
                               jsonText(change[QLatin1String("stored")])));
    const QString check = report[QLatin1String("check")].toString();
    // An empty check text means that the block found nothing wrong.
    printLine(check.isEmpty() ? QStringLiteral("check passed") : QStringLiteral("check: ") + check);
    printLine(report[QLatin1String("valid")].toBool() ? QStringLiteral("valid")
                                                      : QStringLiteral("invalid"));
}

int checkBlock(const LoadedPlugin &plugin, const QStringList &assignments, const QString &format)
{
    // Declared before the block, so it is destroyed after it: recordMessages() was given its
    // address.
    BlockAnswer answer;
    const bool json = format == QLatin1String("json");
    std::unique_ptr<CBlock> block = configuredBlock(plugin, assignments, &answer, json);
    if (!block)
        return ExitUsage;
    finishAnswer(block.get(), &answer);
    // The answer is what the block said before it goes.
    const QByteArray bytes = answerJson(answer);
    const int exitCode = answerExitCode(answer);
    ChildChannel::beginStep(QStringLiteral("the destructor"));
    // Destroyed here and not at the return, so that the destructor runs within its own step and
    // before the report is printed.
    block.reset();
    if (json)
        printBytes(bytes + '\n');
    else
        printTextReport(QJsonDocument::fromJson(bytes).object());
    return exitCode;
}
} // namespace

std::unique_ptr<CBlock> configuredBlock(const LoadedPlugin &plugin,
                                        const QStringList &assignments,
                                        BlockAnswer *answer,
                                        bool json)
{
    QVector<Assignment> parsed;
    QString error;
    // Parsed against the root instance's meta object, so a bad assignment is refused before a new
    // block is made.
    if (!ParameterWriter::parseAssignments(
                plugin.root->metaObject(), assignments, &parsed, &error)) {
        if (json) {
            QByteArray bytes;
            AnswerWriter().refuse(0, error, &bytes);
            printBytes(bytes + '\n');
        }
        printError(error);
        return nullptr;
    }
    ChildChannel::beginStep(QStringLiteral("newInstance"));
    std::unique_ptr<CBlock> block = makeBlock(plugin);
    if (!block)
        return nullptr;
    // writeParameters() gets the assignments only through the answer, so they must be in it first.
    answer->writes.append(parsed.constData(), parsed.size());
    // A block may override connectNotify(), which runs now.
    ChildChannel::beginStep(pluginCallName(ConnectCall));
    recordMessages(block.get(), answer);
    // Each write and read a step of its own, with its own deadline.
    writeParameters(block.get(), answer, [](PluginCall call) {
        ChildChannel::beginStep(pluginCallName(call));
    });
    return block;
}

int checkInChild(const ChildRequest &request, const LoadedPlugin &plugin, ChildChannel *channel)
{
    if (request.batch)
        return batchInChild(request, plugin, channel);
    return checkBlock(plugin, request.sets, request.format);
}
