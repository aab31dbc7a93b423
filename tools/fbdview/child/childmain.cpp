// fbdview-child: the process that runs plug-in code for fbdview. fbdview starts it with an
// internal command and reads what it reports over its channel; it is not for people to run.
#include "childchannel.h"
#include "childcommands.h"
#include "conformchecks.h"
#include "exitcode.h"
#include "output.h"
#include "platform.h"
#include "startup.h"

#include <QApplication>

#include <memory>

namespace {
// What a child shows. It decides the platform and the kind of application, so it is known
// before the application is made.
enum class Shows {
    // Nothing: a probe only reads what a block declares, which needs no window system and no
    // images, and starts fastest on Qt Core alone.
    Nothing,
    // Images for icons, but no widgets and no fonts: the minimal platform without fonts
    // starts in a fraction of the time.
    Images,
    // Widgets that nobody sees: conform opens each editor of a block, as render does, to
    // record the texts it shows.
    Offscreen,
    // Widgets on the platform of the environment, or offscreen.
    Windows,
    // A window that the user works in: edit.
    Screen,
};

// What the child was started with.
struct Invocation
{
    // The internal command, the first argument.
    QString name;
    // The arguments after it.
    QStringList arguments;
    // With __run, the arguments read.
    ChildRequest request;
};

// One internal command, with __run one of the user's commands that work on one block.
struct ChildCommand
{
    const char *name;
    // The user's command of __run; none for the others.
    const char *command;
    Shows shows;
    // Runs the command in the application made for it; reports it when the arguments are
    // wrong.
    int (*run)(const Invocation &invocation);
};

int notForAChild(const QString &what)
{
    printError(QStringLiteral("not a command for a child: %1").arg(what));
    return ExitUsage;
}

// __run COMMAND --plugin=FILE ... (see ChildRequest); work is the command's own code.
template<ChildWork work> int runOnBlock(const Invocation &invocation)
{
    return runInChild(invocation.request, work);
}

// __probe LANGUAGE FILE...: what each file declares, in that language, one file after another.
int probe(const Invocation &invocation)
{
    if (invocation.arguments.size() < 2)
        return notForAChild(invocation.name);
    return Probe::probeChild(invocation.arguments.at(0), invocation.arguments.mid(1));
}

// __conform FILE, then the step to start at: conform's steps on the file.
int conform(const Invocation &invocation)
{
    ConformChildArguments arguments;
    if (invocation.arguments.isEmpty()
        || !parseConformChild(invocation.arguments.mid(1), &arguments))
        return notForAChild(invocation.name);
    return conformChild(invocation.arguments.at(0), arguments);
}

const ChildCommand kCommands[] = {
        {"__run", "describe", Shows::Images, runOnBlock<describeInChild>},
        {"__run", "check", Shows::Images, runOnBlock<checkInChild>},
        {"__run", "edit", Shows::Screen, runOnBlock<editInChild>},
        {"__run", "render", Shows::Windows, runOnBlock<renderInChild>},
        {"__probe", nullptr, Shows::Nothing, probe},
        {"__conform", nullptr, Shows::Offscreen, conform},
};

const ChildCommand *findChildCommand(const Invocation &invocation)
{
    const QString &command = invocation.request.command;
    for (const ChildCommand &candidate : kCommands) {
        if (invocation.name == QLatin1String(candidate.name)
            && command == QLatin1String(candidate.command))
            return &candidate;
    }
    return nullptr;
}

// False, after reporting it, when the platform that the command needs is not available.
bool choosePlatformFor(Shows shows)
{
    switch (shows) {
    case Shows::Nothing:
        return true;
    case Shows::Images:
        qputenv("QT_QPA_PLATFORM", "minimal");
        return true;
    case Shows::Offscreen:
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return true;
    case Shows::Windows:
        return choosePlatform(false);
    case Shows::Screen:
        return choosePlatform(true);
    }
    return false;
}

// The folders of plug-ins and catalogues are relative to fbdview, not to this program.
void findProgram()
{
    setProgramFolder(QCoreApplication::applicationDirPath() + QLatin1Char('/')
                     + QStringLiteral(FBD_CHILD_TO_PROGRAM));
}
} // namespace

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    setUpProcess();

    Invocation invocation;
    invocation.name = arguments.value(1);
    invocation.arguments = arguments.mid(2);
    if (invocation.name == QLatin1String("__run")) {
        QString error;
        if (!ChildRequest::fromArguments(invocation.arguments, &invocation.request, &error)) {
            printError(error);
            return ExitUsage;
        }
    }
    const ChildCommand *command = findChildCommand(invocation);
    if (!command)
        return notForAChild(
                (QStringList{invocation.name} + invocation.arguments).join(QLatin1Char(' ')));
    if (!choosePlatformFor(command->shows)) {
        // Reported, and over: the plug-in was never loaded.
        ChildChannel channel;
        channel.finish(ExitUsage);
        return ExitOk;
    }
    int qtArgc = 1;
    char *qtArgv[] = {argv[0], nullptr};
    std::unique_ptr<QCoreApplication> app;
    if (command->shows == Shows::Nothing)
        app = std::make_unique<QCoreApplication>(qtArgc, qtArgv);
    else if (command->shows == Shows::Images)
        app = std::make_unique<QGuiApplication>(qtArgc, qtArgv);
    else
        app = std::make_unique<QApplication>(qtArgc, qtArgv);
    findProgram();
    return command->run(invocation);
}
