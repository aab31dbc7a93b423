/*
 * Turns a parsed command line into the options of one command, and those options into the request
 * that a child process is given. The readOptions overloads fill the shared block options first,
 * then check what is particular to their command, and stop at the first fault with its reason in
 * error. They write fields as they go, so after false the options may be half filled and are not
 * to be used. The request() methods start from BlockOptions::request() and add their command's own
 * fields.
 */
#include "options.h"

#include "quoting.h"

#include <QCommandLineParser>
#include <QDir>

namespace {
// The arguments after the command's name.
QStringList commandArguments(const QCommandLineParser &parser)
{
    // The first positional argument is the command's name. mid(1) of an empty list is an empty
    // list, so this holds without any arguments too.
    return parser.positionalArguments().mid(1);
}

bool readTimeout(const QCommandLineParser &parser, int *seconds, QString *error)
{
    const QString value = parser.value(QStringLiteral("timeout"));
    bool isNumber = false;
    *seconds = value.toInt(&isNumber);
    // toInt() gives 0 for text that is not a whole number, such as 10s or 1.5. The value is stored
    // before it is checked, so 86401 is left in seconds although the read fails.
    if (isNumber && *seconds >= 1 && *seconds <= 86400)
        return true;
    *error = QStringLiteral("--timeout %1: give a whole number of seconds from 1 to 86400")
                     .arg(quoted(value));
    return false;
}

bool readBlockOptions(const QCommandLineParser &parser, BlockOptions *options, QString *error)
{
    options->plugin = parser.value(QStringLiteral("plugin"));
    options->type = parser.value(QStringLiteral("type"));
    options->language = parser.value(QStringLiteral("lang"));
    options->verbose = parser.isSet(QStringLiteral("verbose"));
    return readTimeout(parser, &options->timeoutSeconds, error);
}

bool readFormat(const QCommandLineParser &parser,
                const QString &command,
                const QStringList &formats,
                QString *format,
                QString *error)
{
    *format = parser.value(QStringLiteral("format"));
    // The comparison is exact, case included: JSON is refused where json is allowed.
    if (formats.contains(*format))
        return true;
    *error = QStringLiteral("--format %1: %2 writes %3")
                     .arg(quoted(*format), command, formats.join(QStringLiteral(", ")));
    return false;
}

bool readBatchOptions(const QCommandLineParser &parser, CheckOptions *options, QString *error)
{
    const bool batch = parser.isSet(QStringLiteral("batch"));
    // isSet() is true for options given on the command line, not for default values, so a default
    // format does not clash with --batch.
    if (batch && (parser.isSet(QStringLiteral("set")) || parser.isSet(QStringLiteral("format")))) {
        *error = QStringLiteral("--batch writes JSON Lines and takes its values from the file, "
                                "so it goes with neither --set nor --format");
        return false;
    }
    const QString maxLineBytes = parser.value(QStringLiteral("max-line-bytes"));
    bool isNumber = false;
    options->maxLineBytes = maxLineBytes.toLongLong(&isNumber);
    // The limit is 2 to the power 30, 1073741824 bytes, and is itself allowed.
    if (!isNumber || options->maxLineBytes < 1 || options->maxLineBytes > (qint64(1) << 30)) {
        *error = QStringLiteral("--max-line-bytes %1: give a whole number of bytes from 1 to %2")
                         .arg(quoted(maxLineBytes))
                         .arg(qint64(1) << 30);
        return false;
    }
    // Without --batch these two are refused even with a good value. A bad --max-line-bytes has
    // failed above by then, with the message about its range.
    for (const char *batchOnly : {"max-line-bytes", "jobs"}) {
        if (parser.isSet(QLatin1String(batchOnly)) && !batch) {
            *error = QStringLiteral("--%1 goes with --batch").arg(QLatin1String(batchOnly));
            return false;
        }
    }
    const QString jobs = parser.value(QStringLiteral("jobs"));
    options->jobs = jobs.toInt(&isNumber);
    // 0 is let through and stored as 0; turning it into one process per core is left to the code
    // that uses jobs.
    if (!isNumber || options->jobs < 0 || options->jobs > 1024) {
        *error = QStringLiteral("--jobs %1: give a number of worker processes from 0 (one per "
                                "core) to 1024")
                         .arg(quoted(jobs));
        return false;
    }
    options->batch = batch;
    options->input = parser.value(QStringLiteral("batch"));
    return true;
}
} // namespace

