/*
 * Ties Qt's command line parser to a table of fbdview's commands. setUpParser registers the
 * options of all commands together, so the parser itself accepts, say, --jobs with render;
 * checkUsage then holds the parsed line against the table entry of the chosen command and against
 * rules that span several options. commandName and findCommand lead it to that entry, with
 * describe standing in when no command is written. The parser has to be set up and have parsed its
 * arguments before commandName or checkUsage is called.
 */
#include "commands.h"

#include "check.h"
#include "conform.h"
#include "describe.h"
#include "edit.h"
#include "list.h"
#include "output.h"
#include "render.h"

#include <QCommandLineParser>
#include <QVector>

#include <climits>

namespace {
// A raw string keeps its line breaks and indents, so the columns lined up here are the ones the
// help shows.
const char kDescription[] = R"(Loads FBD block plug-ins as a host does.

Commands:
  list              one line per block plug-in found: file, class, type key, name;
                    with --verbose, also why each other file was skipped
  describe          what a new block declares (the default command); with
                    --format markdown --out DIR, a reference page per block found
                    and an index.md
  check             applies --set values to a new block and prints its messages and
                    its check; with --batch FILE, checks each JSON Lines object
  edit [PARAM]      opens the block's editor and prints the parameters when it closes
  render --out DIR  writes pictures of the icon and of each editor into DIR
  conform [FILE...] checks plug-in files against the host contract; without files,
                    every block plug-in found

Without --plugin, block plug-ins are looked for in FBD_PLUGIN_PATH (colon-separated),
else in the plug-in folder beside fbdview (../lib/fbd/plugins). The catalogue of a block,
<name>_<language>.qm for lib<name>.so, is looked for in the catalogue folder that goes
with the plug-in's folder (../../../share/fbd/translations), then in the folders of
FBD_TRANSLATION_PATH.
Every call into a plug-in runs in a child process of fbdview, with --plugin too; fbdview
itself prints, writes the files and sets the exit status. A crash, an exit or a hang past
--timeout is a FAIL of that conform check, skips the plug-in in a search, and is exit
status 2 for the other commands.

Exit status: 0 when all is well; 1 for refused values, failed checks, FAIL findings (and
warn findings with --strict), or a block plug-in that list could not use; 2 for usage, loading and output errors, and when no
usable block is left for what was asked.)";

// A new command needs more than an entry here: the names are also written out in kDescription, in
// the positional argument's text in setUpParser, and in checkUsage's message for an unknown
// command.
const QVector<Command> &commands()
{
    // Every command but conform starts from these. conform lists its own because it takes neither
    // --type nor --lang, and checkUsage refuses what an entry leaves out.
    static const QStringList common{QStringLiteral("plugin"),
                                    QStringLiteral("type"),
                                    QStringLiteral("lang"),
                                    QStringLiteral("timeout")};
    // Static, so that the pointers findCommand gives out stay good after it returns. Options are
    // listed by their long names without dashes, which is how checkUsage compares them. The two
    // numbers are the fewest and the most arguments after the command's name: edit takes 0 or 1,
    // conform as many as INT_MAX.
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

// What fbdview tells its children, and nobody else may: which lines a worker checks, which
// block the chosen file was found to hold, and the page a worker keeps its line in.
QList<QCommandLineOption> internalOptions()
{
    // setUpParser hides each option in this list from the help, and checkUsage refuses it by its
    // first name, so an option added here gets both treatments without further change.
    return {{QStringLiteral("range"),
             QStringLiteral("For a worker: the bytes and first line number."),
             QStringLiteral("START:END:FIRSTLINE")},
            {QStringLiteral("expect-type"),
             QStringLiteral("For a child: the type key the probe found."),
             QStringLiteral("KEY")},
            {QStringLiteral("progress"),
             QStringLiteral("For a worker: the descriptor of its progress page."),
             QStringLiteral("FD")}};
}
} // namespace

// Compares whole names, case included, so "List" and "desc" both find nothing. checkUsage turns
// the null into its message about an unknown command.
const Command *findCommand(const QString &name)
{
    for (const Command &command : commands()) {
        if (command.name == name)
            return &command;
    }
    return nullptr;
}

