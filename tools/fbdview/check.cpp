/*
 * Writes parameter values into a new block, runs the block's own check and reports the outcome as
 * text, JSON or JSON Lines. checkBlock() and editBlock() get their block from configuredBlock()
 * and describe it through report(). checkBatch() instead reads lines through LineReader and has
 * checkLine() answer each on a block of its own. The "valid" field of the JSON decides the exit
 * code, ExitOk or ExitFindings; ExitUsage stands for bad arguments, unreadable input, output that
 * cannot be flushed or a block that cannot be made.
 */
#include "check.h"

#include "linereader.h"
#include "output.h"
#include "parameterwriter.h"
#include "pluginfinder.h"

#include <cblock.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

namespace {
QJsonObject report(CBlock *block, const ParameterWriter &writer)
{
    // The check runs before the writer is asked for values and errors, so both are taken after it.
    // An empty text means that the check passed, but a refused write still makes the report
    // invalid.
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
        // An explicit null marks a message that belongs to no write, printed as "message: text";
        // otherwise the line reads "refused gain = 7: text". An entry without the key would count
        // as refused, since a missing value is undefined, not null.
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
        // Stops at the first unknown name or unsuitable value. The assignments gathered so far
        // stay in the vector, so the caller must not use them after false.
        if (!ParameterWriter::find(metaObject, it.key(), &assignment.property, error)
            || !ParameterWriter::fromJson(
                    assignment.property, it.value(), &assignment.value, error))
            return false;
        assignments->append(assignment);
    }
    // QJsonObject iterates by key, so without the sort the spelling would set the order of the
    // writes. If width has property index 5 and height 6, the loop appends height, width and the
    // sort makes it width, height. Keys are unique here, so no two indices tie.
    std::sort(
            assignments->begin(), assignments->end(), [](const Assignment &a, const Assignment &b) {
                return a.property.propertyIndex() < b.property.propertyIndex();
            });
    return true;
}

// A refused line has "error" in place of the "errors" and "check" of a checked one, which lets a
// reader tell the two apart.
QJsonObject lineError(qint64 line, const QString &error)
{
    return QJsonObject{{QStringLiteral("line"), line},
                       {QStringLiteral("valid"), false},
                       {QStringLiteral("error"), error}};
}