ChildRequest BlockOptions::request(const QString &command) const
{
    // The plug-in, the type and the timeout are not part of what is copied here.
    ChildRequest request;
    request.command = command;
    request.language = language;
    request.markdown = markdown;
    return request;
}

ChildRequest DescribeOptions::request() const
{
    ChildRequest request = blocks.request(QStringLiteral("describe"));
    request.format = format;
    return request;
}

ChildRequest CheckOptions::request() const
{
    ChildRequest request = blocks.request(QStringLiteral("check"));
    request.format = format;
    request.sets = sets;
    request.batch = batch;
    // Without --batch the request keeps its own default limit.
    if (batch)
        request.maxLineBytes = maxLineBytes;
    return request;
}

QString CheckOptions::inputName() const
{
    return input == QLatin1String("-") ? QStringLiteral("standard input")
                                       : QDir::toNativeSeparators(input);
}

ChildRequest EditOptions::request() const
{
    ChildRequest request = blocks.request(QStringLiteral("edit"));
    request.sets = sets;
    request.parameter = parameter;
    return request;
}

ChildRequest RenderOptions::request() const
{
    // The output folder is not put into the request.
    return blocks.request(QStringLiteral("render"));
}

bool readOptions(const QCommandLineParser &parser, ListOptions *options, QString *error)
{
    return readBlockOptions(parser, &options->blocks, error);
}

bool readOptions(const QCommandLineParser &parser, DescribeOptions *options, QString *error)
{
    if (!readBlockOptions(parser, &options->blocks, error)
        || !readFormat(parser,
                       QStringLiteral("describe"),
                       {QStringLiteral("text"), QStringLiteral("json"), QStringLiteral("markdown")},
                       &options->format,
                       error))
        return false;
    options->pages = parser.isSet(QStringLiteral("out"));
    options->out = parser.value(QStringLiteral("out"));
    // Derived from the format, so it must come after readFormat(). BlockOptions::request() then
    // passes it on to the child.
    options->blocks.markdown = options->format == QLatin1String("markdown");
    // For example, describe --out pages --format json stops here.
    if (options->pages && !options->blocks.markdown) {
        *error = QStringLiteral("describe --out DIR writes Markdown pages; add --format markdown");
        return false;
    }
    return true;
}

bool readOptions(const QCommandLineParser &parser, CheckOptions *options, QString *error)
{
    // values() returns every --set in the order given, where value() would return the last one
    // alone.
    options->sets = parser.values(QStringLiteral("set"));
    // The && chain ends at the first read that fails, so a later one cannot overwrite its reason
    // in error.
    return readBlockOptions(parser, &options->blocks, error)
           && readFormat(parser,
                         QStringLiteral("check"),
                         {QStringLiteral("text"), QStringLiteral("json")},
                         &options->format,
                         error)
           && readBatchOptions(parser, options, error);
}

bool readOptions(const QCommandLineParser &parser, EditOptions *options, QString *error)
{
    options->sets = parser.values(QStringLiteral("set"));
    // value(0) gives an empty string when no argument follows the command, which stands for the
    // block's own editor.
    options->parameter = commandArguments(parser).value(0);
    return readBlockOptions(parser, &options->blocks, error);
}

bool readOptions(const QCommandLineParser &parser, RenderOptions *options, QString *error)
{
    options->out = parser.value(QStringLiteral("out"));
    if (!readBlockOptions(parser, &options->blocks, error))
        return false;
    // This catches both a missing --out and one given an empty value.
    if (options->out.isEmpty()) {
        *error = QStringLiteral("render needs --out DIR");
        return false;
    }
    return true;
}

bool readOptions(const QCommandLineParser &parser, ConformOptions *options, QString *error)
{
    options->files = commandArguments(parser);
    // Files as arguments and --plugin exclude each other, and --plugin gives a list of one file.
    // With neither, files stays empty, which asks for a search.
    if (parser.isSet(QStringLiteral("plugin"))) {
        if (!options->files.isEmpty()) {
            *error = QStringLiteral("conform takes the files either as arguments or with --plugin");
            return false;
        }
        options->files = QStringList{parser.value(QStringLiteral("plugin"))};
    }
    options->verbose = parser.isSet(QStringLiteral("verbose"));
    options->strict = parser.isSet(QStringLiteral("strict"));
    // These options hold no BlockOptions, so the timeout is read directly, within the same range
    // as for the other commands.
    return readTimeout(parser, &options->timeoutSeconds, error);
}