// The first word that is not an option counts as the command, whatever it says: "fbdview --lang
// en" gives describe, but "fbdview block.so" gives block.so, which checkUsage then refuses.
QString commandName(const QCommandLineParser &parser)
{
    return parser.positionalArguments().value(0, QStringLiteral("describe"));
}

// The defaults given here are what value() returns for an option left out, so later code can read
// --timeout or --jobs without asking whether it was written. Only isSet() tells a typed value from
// a default.
void setUpParser(QCommandLineParser *parser)
{
    parser->setApplicationDescription(QString::fromUtf8(kDescription));
    // Qt's own help option would also offer Qt's options, which fbdview does not pass on.
    parser->addOptions({
            {{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Displays this help.")},
            {QStringLiteral("version"), QStringLiteral("Displays the version.")},
            {QStringLiteral("plugin"),
             QStringLiteral("The block plug-in file to load."),
             QStringLiteral("FILE")},
            {QStringLiteral("type"),
             QStringLiteral("The type key of the block, when several are found."),
             QStringLiteral("KEY")},
            {QStringLiteral("lang"),
             QStringLiteral("The language of the texts: zh (the source texts, default) or en."),
             QStringLiteral("LANG"),
             QStringLiteral("zh")},
            {QStringLiteral("format"),
             QStringLiteral("Output of describe (text, json, markdown) or check (text, json)."),
             QStringLiteral("FORMAT"),
             QStringLiteral("text")},
            {QStringLiteral("set"),
             QStringLiteral("Writes VALUE to the parameter NAME; may be repeated."),
             QStringLiteral("NAME=VALUE")},
            {QStringLiteral("batch"),
             QStringLiteral("For check: JSON Lines of parameter sets, - for standard input."),
             QStringLiteral("FILE")},
            {QStringLiteral("out"),
             QStringLiteral("For render and describe: the folder to write into."),
             QStringLiteral("DIR")},
            {QStringLiteral("max-line-bytes"),
             QStringLiteral("For check --batch: the longest line read; longer ones are refused."),
             QStringLiteral("BYTES"),
             QStringLiteral("1048576")},
            {QStringLiteral("jobs"),
             QStringLiteral("For check --batch: worker processes to split the lines across; "
                            "0 for one per core. The answers come in input order, the same as "
                            "with one job."),
             QStringLiteral("N"),
             QStringLiteral("1")},
            {QStringLiteral("timeout"),
             QStringLiteral("How long one call into a plug-in may take before it counts as a "
                            "hang, in conform and when looking for plug-ins."),
             QStringLiteral("SECONDS"),
             QStringLiteral("10")},
            {QStringLiteral("verbose"),
             QStringLiteral("For list and conform: tell why each other file was skipped.")},
            {QStringLiteral("strict"),
             QStringLiteral("For conform: a warn fails the file as a FAIL does.")},
    });
    const QList<QCommandLineOption> internal = internalOptions();
    // Each option is copied because setFlags() changes it and the list is const. The parser has to
    // know these options although the help hides them: parsing fails on an unregistered one.
    for (QCommandLineOption option : internal) {
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser->addOption(option);
    }
    parser->addPositionalArgument(QStringLiteral("command"),
                                  QStringLiteral("list, describe, check, edit, render or conform."),
                                  QStringLiteral("[command]"));
}

// Stops at the first rule broken and writes *error just then; when the result is true, *error is
// left as it was. The command is looked up first, because its entry decides which options and how
// many arguments are allowed.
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
    // These options parse without complaint, since setUpParser registered them, so they have to be
    // refused here, with the message for an option that does not exist. A command line that
    // carries one on purpose must not go through this function.
    const QList<QCommandLineOption> internal = internalOptions();
    for (const QCommandLineOption &option : internal) {
        if (parser.isSet(option.names().constFirst())) {
            *error = QStringLiteral("unknown option %1").arg(quoted(option.names().constFirst()));
            return false;
        }
    }
    const auto optionList = parser.optionNames();
    for (const QString &option : optionList) {
        // The one single-letter name registered is -h; it becomes an empty name and is passed
        // over. The long --help and --version are in no command's list, so they are refused here
        // unless they were dealt with before.
        const QString name = option.size() == 1 ? QString() : option;
        if (!name.isEmpty() && !found->options.contains(name)) {
            *error = QStringLiteral("--%1 does not apply to %2").arg(name, command);
            return false;
        }
    }
    // The first positional word is the command, so "conform a.so b.so" has three words and two
    // arguments. With no words, the size less one is -1, which qMax() lifts to 0.
    const int arguments = qMax(0, parser.positionalArguments().size() - 1);
    // With the command at index 0, index maxArguments + 1 is the first word too many: for "edit A
    // B" the limit is 1, and index 2 names B in the message.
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
    // Given both, conformCommand would check the arguments and pass over --plugin without a word.
    if (command == QLatin1String("conform") && arguments > 0
        && parser.isSet(QStringLiteral("plugin"))) {
        *error = QStringLiteral("conform takes the files either as arguments or with --plugin");
        return false;
    }
    // Markdown without --out is allowed and prints one block's page. The default format, text, is
    // refused with --out rather than switched.
    if (command == QLatin1String("describe") && parser.isSet(QStringLiteral("out"))
        && parser.value(QStringLiteral("format")) != QLatin1String("markdown")) {
        *error = QStringLiteral("describe --out DIR writes Markdown pages; add --format markdown");
        return false;
    }

    // For a command without --format, a typed value was refused above, so what arrives here is the
    // default, text, which passes. "check --format markdown" fails, as markdown is on describe's
    // list alone.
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
    // The default gives --format a value on every command line, so testing the value instead of
    // isSet() would refuse --batch each time.
    if (parser.isSet(QStringLiteral("batch"))
        && (parser.isSet(QStringLiteral("set")) || parser.isSet(QStringLiteral("format")))) {
        *error = QStringLiteral("--batch writes JSON Lines and takes its values from the file, "
                                "so it goes with neither --set nor --format");
        return false;
    }
    // Each conversion below sets this anew. It turns false for text such as "10s" or "2.5", and
    // for a number too large for the type.
    bool isNumber = false;
    const int timeout = parser.value(QStringLiteral("timeout")).toInt(&isNumber);
    if (!isNumber || timeout < 1 || timeout > 86400) {
        *error = QStringLiteral("--timeout %1: give a whole number of seconds from 1 to 86400")
                         .arg(quoted(parser.value(QStringLiteral("timeout"))));
        return false;
    }
    // The upper bound, 1 << 30, is 1073741824 bytes, or 1 GiB; the default of 1048576 is 1 MiB.
    const qlonglong maxLineBytes
            = parser.value(QStringLiteral("max-line-bytes")).toLongLong(&isNumber);
    if (!isNumber || maxLineBytes < 1 || maxLineBytes > (qlonglong(1) << 30)) {
        *error = QStringLiteral("--max-line-bytes %1: give a whole number of bytes from 1 to %2")
                         .arg(quoted(parser.value(QStringLiteral("max-line-bytes"))))
                         .arg(qlonglong(1) << 30);
        return false;
    }
    // isSet() is needed because both options have defaults. "check --jobs 1" without --batch is
    // refused, although 1 is the default.
    for (const char *batchOnly : {"max-line-bytes", "jobs"}) {
        if (parser.isSet(QLatin1String(batchOnly)) && !parser.isSet(QStringLiteral("batch"))) {
            *error = QStringLiteral("--%1 goes with --batch").arg(QLatin1String(batchOnly));
            return false;
        }
    }
    const int jobs = parser.value(QStringLiteral("jobs")).toInt(&isNumber);
    // 0 passes as the request for one worker per core, so code that reads --jobs has to turn it
    // into a real count before it divides the work.
    if (!isNumber || jobs < 0 || jobs > 1024) {
        *error = QStringLiteral("--jobs %1: give a number of worker processes from 0 (one per "
                                "core) to 1024")
                         .arg(quoted(parser.value(QStringLiteral("jobs"))));
        return false;
    }
    // --out has no default, so leaving it out and writing it with an empty value both end here.
    if (command == QLatin1String("render") && parser.value(QStringLiteral("out")).isEmpty()) {
        *error = QStringLiteral("render needs --out DIR");
        return false;
    }
    return true;
}
