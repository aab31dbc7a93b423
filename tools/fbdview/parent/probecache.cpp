#include "probecache.h"

#include "systemio.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRandomGenerator>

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
// Of the kernel's file systems, those linux/magic.h leaves out.
constexpr unsigned long kConfigFsMagic = 0x62656570;
constexpr unsigned long kFuseCtlMagic = 0x65735543;

QString absoluteOrNothing(const QString &path)
{
    return QDir::isAbsolutePath(path) ? path : QString();
}

// The file systems of devices, processes and kernel objects, where writing a file may make
// a control group or set a kernel value.
bool isKernelFileSystem(int fd)
{
    struct statfs system;
    if (::fstatfs(fd, &system) != 0)
        return true;
    switch (static_cast<unsigned long>(system.f_type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEVPTS_SUPER_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case SELINUX_MAGIC:
    case SMACK_MAGIC:
    case PSTOREFS_MAGIC:
    case EFIVARFS_MAGIC:
    case BPF_FS_MAGIC:
    case BINFMTFS_MAGIC:
    case NSFS_MAGIC:
    case RDTGROUP_SUPER_MAGIC:
    case HUGETLBFS_MAGIC:
    case kConfigFsMagic:
    case kFuseCtlMagic:
        return true;
    default:
        return false;
    }
}

// The system's folders of devices and kernel objects, whatever file system holds them.
bool isDevices(const QString &path)
{
    const QString real = QFileInfo(path).canonicalFilePath();
    for (const char *folder : {"/dev", "/proc", "/sys"}) {
        if (real == QLatin1String(folder)
            || real.startsWith(QLatin1String(folder) + QLatin1Char('/')))
            return true;
    }
    return false;
}

// A cache home is a folder of the user's own that exists already: fbdview makes its own
// folder in it, never the cache home nor a home, and never on the kernel's file systems.
bool isCacheHome(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    const bool usable
            = ::fstat(fd, &info) == 0 && info.st_uid == ::geteuid() && !isKernelFileSystem(fd);
    ::close(fd);
    return usable && !isDevices(path);
}

QString inCacheHome(const QString &home)
{
    return QDir::isAbsolutePath(home) && isCacheHome(home)
                   ? home + QStringLiteral("/fbdview/probes.json")
                   : QString();
}

// The cache's folder, made when it is missing, opened without following a link: one that
// only the user (or root) can change, or a sticky one such as /tmp, where no one can replace
// another's file. -1 for any other.
int openFolder(const QString &folder, bool make)
{
    const QFileInfo info(folder);
    const int above = ::open(QFile::encodeName(info.path()).constData(),
                             O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (above < 0)
        return -1;
    const QByteArray name = QFile::encodeName(info.fileName());
    int fd = -1;
    if (!isKernelFileSystem(above) && !isDevices(info.path())
        && (!make || ::mkdirat(above, name.constData(), 0700) == 0 || errno == EEXIST))
        fd = ::openat(above, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    ::close(above);
    struct stat status;
    if (fd >= 0
        && (::fstat(fd, &status) != 0 || (status.st_uid != ::geteuid() && status.st_uid != 0)
            || ((status.st_mode & (S_IWGRP | S_IWOTH)) && !(status.st_mode & S_ISVTX))
            || isKernelFileSystem(fd))) {
        ::close(fd);
        fd = -1;
    }
    return fd;
}

// The file name in the folder as a regular file of the user's own, read whole; false when
// there is none such. Without following a link, and without waiting on a FIFO.
bool readRegularFile(int folder, const QByteArray &name, QByteArray *bytes)
{
    const int fd
            = ::openat(folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)
                         && info.st_uid == ::geteuid() && info.st_size <= kLargestFile;
    if (regular) {
        bytes->resize(int(info.st_size));
        qint64 got = 0;
        while (got < bytes->size()) {
            const ssize_t n = ::read(fd, bytes->data() + got, size_t(bytes->size() - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += n;
        }
        bytes->truncate(int(got));
    }
    ::close(fd);
    return regular;
}

// What a probe cache holds: entries, each with the build that made it. A file of any other
// shape is someone else's, and is not written over.
bool isProbeCache(const QJsonDocument &document)
{
    if (!document.isObject())
        return false;
    const QJsonObject entries = document.object();
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (!it.value().toObject().contains(QLatin1String("build")))
            return false;
    }
    return true;
}

// Writes bytes to a new file beside name and puts it in name's place, so that a failed write
// or flush leaves the file as it was.
bool replaceFile(int folder, const QByteArray &name, const QByteArray &bytes)
{
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 8; ++attempt) {
        temporary = '.' + name + '.' + QByteArray::number(::getpid()) + '.'
                    + QByteArray::number(QRandomGenerator::global()->generate(), 16);
        fd = ::openat(folder,
                      temporary.constData(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      0600);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    bool written = writeAll(fd, bytes.constData(), bytes.size()) == 0 && ::fdatasync(fd) == 0;
    written = ::close(fd) == 0 && written;
    written = written && ::renameat(folder, temporary.constData(), folder, name.constData()) == 0;
    if (!written)
        ::unlinkat(folder, temporary.constData(), 0);
    return written;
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

QString ProbeCache::once(const QString &name, const std::function<QString()> &make)
{
    auto it = m_once.find(name);
    if (it == m_once.end())
        it = m_once.insert(name, make());
    return it.value();
}

ProbeCache::ProbeCache(const QString &path)
    : m_path(path)
{
    if (m_path.isEmpty())
        return;
    const int folder = openFolder(QFileInfo(m_path).absolutePath(), false);
    if (folder < 0)
        return;
    QByteArray bytes;
    const QByteArray name = QFile::encodeName(QFileInfo(m_path).fileName());
    if (readRegularFile(folder, name, &bytes)) {
        m_readStamp = fileStamp(folder, name);
        const QJsonDocument document = QJsonDocument::fromJson(bytes);
        m_ours = bytes.isEmpty() || isProbeCache(document);
        m_entries = document.object();
    }
    ::close(folder);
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

ProbeCache::Found &ProbeCache::found(const QString &name, const std::function<QString()> &key)
{
    auto it = m_found.find(name);
    if (it == m_found.end())
        it = m_found.insert(name, Found{find(key()), -1});
    return it.value();
}

void ProbeCache::insert(const QString &key, const QJsonObject &entry)
{
    if (!isEnabled())
        return;
    m_found.clear();
    QJsonObject kept = entry;
    kept.insert(kUsed, double(QDateTime::currentMSecsSinceEpoch()));
    m_entries.insert(key, kept);
    m_used.insert(key);
    m_changed = true;
}

void ProbeCache::remove(const QString &key)
{
    if (m_entries.contains(key)) {
        m_found.clear();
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

    const int folder = openFolder(QFileInfo(m_path).absolutePath(), true);
    if (folder < 0)
        return false;
    const QByteArray name = QFile::encodeName(QFileInfo(m_path).fileName());
    const bool written
            = mayReplace(folder, name)
              && replaceFile(folder, name, QJsonDocument(m_entries).toJson(QJsonDocument::Compact));
    ::close(folder);
    return written;
}

QString ProbeCache::fileStamp(int folder, const QByteArray &name)
{
    struct stat info;
    if (::fstatat(folder, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return QString();
    return QStringLiteral("%1:%2:%3.%4")
            .arg(info.st_ino)
            .arg(info.st_size)
            .arg(info.st_ctim.tv_sec)
            .arg(info.st_ctim.tv_nsec);
}

bool ProbeCache::mayReplace(int folder, const QByteArray &name) const
{
    struct stat info;
    if (::fstatat(folder, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid())
        return false;
    // Read again only when another run replaced it meanwhile.
    if (fileStamp(folder, name) == m_readStamp)
        return m_ours;
    QByteArray bytes;
    return readRegularFile(folder, name, &bytes)
           && (bytes.isEmpty() || isProbeCache(QJsonDocument::fromJson(bytes)));
}