QJsonObject checkLine(const BlockPlugin &plugin, qint64 line, const QByteArray &bytes)
{
    // Qt's reader keeps what a repeated key held until the document goes, and a line that
    // names a parameter twice has no one meaning anyway.
    const QString repeated = duplicateKey(bytes);
    if (!repeated.isEmpty())
        return lineError(
                line,
                QStringLiteral("the key %1 appears twice in one object").arg(quoted(repeated)));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        // The parser's offset counts from 0, so offset 0 is reported as character 1. It counts
        // within the trimmed bytes that checkBatch() passes, not from the start of the original
        // line.
        QString reason
                = QStringLiteral("not JSON: %1 at character %2")
                          .arg(parseError.errorString(), QString::number(parseError.offset + 1));
        if (parseError.error == QJsonParseError::IllegalNumber)
            reason += QStringLiteral(
                    " (a number must be one that a double holds: neither as large as "
                    "1e400 nor as close to zero as 1e-400)");
        return lineError(line, reason);
    }
    if (!document.isObject())
        return lineError(line, QStringLiteral("not a JSON object"));

    QVector<Assignment> assignments;
    QString error;
    if (!lineAssignments(plugin.root->metaObject(), document.object(), &assignments, &error))
        return lineError(line, error);

    // Made only once the whole line has converted, and anew for each line, so that no value
    // carries over from an earlier one.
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
// a usage error, which has been told already, also as JSON when json is set.
std::unique_ptr<CBlock> configuredBlock(const BlockPlugin &plugin,
                                        const QStringList &assignments,
                                        std::unique_ptr<ParameterWriter> *writer,
                                        bool json = false)
{
    QVector<Assignment> parsed;
    QString error;
    // All assignments are parsed against the class before a block exists, so one bad assignment
    // means that none is written.
    if (!ParameterWriter::parseAssignments(
                plugin.root->metaObject(), assignments, &parsed, &error)) {
        if (json)
            printJson({{QStringLiteral("valid"), false}, {QStringLiteral("error"), error}});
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
    // Any format other than "json" gets the text report.
    const bool json = format == QLatin1String("json");
    const std::unique_ptr<CBlock> block = configuredBlock(plugin, assignments, &writer, json);
    if (!block)
        return ExitUsage;
    const QJsonObject result = report(block.get(), *writer);
    if (json)
        printJson(result);
    else
        printTextReport(result);
    return exitCode(result);
}

// Reads until the end of the input or the first read error. A bad line is answered and the reading
// goes on, but a read error ends the run with ExitUsage, even after answers have been printed.
int checkBatch(const BlockPlugin &plugin, const QString &file, qint64 maxLineBytes)
{
    const bool standardInput = file == QLatin1String("-");
    const QString name
            = standardInput ? QStringLiteral("standard input") : QDir::toNativeSeparators(file);
    int fd = STDIN_FILENO;
    if (standardInput) {
        if (standardInputClosed()) {
            printError(QStringLiteral("cannot read standard input: it is closed"));
            return ExitUsage;
        }
        if (::isatty(fd))
            printError(QStringLiteral("reading JSON Lines from the terminal; end with Ctrl-D"));
    } else {
        // O_CLOEXEC keeps the descriptor from passing to a program that this process may start.
        fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            printError(QStringLiteral("cannot read %1: %2")
                               .arg(name, QString::fromLocal8Bit(std::strerror(errno))));
            return ExitUsage;
        }
    }
    // Closes the file on every return below; standard input was not opened here and stays open.
    const auto closeInput = qScopeGuard([&] {
        if (!standardInput)
            ::close(fd);
    });
    // A trial block, dropped at once: a class that cannot make one is reported before any input is
    // read, not again for each line.
    if (!PluginFinder::makeBlock(plugin))
        return ExitUsage;

    LineReader reader(fd, maxLineBytes);
    bool allValid = true;
    QByteArray bytes;
    for (qint64 line = 1;; ++line) {
        const LineReader::Result read = reader.next(&bytes);
        if (read == LineReader::End)
            break;
        if (read == LineReader::Error) {
            printError(QStringLiteral("cannot read %1: %2").arg(name, reader.errorString()));
            return ExitUsage;
        }
        QJsonObject result;
        if (read == LineReader::TooLong) {
            result = lineError(line,
                               QStringLiteral("the line is longer than %1 bytes (--max-line-bytes)")
                                       .arg(maxLineBytes));
        } else {
            // Trimming also removes the carriage return of a CRLF line end.
            const QByteArray content = bytes.trimmed();
            if (content.isEmpty())
                continue;
            result = checkLine(plugin, line, content);
        }
        // Refused lines count too, since lineError() sets "valid" to false.
        allValid = allValid && result[QLatin1String("valid")].toBool();
        printJson(result);
        // Each answer leaves at once, so a host can keep one fbdview open as its validator.
        if (!flushOutput())
            return ExitUsage;
    }
    // Input without any line to answer leaves allValid true and so gives ExitOk.
    return allValid ? ExitOk : ExitFindings;
}

int editBlock(const BlockPlugin &plugin, const QString &parameter, const QStringList &assignments)
{
    std::unique_ptr<ParameterWriter> writer;
    const std::unique_ptr<CBlock> block = configuredBlock(plugin, assignments, &writer);
    if (!block)
        return ExitUsage;
    // The assignments are already written when the edit starts. The report follows the call, so
    // checkParams() sees the block as it is when editParam() returns.
    block->editParam(parameter);
    const QJsonObject result = report(block.get(), *writer);
    printJson(result);
    return exitCode(result);
}
