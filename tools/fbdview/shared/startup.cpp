#include "startup.h"

#include "standardstreams.h"

#include <QCoreApplication>
#include <QDir>

#include <csignal>

namespace {
QtMessageHandler g_defaultMessageHandler = nullptr;

QString &programFolderSet()
{
    static QString folder;
    return folder;
}

// The offscreen platform warns for every dialog that it cannot pass size hints on, and Qt
// warns for every process started without a runtime folder. Neither is about the block, and
// both would bury the messages that are.
void filterMessages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message == QLatin1String("This plugin does not support propagateSizeHints()")
        || message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
        return;
    g_defaultMessageHandler(type, context, message);
}
} // namespace

void setUpProcess()
{
    guardStandardStreams();
    // A reader that goes away makes a write fail and be reported, instead of ending the
    // process silently.
    std::signal(SIGPIPE, SIG_IGN);
    // The same for a file that grows past the process's file size limit.
    std::signal(SIGXFSZ, SIG_IGN);
    g_defaultMessageHandler = qInstallMessageHandler(filterMessages);
}

QString programFolder()
{
    const QString &set = programFolderSet();
    return set.isEmpty() ? QCoreApplication::applicationDirPath() : set;
}

void setProgramFolder(const QString &folder)
{
    programFolderSet() = QDir::cleanPath(folder);
}

QString childProgram()
{
    return QDir::cleanPath(programFolder() + QLatin1Char('/') + QStringLiteral(FBD_RELATIVE_CHILD));
}
