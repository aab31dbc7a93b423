#include "savefile.h"

#include "systemio.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <csignal>

#include <pthread.h>

namespace {
// Holds SIGINT, SIGTERM and SIGHUP while it lives. Where the file system has no O_TMPFILE,
// a save-file is a named temporary file until it is committed, which a signal would leave
// behind; held, the signal ends fbdview once the file is whole or gone.
class EndSignalsHeld
{
public:
    EndSignalsHeld()
    {
        sigset_t held;
        sigemptyset(&held);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP})
            sigaddset(&held, signal);
        pthread_sigmask(SIG_BLOCK, &held, &m_before);
    }
    ~EndSignalsHeld() { pthread_sigmask(SIG_SETMASK, &m_before, nullptr); }
    EndSignalsHeld(const EndSignalsHeld &) = delete;
    EndSignalsHeld &operator=(const EndSignalsHeld &) = delete;

private:
    sigset_t m_before;
};
} // namespace

bool writeFile(const QString &path, const QByteArray &bytes, QString *error)
{
    const QString shown = QDir::toNativeSeparators(path);
    if (QFileInfo(path).isSymLink()) {
        *error = QStringLiteral("%1 is a symbolic link; not writing through it").arg(shown);
        return false;
    }
    const EndSignalsHeld held;
    QSaveFile file(path);
    // Unbuffered: with a buffer, a write cut short by the file size limit failed only in the
    // final flush, and commit() still put the truncated file in place.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        *error = QStringLiteral("cannot write %1: %2").arg(shown, file.errorString());
        return false;
    }
    errno = 0;
    if (file.write(bytes) != bytes.size()) {
        const int reason = errno;
        file.cancelWriting();
        *error = QStringLiteral("cannot write %1: %2")
                         .arg(shown, reason ? systemError(reason) : file.errorString());
        return false;
    }
    if (!file.commit()) {
        *error = QStringLiteral("cannot write %1: %2").arg(shown, file.errorString());
        return false;
    }
    return true;
}
