#include "probecache.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace {
// A cache larger than this is not read.
constexpr qint64 kLargestFile = 16 << 20;
// An entry's time of use is renewed at most this often, so that a warm run writes nothing.
constexpr qint64 kUseGranularityMs = 3600 * 1000;
const QString kUsed = QStringLiteral("used");

QString absoluteOrNothing(const QString &path)
{
    return QDir::isAbsolutePath(path) ? path : QString();
}

// A cache home is a folder of the user's own that exists already: fbdview makes its own
// folder in it, never the cache home nor a home, and never in the system's folders of devices
// and kernel files.
bool isCacheHome(const QString &path)
{
    const QByteArray encoded = QFile::encodeName(path);
    struct stat info;
    if (::stat(encoded.constData(), &info) != 0 || !S_ISDIR(info.st_mode)
        || info.st_uid != ::geteuid())
        return false;
    struct statfs system;
    if (::statfs(encoded.constData(), &system) != 0 || system.f_type == PROC_SUPER_MAGIC
        || system.f_type == SYSFS_MAGIC || system.f_type == DEVPTS_SUPER_MAGIC)
        return false;
    const QString real = QFileInfo(path).canonicalFilePath();
    return real != QLatin1String("/dev") && !real.startsWith(QLatin1String("/dev/"));
}

QString inCacheHome(const QString &home)
{
    return QDir::isAbsolutePath(home) && isCacheHome(home)
                   ? home + QStringLiteral("/fbdview/probes.json")
                   : QString();
}

QByteArray readRegularFile(const QString &path)
{
    // Without following a link, and without waiting on a FIFO: only a regular file is read.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return QByteArray();
    QByteArray bytes;
    struct stat info;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= kLargestFile) {
        bytes.resize(int(info.st_size));
        qint64 got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += n;
        }
        bytes.truncate(int(got));
    }
    ::close(fd);
    return bytes;
}
} // namespace

QString ProbeCache::defaultPath()
{
    if (qEnvironmentVariableIsSet("FBD_PROBE_CACHE"))
        return absoluteOrNothing(qEnvironmentVariable("FBD_PROBE_CACHE"));
    const QString cacheHome = qEnvironmentVariable("XDG_CACHE_HOME");
    if (!cacheHome.isEmpty())
        return inCacheHome(cacheHome);
    const QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty())
        return QString();
    return inCacheHome(home + QStringLiteral("/.cache"));
}

QString ProbeCache::stamp(const QString &path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return QString();
    char text[128];
    std::snprintf(text,
                  sizeof text,
                  "%llu:%llu:%lld:%lld.%lld:%lld.%lld",
                  static_cast<unsigned long long>(info.st_dev),
                  static_cast<unsigned long long>(info.st_ino),
                  static_cast<long long>(info.st_size),
                  static_cast<long long>(info.st_mtim.tv_sec),
                  static_cast<long long>(info.st_mtim.tv_nsec),
                  static_cast<long long>(info.st_ctim.tv_sec),
                  static_cast<long long>(info.st_ctim.tv_nsec));
    return QString::fromLatin1(text);
}

QString ProbeCache::stampNow(const QString &path)
{
    if (!m_stamps.contains(path))
        m_stamps.insert(path, stamp(path));
    return m_stamps.value(path);
}

ProbeCache::ProbeCache(const QString &path)
    : m_path(path)
{
    if (m_path.isEmpty())
        return;
    m_entries = QJsonDocument::fromJson(readRegularFile(m_path)).object();
}

ProbeCache::~ProbeCache()
{
    save();
}

QJsonObject ProbeCache::find(const QString &key)
{
    if (!isEnabled())
        return QJsonObject();
    QJsonObject entry = m_entries.value(key).toObject();
    if (entry.isEmpty())
        return entry;
    m_used.insert(key);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (now - qint64(entry.value(kUsed).toDouble()) > kUseGranularityMs) {
        entry.insert(kUsed, double(now));
        m_entries.insert(key, entry);
        m_changed = true;
    }
    return entry;
}

void ProbeCache::insert(const QString &key, const QJsonObject &entry)
{
    if (!isEnabled())
        return;
    QJsonObject kept = entry;
    kept.insert(kUsed, double(QDateTime::currentMSecsSinceEpoch()));
    m_entries.insert(key, kept);
    m_used.insert(key);
    m_changed = true;
}

void ProbeCache::remove(const QString &key)
{
    if (m_entries.contains(key)) {
        m_entries.remove(key);
        m_changed = true;
    }
}

bool ProbeCache::save()
{
    if (!m_changed || !isEnabled())
        return false;
    m_changed = false;
    if (m_entries.size() > kMostEntries) {
        QVector<QPair<double, QString>> unused;
        for (auto it = m_entries.constBegin(); it != m_entries.constEnd(); ++it) {
            if (!m_used.contains(it.key()))
                unused.append({it.value().toObject().value(kUsed).toDouble(), it.key()});
        }
        std::sort(unused.begin(), unused.end());
        for (const auto &entry : qAsConst(unused)) {
            if (m_entries.size() <= kMostEntries)
                break;
            m_entries.remove(entry.second);
        }
    }

    struct stat info;
    const QByteArray encoded = QFile::encodeName(m_path);
    if (::lstat(encoded.constData(), &info) == 0 && !S_ISREG(info.st_mode))
        return false;
    // The cache's own folder, and no folder above it.
    const QByteArray folder = QFile::encodeName(QFileInfo(m_path).absolutePath());
    if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = QJsonDocument(m_entries).toJson(QJsonDocument::Compact);
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
