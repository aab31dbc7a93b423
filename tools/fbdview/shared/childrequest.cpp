/*
 * Turns a request into a child's command-line arguments and reads it back on the other side. Both
 * directions share the option names below, so a field added to one must be added to the other.
 * Fields at their defaults are mostly left out when writing, and the reader restores the same
 * defaults for options it does not find. Reading checks the form of the arguments, not whether the
 * command is a known one.
 */
#include "childrequest.h"

#include <QCommandLineParser>

namespace {
const QString kPlugin = QStringLiteral("plugin");
const QString kExpectedType = QStringLiteral("expect-type");
const QString kLanguage = QStringLiteral("lang");
const QString kMarkdown = QStringLiteral("markdown");
const QString kFormat = QStringLiteral("format");
const QString kSet = QStringLiteral("set");
const QString kParameter = QStringLiteral("parameter");
const QString kBatch = QStringLiteral("batch");
const QString kAnswerEachLine = QStringLiteral("answer-each-line");
const QString kMaxLineBytes = QStringLiteral("max-line-bytes");
const QString kLines = QStringLiteral("lines");
const QString kProgress = QStringLiteral("progress");

// A descriptor's number; false for anything that is not one.
bool readDescriptor(const QCommandLineParser &parser, const QString &name, int *fd)
{
    // An absent option is no error: fd keeps the value it had, which is -1 in a fresh request.
    if (!parser.isSet(name))
        return true;
    bool isNumber = false;
    *fd = parser.value(name).toInt(&isNumber);
    // Checks only the number; whether the descriptor is open is not tested here.
    return isNumber && *fd >= 0;
}
} // namespace

QStringList ChildRequest::toArguments() const
{
    // The command first, the options after it, so that no value is taken for the command.
    QStringList arguments{command};
    // --name=value: a value that begins with a dash is never taken for an option.
    const auto add = [&arguments](const QString &name, const QString &value) {
        // For example, the assignment -x=1 becomes --set=-x=1, which the parser splits at the
        // first equals sign.
        arguments << QStringLiteral("--") + name + QLatin1Char('=') + value;
    };
    add(kPlugin, plugin);
    if (!expectedType.isEmpty())
        add(kExpectedType, expectedType);
    add(kLanguage, language);
    if (markdown)
        arguments << QStringLiteral("--") + kMarkdown;
    if (!format.isEmpty())
        add(kFormat, format);
    // One option for each assignment; the parser returns repeated values in the order given, so
    // the order of the assignments survives.
    for (const QString &assignment : sets)
        add(kSet, assignment);
    if (!parameter.isEmpty())
        add(kParameter, parameter);
    // The line limit is written even when it is 0, because the reader refuses a batch request
    // without it. answerEachLine has no meaning outside a batch and is dropped there.
    if (batch) {
        arguments << QStringLiteral("--") + kBatch;
        add(kMaxLineBytes, QString::number(maxLineBytes));
        if (answerEachLine)
            arguments << QStringLiteral("--") + kAnswerEachLine;
    }
    // Descriptor 0 is valid, so only negative numbers count as none.
    if (lines >= 0)
        add(kLines, QString::number(lines));
    if (progress >= 0)
        add(kProgress, QString::number(progress));
    return arguments;
}

bool ChildRequest::fromArguments(const QStringList &arguments,
                                 ChildRequest *request,
                                 QString *error)
{
    QCommandLineParser parser;
    for (const QString &name : {kPlugin,
                                kExpectedType,
                                kLanguage,
                                kFormat,
                                kSet,
                                kParameter,
                                kMaxLineBytes,
                                kLines,
                                kProgress})
        parser.addOption({name, QString(), QStringLiteral("VALUE")});
    // Options declared without a value name are plain flags: only their presence is read.
    parser.addOption({kMarkdown, QString()});
    parser.addOption({kBatch, QString()});
    parser.addOption({kAnswerEachLine, QString()});
    // QCommandLineParser takes the first argument for the program's name.
    if (!parser.parse(QStringList{QString()} + arguments)) {
        *error = parser.errorText();
        return false;
    }
    const QStringList positional = parser.positionalArguments();
    // Filled in apart from the caller's request, which changes only once every check has passed.
    ChildRequest read;
    // value(0) gives an empty string when there is no positional argument; the count is checked
    // further down.
    read.command = positional.value(0);
    read.plugin = parser.value(kPlugin);
    read.expectedType = parser.value(kExpectedType);
    read.language = parser.value(kLanguage);
    read.markdown = parser.isSet(kMarkdown);
    read.format = parser.value(kFormat);
    read.sets = parser.values(kSet);
    read.parameter = parser.value(kParameter);
    read.batch = parser.isSet(kBatch);
    read.answerEachLine = read.batch && parser.isSet(kAnswerEachLine);
    // Starts true without a batch, so that a missing limit passes. In a batch the conversion
    // decides: an absent option reads as empty text, which is not a number, and the request is
    // refused.
    bool isNumber = !read.batch;
    if (read.batch)
        read.maxLineBytes = parser.value(kMaxLineBytes).toLongLong(&isNumber);
    // Exactly one positional argument is accepted, the command. The two descriptors are read
    // within this condition, so they are filled in only if the tests before them pass.
    if (positional.size() != 1 || read.plugin.isEmpty() || !isNumber || read.maxLineBytes < 0
        || !readDescriptor(parser, kLines, &read.lines)
        || !readDescriptor(parser, kProgress, &read.progress)) {
        *error = QStringLiteral("not a request of fbdview's: ") + arguments.join(QLatin1Char(' '));
        return false;
    }
    *request = read;
    return true;
}
