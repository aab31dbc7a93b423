#include "discovery.h"

#include "quoting.h"
#include "startup.h"

#include <fbdinterface.h>

#include <QCborMap>
#include <QCborValue>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonObject>
#include <QLibrary>
#include <QPluginLoader>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// The key of the identifier in the CBOR map of a metadata record, in Qt 5 and Qt 6 alike.
constexpr int kIdentifierKey = 2;

QString otherQtReason(const Discovery::Record &record)
{
    return QStringLiteral("built with Qt %1.%2, but this fbdview runs Qt %3; %4")
            .arg(record.major)
            .arg(record.minor)
            .arg(QString::fromLatin1(qVersion()),
                 record.major == QT_VERSION_MAJOR
                         ? QStringLiteral("Qt loads no plug-in built with a newer Qt")
                         : QStringLiteral("a plug-in loads only into the Qt major it was "
                                          "built with"));
}

bool isOtherQt(const Discovery::Record &record)
{
    return record.found && !(record.major == QT_VERSION_MAJOR && record.minor <= QT_VERSION_MINOR);
}

// Why a file in a plug-in folder is not a block plug-in for this fbdview; empty when it is.
// A block built with another Qt counts as one, so that the search reports it.
QString notABlock(const QString &file)
{
    const QPluginLoader loader(file);
    if (!loader.metaData().isEmpty()) {
        const QString identifier = loader.metaData().value(QLatin1String("IID")).toString();
        if (identifier == QLatin1String(CBlock_iid))
            return QString();
        return QStringLiteral("the plug-in identifier is %1, not %2")
                .arg(quoted(identifier), quoted(QStringLiteral(CBlock_iid)));
    }
    // Another Qt's record: the identifier decides first, so that other kinds of plug-ins of
    // another Qt are passed over as what they are.
    const Discovery::Record record = Discovery::readRecord(file);
    if (!isOtherQt(record))
        return QStringLiteral("not a Qt plug-in");
    // A record whose map cannot be read may still be a block's; loading it decides.
    if (!record.identifier.isEmpty() && record.identifier != QLatin1String(CBlock_iid))
        return QStringLiteral("a plug-in of Qt %1.%2 with the identifier %3, not %4")
                .arg(record.major)
                .arg(record.minor)
                .arg(quoted(record.identifier), quoted(QStringLiteral(CBlock_iid)));
    return QString();
}
} // namespace

QStringList Discovery::folders()
{
    if (qEnvironmentVariableIsSet("FBD_PLUGIN_PATH"))
        return qEnvironmentVariable("FBD_PLUGIN_PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    return {QDir::cleanPath(programFolder() + QLatin1Char('/')
                            + QStringLiteral(FBD_RELATIVE_PLUGINDIR))};
}

QString Discovery::foldersProblem()
{
    if (!folders().isEmpty())
        return QString();
    return QStringLiteral("FBD_PLUGIN_PATH is set but names no folder; give one, or unset it "
                          "to use the plug-in folder beside fbdview");
}

QString Discovery::searched()
{
    return nativePath(folders().join(QLatin1Char(':')));
}

QStringList Discovery::candidates(QStringList *skipped, const Known &known)
{
    QStringList files;
    // Each file by its canonical path, to the first name that led to it.
    QHash<QString, QString> seen;
    const auto folderList = folders();
    for (const QString &folder : folderList) {
        const QFileInfo folderInfo(folder);
        if (!folderInfo.isDir()) {
            if (skipped)
                skipped->append(QStringLiteral("%1: not a folder").arg(nativePath(folder)));
            continue;
        }
        // The folder's real path once: a file in it that is not a link is the file of that
        // path and its name.
        QString real = folderInfo.canonicalFilePath();
        if (!real.endsWith(QLatin1Char('/')))
            real += QLatin1Char('/');
        const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files, QDir::Name);
        for (const QFileInfo &entry : entries) {
            const QString file = entry.absoluteFilePath();
            const QString canonical
                    = entry.isSymLink() ? entry.canonicalFilePath() : real + entry.fileName();
            QString reason;
            if (!QLibrary::isLibrary(entry.fileName()))
                reason = QStringLiteral("not a shared library by its name");
            else if (seen.contains(canonical))
                reason = QStringLiteral("the same file as %1")
                                 .arg(nativePath(seen.value(canonical)));
            else if (!known || !known(file))
                reason = notABlock(file);
            if (reason.isEmpty()) {
                seen.insert(canonical, file);
                files.append(file);
            } else if (skipped) {
                skipped->append(nativePath(file) + QStringLiteral(": ") + reason);
            }
        }
    }
    return files;
}

Discovery::Record Discovery::readRecord(const QString &file)
{
    // The metadata record begins with its format version, the Qt major and minor version the
    // plug-in was built with, and its architecture needs, then a CBOR map: after
    // "QTMETADATA !" on Qt 5, in an ELF note of the owner "qt-project!" on Qt 6.
    constexpr qint64 kLargestScanned = 256 * 1024 * 1024;
    constexpr int kLargestRecord = 64 * 1024;
    Record record;
    // Opened without blocking and read only as a regular file: a FIFO, a device or a socket
    // given by name would wait for a writer, or never end.
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return record;
    struct stat info;
    QFile library;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)
        || !library.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return record;
    }
    if (library.size() > kLargestScanned)
        return record;
    const QByteArray bytes = library.readAll();
    for (const QByteArray &marker : {QByteArray("QTMETADATA !"), QByteArray("qt-project!", 12)}) {
        const int at = bytes.indexOf(marker);
        if (at < 0 || at + marker.size() + 4 > bytes.size())
            continue;
        const int major = quint8(bytes.at(at + marker.size() + 1));
        const int minor = quint8(bytes.at(at + marker.size() + 2));
        if (major < 5 || major > 9)
            continue;
        record.found = true;
        record.major = major;
        record.minor = minor;
        const QCborValue map
                = QCborValue::fromCbor(bytes.mid(at + marker.size() + 4, kLargestRecord));
        record.identifier = map.toMap().value(kIdentifierKey).toString();
        return record;
    }
    return record;
}

QString Discovery::otherQt(const QString &file)
{
    const Record record = readRecord(file);
    return isOtherQt(record) ? otherQtReason(record) : QString();
}
