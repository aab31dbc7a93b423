#include "check.h"

#include "output.h"
#include "parameterwriter.h"
#include "pluginfinder.h"

#include <cblock.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {
QJsonObject report(CBlock *block, const ParameterWriter &writer)
{
    const QString check = block->checkParams();
    return QJsonObject{{QStringLiteral("parameters"), writer.values()},
                       {QStringLiteral("errors"), writer.errors()},
                       {QStringLiteral("check"), check},
                       {QStringLiteral("valid"), !writer.refused() && check.isEmpty()}};
}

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

int exitCode(const QJsonObject &report)
{
    return report[QLatin1String("valid")].toBool() ? ExitOk : ExitFindings;
}

// The assignments of one batch line, in the order the class declares its parameters, since
// a JSON object keeps no order of its own.
bool lineAssignments(const QMetaObject *metaObject,
                     const QJsonObject &object,
                     QVector<Assignment> *assignments,
                     QString *error)
{
    for (auto it = object.begin(); it != object.end(); ++it) {
        Assignment assignment;
        if (!ParameterWriter::find(metaObject, it.key(), &assignment.property, error)
            || !ParameterWriter::fromJson(
                    assignment.property, it.value(), &assignment.value, error))
            return false;
        assignments->append(assignment);
    }
    std::sort(
            assignments->begin(), assignments->end(), [](const Assignment &a, const Assignment &b) {
                return a.property.propertyIndex() < b.property.propertyIndex();
            });
    return true;
}

QJsonObject lineError(int line, const QString &error)
{
    return QJsonObject{{QStringLiteral("line"), line},
                       {QStringLiteral("valid"), false},
                       {QStringLiteral("error"), error}};
}

QJsonObject checkLine(const BlockPlugin &plugin, int line, const QByteArray &bytes)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        return lineError(
                line,
                QStringLiteral("not JSON: %1 at character %2")
                        .arg(parseError.errorString(), QString::number(parseError.offset + 1)));
    }
    if (!document.isObject())
        return lineError(line, QStringLiteral("not a JSON object"));

    QVector<Assignment> assignments;
    QString error;
    if (!lineAssignments(plugin.root->metaObject(), document.object(), &assignments, &error))
        return lineError(line, error);

    const std::unique_ptr<CBlock> block = PluginFinder::newBlock(plugin);
    ParameterWriter writer(block.get());
    writer.writeAll(assignments);
    const QString check = block->checkParams();
    return QJsonObject{{QStringLiteral("line"), line},
                       {QStringLiteral("valid"), !writer.refused() && check.isEmpty()},
                       {QStringLiteral("errors"), writer.errors()},
                       {QStringLiteral("check"), check}};
}
// A new block with the --set values written into it, reported through writer; null after
// a usage error, which has been told already.
std::unique_ptr<CBlock> configuredBlock(const BlockPlugin &plugin,
                                        const QStringList &assignments,
                                        std::unique_ptr<ParameterWriter> *writer)
{
    QVector<Assignment> parsed;
    QString error;
    if (!ParameterWriter::parseAssignments(
                plugin.root->metaObject(), assignments, &parsed, &error)) {
        printError(error);
        return nullptr;
    }
    std::unique_ptr<CBlock> block = PluginFinder::makeBlock(plugin);
    if (!block)
        return nullptr;
    *writer = std::make_unique<ParameterWriter>(block.get());
    (*writer)->writeAll(parsed);
    return block;
}
} // namespace

int checkBlock(const BlockPlugin &plugin, const QStringList &assignments, const QString &format)
{
    std::unique_ptr<ParameterWriter> writer;
    const std::unique_ptr<CBlock> block = configuredBlock(plugin, assignments, &writer);
    if (!block)
        return ExitUsage;
    const QJsonObject result = report(block.get(), *writer);
    if (format == QLatin1String("json"))
        printJson(result);
    else
        printTextReport(result);
    return exitCode(result);
}

int checkBatch(const BlockPlugin &plugin, const QString &file)
{
    QFile input;
    const QString name = file == QLatin1String("-") ? QStringLiteral("standard input")
                                                    : QDir::toNativeSeparators(file);
    const bool opened = file == QLatin1String("-")
                                ? input.open(stdin, QIODevice::ReadOnly)
                                : (input.setFileName(file), input.open(QIODevice::ReadOnly));
    if (!opened) {
        printError(QStringLiteral("cannot read %1: %2").arg(name, input.errorString()));
        return ExitUsage;
    }
    if (!PluginFinder::makeBlock(plugin))
        return ExitUsage;

    bool allValid = true;
    for (int line = 1;; ++line) {
        const QByteArray bytes = input.readLine();
        if (bytes.isEmpty())
            break;
        const QByteArray content = bytes.trimmed();
        if (content.isEmpty())
            continue;
        const QJsonObject result = checkLine(plugin, line, content);
        allValid = allValid && result[QLatin1String("valid")].toBool();
        printJson(result);
        // Each answer leaves at once, so a host can keep one fbdview open as its validator.
        flushOutput();
    }
    if (input.error() != QFileDevice::NoError) {
        printError(QStringLiteral("cannot read %1: %2").arg(name, input.errorString()));
        return ExitUsage;
    }
    return allValid ? ExitOk : ExitFindings;
}

int editBlock(const BlockPlugin &plugin, const QString &parameter, const QStringList &assignments)
{
    std::unique_ptr<ParameterWriter> writer;
    const std::unique_ptr<CBlock> block = configuredBlock(plugin, assignments, &writer);
    if (!block)
        return ExitUsage;
    block->editParam(parameter);
    const QJsonObject result = report(block.get(), *writer);
    printJson(result);
    return exitCode(result);
}
