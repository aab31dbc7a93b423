/*
 * Keeps the results of successful probes in one JSON file, as an object that maps a key to class
 * name, type key and display name. The constructor reads the file, find() and insert() work on the
 * copy in memory, and the destructor writes it back if something was inserted. An empty m_path
 * turns all of this off.
 */
#include "probecache.h"

#include "catalogues.h"
#include "pluginfinder.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QStandardPaths>

namespace {
// A cache larger than this is not read, and it never grows past kMostEntries.
constexpr qint64 kLargestFile = 1 << 20;
constexpr int kMostEntries = 512;

// A changed file is recognised by its size or time, without reading its content.
QString stamp(const QFileInfo &info)
{
    return QStringLiteral("%1:%2:%3")
            .arg(info.absoluteFilePath())
            .arg(info.size())
            .arg(info.lastModified().toMSecsSinceEpoch());
}
} // namespace

ProbeCache::ProbeCache()
{
    if (qEnvironmentVariableIsSet("FBD_PROBE_CACHE")) {
        m_path = qEnvironmentVariable("FBD_PROBE_CACHE");
    } else {
        const QString folder
                = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
        if (!folder.isEmpty())
            m_path = folder + QStringLiteral("/fbdview/probes.json");
    }
    if (m_path.isEmpty())
        return;
    QFile file(m_path);
    // A missing file fails to open and leaves the cache empty, as does content that is not a JSON
    // object.
    if (file.size() > kLargestFile || !file.open(QIODevice::ReadOnly))
        return;
    m_entries = QJsonDocument::fromJson(file.read(kLargestFile)).object();
}

ProbeCache::~ProbeCache()
{
    if (!m_changed || m_path.isEmpty() || !QDir().mkpath(QFileInfo(m_path).absolutePath()))
        return;
    // The object is sorted by key, and keys begin with the path, so entries go in the order of
    // their paths and not by age.
    while (m_entries.size() > kMostEntries)
        m_entries.erase(m_entries.begin());
    // The new file takes the old one's place in one step, so another fbdview that is reading sees
    // a whole cache.
    QSaveFile file(m_path);
    if (file.open(QIODevice::WriteOnly))
        file.write(QJsonDocument(m_entries).toJson(QJsonDocument::Compact));
    file.commit();
}

QString ProbeCache::key(const QString &file, const QString &language)
{
    // The display name comes from whichever of the block's catalogues the language picks.
    QStringList parts{stamp(QFileInfo(file)),
                      language,
                      QStringLiteral(FBDVIEW_VERSION),
                      QString::fromLatin1(qVersion())};
    const QString name = PluginFinder::blockName(file);
    const QStringList folders = Catalogues::folders(file);
    for (const QString &folder : folders) {
        // A catalogue that is added, changed or removed changes the key, and the old entry is no
        // longer found. The sorting by name keeps the key equal between runs.
        const QFileInfoList catalogues = QDir(folder).entryInfoList(
                {name + QStringLiteral("_*.qm"), name + QStringLiteral(".qm")},
                QDir::Files,
                QDir::Name);
        for (const QFileInfo &catalogue : catalogues)
            parts.append(stamp(catalogue));
    }
    return parts.join(QLatin1Char('|'));
}

bool ProbeCache::find(const QString &file, const QString &language, BlockPlugin *plugin) const
{
    if (m_path.isEmpty())
        return false;
    const QJsonArray entry = m_entries.value(key(file, language)).toArray();
    // An unknown key gives an empty array, so this covers a miss as well as an entry of another
    // shape.
    if (entry.size() != 3)
        return false;
    plugin->file = QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath());
    plugin->className = entry.at(0).toString();
    plugin->typeKey = entry.at(1).toString();
    plugin->displayName = entry.at(2).toString();
    plugin->root = nullptr;
    return !plugin->className.isEmpty() && !plugin->typeKey.isEmpty();
}

void ProbeCache::insert(const QString &file, const QString &language, const BlockPlugin &plugin)
{
    if (m_path.isEmpty())
        return;
    m_entries.insert(key(file, language),
                     QJsonArray{plugin.className, plugin.typeKey, plugin.displayName});
    m_changed = true;
}
