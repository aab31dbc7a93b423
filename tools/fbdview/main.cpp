// fbdview: a reference host that loads FBD block plug-ins as an editor does, to describe,
// check, edit, picture and vet their blocks from the command line.
#include "batchchecker.h"
#include "catalogues.h"
#include "check.h"
#include "conform.h"
#include "describe.h"
#include "output.h"
#include "parameterwriter.h"
#include "pluginfinder.h"
#include "render.h"

#include <cblock.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QHash>
#include <QRegularExpression>
#include <QThread>

#include <climits>
#include <csignal>
#include <memory>

namespace {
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
Calls that conform and the search for plug-ins make into a plug-in run in child processes;
a crash, an exit or a hang past --timeout is a FAIL of that check, or skips the plug-in.

Exit status: 0 when all is well; 1 for refused values, failed checks, FAIL findings, or a
block plug-in that list could not use; 2 for usage, loading and output errors, and when no
usable block is left for what was asked.)";

struct Command
{
    QStringList options;
    int minArguments;
    int maxArguments;
};

const QHash<QString, Command> &commands()
{
    static const QStringList common{QStringLiteral("plugin"),
                                    QStringLiteral("type"),
                                    QStringLiteral("lang"),
                                    QStringLiteral("timeout")};
    static const QHash<QString, Command> table{
            {QStringLiteral("list"), {common + QStringList{QStringLiteral("verbose")}, 0, 0}},
            {QStringLiteral("describe"),
             {common + QStringList{QStringLiteral("format"), QStringLiteral("out")}, 0, 0}},
            {QStringLiteral("check"),
             {common
                      + QStringList{QStringLiteral("format"),
                                    QStringLiteral("set"),
                                    QStringLiteral("batch"),
                                    QStringLiteral("max-line-bytes"),
                                    QStringLiteral("jobs"),
                                    QStringLiteral("range")},
              0,
              0}},
            {QStringLiteral("edit"), {common + QStringList{QStringLiteral("set")}, 0, 1}},
            {QStringLiteral("render"), {common + QStringList{QStringLiteral("out")}, 0, 0}},
            {QStringLiteral("conform"),
             {QStringList{QStringLiteral("plugin"),
                          QStringLiteral("verbose"),
                          QStringLiteral("timeout")},
              0,
              INT_MAX}},
    };
    return table;
}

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
    });
    // How fbdview tells a worker of check --batch --jobs which lines are its.
    QCommandLineOption range(QStringLiteral("range"),
                             QStringLiteral("For a worker: the bytes and first line number."),
                             QStringLiteral("START:END:FIRSTLINE"));
    range.setFlags(QCommandLineOption::HiddenFromHelp);
    parser->addOption(range);
    parser->addPositionalArgument(QStringLiteral("command"),
                                  QStringLiteral("list, describe, check, edit, render or conform."),
                                  QStringLiteral("[command]"));
}

QtMessageHandler defaultMessageHandler = nullptr;

// The offscreen platform notes for every dialog shown that it cannot pass size hints on;
// that says nothing about the block and would bury what does.
void filterMessages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message == QLatin1String("This plugin does not support propagateSizeHints()"))
        return;
    defaultMessageHandler(type, context, message);
}

QString commandOf(const QCommandLineParser &parser)
{
    return parser.positionalArguments().value(0, QStringLiteral("describe"));
}

// Every command but edit works without a screen. A platform that cannot start would abort
// the program, so offscreen stands behind it and the program can say what went wrong.
bool choosePlatform(bool needsDisplay, bool *fellBack)
{
    *fellBack = false;
    QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty()) {
        if (!needsDisplay) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
            return true;
        }
        const bool x11 = !qEnvironmentVariableIsEmpty("DISPLAY");
        if (!x11 && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
            printError(QStringLiteral(
                    "edit needs a display, and neither DISPLAY nor WAYLAND_DISPLAY is set"));
            return false;
        }
        platform = x11 ? "xcb" : "wayland";
    }
    if (!platform.contains("offscreen")) {
        qputenv("QT_QPA_PLATFORM", platform + ";offscreen");
        *fellBack = true;
    }
    return true;
}

// Whether the platform asked for had to give way to offscreen.
bool g_fellBack = false;

// Why edit cannot open a window here, or empty.
QString displayProblem()
{
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal"))
        return QString();
    return g_fellBack ? QStringLiteral("edit needs a display, and %1 cannot be opened")
                                .arg(quoted(qEnvironmentVariable("DISPLAY")))
                      : QStringLiteral("edit needs a display, not the %1 platform").arg(platform);
}

