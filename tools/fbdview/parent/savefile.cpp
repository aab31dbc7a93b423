#include "savefile.h"

#include "systemio.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>

bool writeFile(const QString &path, const QByteArray &bytes, QString *error)
{
    const QString shown = QDir::toNativeSeparators(path);
    if (QFileInfo(path).isSymLink()) {
        *error = QStringLiteral("%1 is a symbolic link; not writing through it").arg(shown);
        return false;
    }
    QSaveFile file(path);
    // Unbuffered: buffered, a write cut short by the file size limit was lost in the final
    // flush, and commit() still put the truncated file in place.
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
