// fbdview: a reference host that loads FBD block plug-ins as an editor does, to describe,
// check, edit, picture and vet their blocks from the command line.
#include "commands.h"
#include "conformchecks.h"
#include "output.h"
#include "platform.h"
#include "probe.h"

#include <QApplication>
#include <QCommandLineParser>

#include <csignal>
#include <memory>

namespace {
QtMessageHandler defaultMessageHandler = nullptr;

// The offscreen platform notes for every dialog shown that it cannot pass size hints on, and
// Qt for every process started without a runtime folder that it made one; neither says
// anything about the block, and both would bury what does.
void filterMessages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message == QLatin1String("This plugin does not support propagateSizeHints()")
        || message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
        return;
    defaultMessageHandler(type, context, message);
}

// The children that probe and check plug-ins; true with their exit code in result.
bool runProbeChild(const QStringList &arguments, int *result)
{
    const QString command = arguments.value(1);
    if (command == QLatin1String("__probe") && arguments.size() == 4) {
        *result = Probe::probeChild(arguments.at(2), arguments.at(3));
        return true;
    }
    int from = 0;
    QStringList damaged;
    QString after;
    if (command == QLatin1String("__conform") && arguments.size() >= 3
        && parseConformChild(arguments.mid(3), &from, &damaged, &after)) {
        *result = conformChild(arguments.at(2), from, damaged, after);
        return true;
    }
    return false;
}

// A child that runs a command on the block of --plugin: the rest of its arguments are the
// user's command line, with what the parent added.
int runCommandChild(char *program, const QStringList &arguments)
{
    QCommandLineParser parser;
    setUpParser(&parser);
    const QStringList commandLine = QStringList{arguments.at(0)} + arguments.mid(2);
    const Command *command = parser.parse(commandLine) ? findCommand(commandName(parser)) : nullptr;
    if (!command || !command->runInChild) {
        printError(QStringLiteral("not a command for a child: %1")
                           .arg(commandLine.join(QLatin1Char(' '))));
        return ExitUsage;
    }
    // Only edit and render show windows. The others, and the children that probe and check
    // plug-ins, need images for icons but no widgets and no fonts: the minimal platform
    // without fonts starts in a fraction of the time.
    if (!command->windows)
        qputenv("QT_QPA_PLATFORM", "minimal");
    else if (!choosePlatform(command->name == QLatin1String("edit")))
        return ExitUsage;
    int qtArgc = 1;
    char *qtArgv[] = {program, nullptr};
    const std::unique_ptr<QGuiApplication> app(command->windows
                                                       ? new QApplication(qtArgc, qtArgv)
                                                       : new QGuiApplication(qtArgc, qtArgv));
    return runInChild(parser, command->name, command->runInChild);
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
    defaultMessageHandler = qInstallMessageHandler(filterMessages);

    if (arguments.value(1) == QLatin1String("__run"))
        return runCommandChild(argv[0], arguments);
    if (arguments.value(1).startsWith(QLatin1String("__"))) {
        // conform opens each editor of a block, as render does, to see the texts it shows;
        // a probe needs images for icons but no widgets and no fonts.
        const bool widgets = arguments.value(1) == QLatin1String("__conform");
        qputenv("QT_QPA_PLATFORM", widgets ? "offscreen" : "minimal");
        int qtArgc = 1;
        char *qtArgv[] = {argv[0], nullptr};
        const std::unique_ptr<QGuiApplication> app(widgets ? new QApplication(qtArgc, qtArgv)
                                                           : new QGuiApplication(qtArgc, qtArgv));
        int result = ExitUsage;
        if (!runProbeChild(arguments, &result))
            printError(QStringLiteral("not a command for a child: %1").arg(arguments.value(1)));
        return result;
    }

    // The process that owns the output loads no plug-in and shows nothing: Qt's core is all
    // it needs. Qt would take options such as --plugin for itself; fbdview's are its own.
    int qtArgc = 1;
    char *qtArgv[] = {argv[0], nullptr};
    QCoreApplication app(qtArgc, qtArgv);
    QCoreApplication::setApplicationName(QStringLiteral("fbdview"));
    QCoreApplication::setApplicationVersion(QStringLiteral(FBDVIEW_VERSION));

    QCommandLineParser parser;
    setUpParser(&parser);
    if (!parser.parse(arguments)) {
        printError(parser.errorText() + QStringLiteral("; see fbdview --help"));
        return ExitUsage;
    }
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("version"))) {
        printLine(parser.isSet(QStringLiteral("help"))
                          ? parser.helpText()
                          : QStringLiteral("fbdview ") + QCoreApplication::applicationVersion());
        return flushOutput() ? ExitOk : ExitUsage;
    }
    setCommandLine(arguments);
    QString error;
    if (!checkUsage(parser, &error)) {
        printError(error);
        return ExitUsage;
    }
    const int result = findCommand(commandName(parser))->run(parser);
    // Output that did not reach its reader is a failure, whatever the command found.
    if (!flushOutput())
        return ExitUsage;
    return result;
}