bool checkUsage(const QCommandLineParser &parser, QString *error)
{
    const QString command = commandOf(parser);
    const auto found = commands().constFind(command);
    if (found == commands().constEnd()) {
        *error = QStringLiteral("unknown command %1; the commands are list, describe, check, edit, "
                                "render and conform")
                         .arg(quoted(command));
        return false;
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
    for (const char *batchOnly : {"max-line-bytes", "jobs", "range"}) {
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
    static const QRegularExpression range(QStringLiteral("^\\d+:\\d+:\\d+$"));
    if (parser.isSet(QStringLiteral("range"))
        && !range.match(parser.value(QStringLiteral("range"))).hasMatch()) {
        *error = QStringLiteral("--range is START:END:FIRSTLINE");
        return false;
    }
    if (command == QLatin1String("render") && parser.value(QStringLiteral("out")).isEmpty()) {
        *error = QStringLiteral("render needs --out DIR");
        return false;
    }
    return true;
}

void printSkipped(const QStringList &reasons)
{
    for (const QString &reason : reasons)
        printError(QStringLiteral("skipped ") + reason);
}

BatchOptions batchOptions(const QCommandLineParser &parser)
{
    BatchOptions options;
    options.maxLineBytes = parser.value(QStringLiteral("max-line-bytes")).toLongLong();
    options.jobs = parser.value(QStringLiteral("jobs")).toInt();
    if (options.jobs == 0)
        options.jobs = QThread::idealThreadCount();
    options.language = parser.value(QStringLiteral("lang"));
    const QStringList range = parser.value(QStringLiteral("range")).split(QLatin1Char(':'));
    if (range.size() == 3) {
        options.start = range.at(0).toLongLong();
        options.end = range.at(1).toLongLong();
        options.firstLine = range.at(2).toLongLong();
    }
    return options;
}

int listPlugins(const QVector<BlockPlugin> &plugins, const QStringList &errors, const QString &type)
{
    bool listed = false;
    for (const BlockPlugin &plugin : plugins) {
        if (!type.isEmpty() && plugin.typeKey != type)
            continue;
        printLine(
                QStringList{plugin.file, plugin.className, plugin.typeKey, plugin.displayName}.join(
                        QLatin1Char('\t')));
        listed = true;
    }
    for (const QString &error : errors)
        printError(QStringLiteral("skipped ") + error);
    if (!listed) {
        const QString searched
                = QDir::toNativeSeparators(PluginFinder::folders().join(QLatin1Char(':')));
        printError(type.isEmpty() ? QStringLiteral("no usable block plug-in in %1").arg(searched)
                                  : QStringLiteral("no usable block of the type %1 in %2")
                                            .arg(quoted(type), searched));
        return ExitUsage;
    }
    // Something is listed, but a plug-in that a host would come across cannot be used.
    return errors.isEmpty() ? ExitOk : ExitFindings;
}

int run(const QCommandLineParser &parser, const QString &command)
{
    const QString file = parser.value(QStringLiteral("plugin"));
    const QString language = parser.value(QStringLiteral("lang"));
    const QString type = parser.value(QStringLiteral("type"));
    const int timeout = parser.value(QStringLiteral("timeout")).toInt();
    const QStringList arguments = parser.positionalArguments().mid(1);
    const bool search
            = file.isEmpty() && (command != QLatin1String("conform") || arguments.isEmpty());
    if (search) {
        const QString problem = PluginFinder::foldersProblem();
        if (!problem.isEmpty()) {
            printError(problem);
            return ExitUsage;
        }
    }

    // The files are known before any is loaded, so that their catalogues come first.
    QStringList skipped;
    QStringList files;
    if (!file.isEmpty())
        files.append(file);
    else if (search)
        files = PluginFinder::candidates(&skipped);
    if (parser.isSet(QStringLiteral("verbose")))
        printSkipped(skipped);

    if (command == QLatin1String("conform"))
        return conformFiles(arguments.isEmpty() ? files : arguments, timeout);

    // Blocks translate their texts when they are made, so the catalogues come first.
    Catalogues catalogues;
    QString error;
    QStringList untranslated;
    const bool markdown = command == QLatin1String("describe")
                          && parser.value(QStringLiteral("format")) == QLatin1String("markdown");
    if (!catalogues.install(language, files, &error, &untranslated, markdown)) {
        printError(QStringLiteral("--lang: ") + error);
        return ExitUsage;
    }
    for (const QString &path : qAsConst(untranslated))
        printError(
                QStringLiteral("%1: no catalogue for the language %2").arg(path, quoted(language)));

    // What a search comes across is probed in child processes; only a plug-in that passed
    // is loaded here. A file given with --plugin is the user's choice and loads directly.
    QStringList errors;
    const bool probe = search || command == QLatin1String("list");
    QVector<BlockPlugin> plugins = probe ? PluginFinder::probeAll(files, language, timeout, &errors)
                                         : PluginFinder::loadAll(files, &errors);
    const QStringList duplicates = PluginFinder::duplicateWarnings(plugins);
    for (const QString &warning : duplicates)
        printError(QStringLiteral("warning: ") + warning);
    if (command == QLatin1String("list"))
        return listPlugins(plugins, errors, type);

    if (!file.isEmpty() && !errors.isEmpty()) {
        printError(errors.first());
        return ExitUsage;
    }
    printSkipped(errors);

    const QString format = parser.value(QStringLiteral("format"));
    if (command == QLatin1String("describe") && parser.isSet(QStringLiteral("out"))) {
        QVector<BlockPlugin> loaded;
        for (BlockPlugin &plugin : plugins) {
            if (!type.isEmpty() && plugin.typeKey != type)
                continue;
            if (PluginFinder::loadRoot(&plugin, &error))
                loaded.append(plugin);
            else
                printError(QStringLiteral("skipped ") + error);
        }
        return describeBlocks(loaded, type, parser.value(QStringLiteral("out")));
    }

    BlockPlugin plugin;
    if (!PluginFinder::choose(plugins, type, &plugin, &error)
        || !PluginFinder::loadRoot(&plugin, &error)) {
        printError(error);
        return ExitUsage;
    }
    const QStringList assignments = parser.values(QStringLiteral("set"));
    if (command == QLatin1String("describe"))
        return describeBlock(plugin, format);
    if (command == QLatin1String("check") && parser.isSet(QStringLiteral("batch")))
        return checkBatch(plugin, parser.value(QStringLiteral("batch")), batchOptions(parser));
    if (command == QLatin1String("check"))
        return checkBlock(plugin, assignments, format);
    if (command == QLatin1String("edit")) {
        // A name the block does not have is refused before any window opens.
        const QString parameter = parser.positionalArguments().value(1);
        QMetaProperty property;
        if (!parameter.isEmpty()
            && !ParameterWriter::find(plugin.root->metaObject(), parameter, &property, &error)) {
            printError(QStringLiteral("edit: ") + error);
            return ExitUsage;
        }
        const QString problem = displayProblem();
        if (!problem.isEmpty()) {
            printError(problem);
            return ExitUsage;
        }
        return editBlock(plugin, parameter, assignments);
    }
    return renderBlock(plugin, parser.value(QStringLiteral("out")));
}

// The internal commands that fbdview runs in its child processes; none is for people.
bool runChildCommand(const QStringList &arguments, int *result)
{
    const QString command = arguments.value(1);
    if (command == QLatin1String("__probe") && arguments.size() == 4) {
        *result = PluginFinder::probeChild(arguments.at(2), arguments.at(3));
        return true;
    }
    if (command == QLatin1String("__conform") && arguments.size() == 5
        && arguments.at(3) == QLatin1String("--from")) {
        *result = conformChild(arguments.at(2), arguments.at(4).toInt());
        return true;
    }
    return false;
}
} // namespace

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));

    guardStandardStreams();
    // A reader that goes away is a failed write, told as one, not a silent end.
    std::signal(SIGPIPE, SIG_IGN);
    // So is a file that outgrows the size limit the process may write.
    std::signal(SIGXFSZ, SIG_IGN);

    // The command decides the window system, which is chosen before the application exists.
    QCommandLineParser parser;
    setUpParser(&parser);
    const bool parsed = parser.parse(arguments);
    const bool help
            = parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("version"));
    // Only edit and render show windows. The other commands, and the children that probe and
    // check plug-ins, need images for icons but no widgets and no fonts: the minimal platform
    // without fonts starts in a fraction of the time.
    const QString command = parsed && !help ? commandOf(parser) : QString();
    const bool child = arguments.value(1).startsWith(QLatin1String("__"));
    const bool windows
            = !child && (command == QLatin1String("edit") || command == QLatin1String("render"));
    bool fellBack = false;
    if (!windows)
        qputenv("QT_QPA_PLATFORM", "minimal");
    else if (!choosePlatform(command == QLatin1String("edit"), &fellBack))
        return ExitUsage;

    // Qt would take options such as --plugin and --style for itself; fbdview's are its own.
    int qtArgc = 1;
    char *qtArgv[] = {argv[0], nullptr};
    defaultMessageHandler = qInstallMessageHandler(filterMessages);
    const std::unique_ptr<QGuiApplication> app(windows ? new QApplication(qtArgc, qtArgv)
                                                       : new QGuiApplication(qtArgc, qtArgv));
    QCoreApplication::setApplicationName(QStringLiteral("fbdview"));
    QCoreApplication::setApplicationVersion(QStringLiteral(FBDVIEW_VERSION));

    int childResult = ExitOk;
    if (runChildCommand(arguments, &childResult))
        return childResult;
    if (!parsed) {
        printError(parser.errorText() + QStringLiteral("; see fbdview --help"));
        return ExitUsage;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        printLine(parser.helpText());
        return ExitOk;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        printLine(QStringLiteral("fbdview ") + QCoreApplication::applicationVersion());
        return ExitOk;
    }
    QString error;
    if (!checkUsage(parser, &error)) {
        printError(error);
        return ExitUsage;
    }

    g_fellBack = fellBack;
    const int result = run(parser, command);
    // Output that did not reach its reader is a failure, whatever the command found.
    if (!flushOutput())
        return ExitUsage;
    return result;
}
