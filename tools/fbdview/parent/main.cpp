// fbdview: a reference host that loads FBD block plug-ins as an editor does, to describe,
// check, edit, render and contract-check their blocks from the command line. This program
// owns the output, the files and the exit status, and runs no plug-in code: fbdview-child
// does, in child processes that this program starts.
#include "commandline.h"
#include "commands.h"
#include "exitcode.h"
#include "output.h"
#include "startup.h"

#include <QCommandLineParser>
#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    setUpProcess();

    // Qt Core is all this process needs. Qt is given no arguments, since it would take
    // options such as --plugin for itself.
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
    CommandOptions command;
    QString error;
    if (!readCommandLine(parser, &command, &error)) {
        printError(error);
        return ExitUsage;
    }
    const int result = runCommand(command);
    // Output that could not be written is a failure, whatever the command found.
    if (!flushOutput())
        return ExitUsage;
    return result;
}
