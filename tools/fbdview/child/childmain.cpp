// fbdview-child: the process that runs plug-in code for fbdview. fbdview starts it with an
// internal command and reads what it reports over its channel; it is not for people to run.
#include "childcommands.h"
#include "commandline.h"
#include "conformchecks.h"
#include "exitcode.h"
#include "output.h"
#include "platform.h"
#include "startup.h"

#include <QApplication>
#include <QCommandLineParser>

#include <memory>

namespace {
// The child's side of each command that works on one block.
struct ChildCommand
{
    const char *name;
    // Whether it shows windows.
    bool windows;
    ChildWork work;
};

const ChildCommand kCommands[] = {
        {"describe", false, describeInChild},
        {"check", false, checkInChild},
        {"edit", true, editInChild},
        {"render", true, renderInChild},
};

const ChildCommand *findChildCommand(const QString &name)
{
    for (const ChildCommand &command : kCommands) {
        if (name == QLatin1String(command.name))
            return &command;
    }
    return nullptr;
}

// The folders of plug-ins and catalogues are relative to fbdview, not to this program.
void findProgram()
{
    setProgramFolder(QCoreApplication::applicationDirPath() + QLatin1Char('/')
                     + QStringLiteral(FBD_CHILD_TO_PROGRAM));
}

// The children that probe and check plug-ins; true with their exit code in result.
bool runProbeChild(const QStringList &arguments, int *result)
{
    const QString command = arguments.value(1);
    if (command == QLatin1String("__probe") && arguments.size() >= 4) {
        *result = Probe::probeChild(arguments.at(2), arguments.mid(3));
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
    const ChildCommand *command
            = parser.parse(commandLine) ? findChildCommand(commandName(parser)) : nullptr;
    if (!command) {
        printError(QStringLiteral("not a command for a child: %1")
                           .arg(commandLine.join(QLatin1Char(' '))));
        return ExitUsage;
    }
    // Only edit and render show windows. The others, and the children that check
    // plug-ins, need images for icons but no widgets and no fonts: the minimal platform
    // without fonts starts in a fraction of the time.
    if (!command->windows)
        qputenv("QT_QPA_PLATFORM", "minimal");
    else if (!choosePlatform(QLatin1String(command->name) == QLatin1String("edit")))
        return ExitUsage;
    int qtArgc = 1;
    char *qtArgv[] = {program, nullptr};
    const std::unique_ptr<QGuiApplication> app(command->windows
                                                       ? new QApplication(qtArgc, qtArgv)
                                                       : new QGuiApplication(qtArgc, qtArgv));
    findProgram();
    return runInChild(parser, commandName(parser), command->work);
}
} // namespace

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    setUpProcess();

    if (arguments.value(1) == QLatin1String("__run"))
        return runCommandChild(argv[0], arguments);
    // conform opens each editor of a block, as render does, to see the texts it shows; a
    // probe reads what a block says of itself, which needs no window system and no images.
    const bool widgets = arguments.value(1) == QLatin1String("__conform");
    qputenv("QT_QPA_PLATFORM", widgets ? "offscreen" : "minimal");
    int qtArgc = 1;
    char *qtArgv[] = {argv[0], nullptr};
    const std::unique_ptr<QCoreApplication> app(widgets ? new QApplication(qtArgc, qtArgv)
                                                        : new QCoreApplication(qtArgc, qtArgv));
    findProgram();
    int result = ExitUsage;
    if (!runProbeChild(arguments, &result))
        printError(QStringLiteral("not a command for a child: %1").arg(arguments.value(1)));
    return result;
}
