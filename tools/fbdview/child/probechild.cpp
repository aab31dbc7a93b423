#include "blockloader.h"
#include "catalogues.h"
#include "childchannel.h"
#include "childcommands.h"
#include "exitcode.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPluginLoader>
#include <QSet>

#include <cstring>
#include <vector>

#include <dlfcn.h>

namespace {
// The files mapped into this process, from /proc/self/maps, as the kernel names them. A probe
// reads the list twice for each file, so it is parsed in place: a file's mappings are next to
// each other, and each file is listed once.
QSet<QByteArray> mappedFiles()
{
    QSet<QByteArray> files;
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return files;
    const QByteArray text = maps.readAll();
    const char *at = text.constData();
    const char *const end = at + text.size();
    QByteArray last;
    while (at < end) {
        const char *lineEnd = static_cast<const char *>(std::memchr(at, '\n', size_t(end - at)));
        if (!lineEnd)
            lineEnd = end;
        // address perms offset device inode path
        const char *slash = static_cast<const char *>(std::memchr(at, '/', size_t(lineEnd - at)));
        if (slash) {
            const QByteArray path = QByteArray::fromRawData(slash, int(lineEnd - slash));
            if (path != last && !path.endsWith(" (deleted)")) {
                last = QByteArray(slash, int(lineEnd - slash));
                files.insert(last);
            }
        }
        at = lineEnd + 1;
    }
    return files;
}

// A folder the loader searches, and the glibc-hwcaps folders in it, which it searches first
// for the processor's own builds of a library.
void addFolder(const QString &folder, QStringList *folders)
{
    if (folder.isEmpty() || folders->contains(folder))
        return;
    folders->append(folder);
    const QDir hwcaps(folder + QStringLiteral("/glibc-hwcaps"));
    if (!hwcaps.exists())
        return;
    folders->append(hwcaps.path());
    const QStringList levels = hwcaps.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &level : levels)
        folders->append(hwcaps.filePath(level));
}

// The folders the loader looks in for the libraries of an object it has loaded: its run
// paths with $ORIGIN resolved, LD_LIBRARY_PATH and the system's folders, in order. A library
// that appears in one of them may be the one mapped next time.
void addSearchedFolders(const QString &object, QStringList *folders)
{
    void *handle = ::dlopen(QFile::encodeName(object).constData(), RTLD_LAZY | RTLD_NOLOAD);
    if (!handle)
        return;
    Dl_serinfo size;
    if (::dlinfo(handle, RTLD_DI_SERINFOSIZE, &size) == 0 && size.dls_size >= sizeof(Dl_serinfo)) {
        std::vector<char> bytes(size.dls_size);
        auto *info = reinterpret_cast<Dl_serinfo *>(bytes.data());
        *info = size;
        if (::dlinfo(handle, RTLD_DI_SERINFO, info) == 0) {
            for (unsigned int i = 0; i < info->dls_cnt; ++i)
                addFolder(QFile::decodeName(info->dls_serpath[i].dls_name), folders);
        }
    }
    ::dlclose(handle);
}
} // namespace

int Probe::probeChild(const QString &language, const QStringList &files)
{
    ChildChannel channel;
    // Libraries that earlier plug-ins loaded and left mapped are counted for every later
    // plug-in that still has them mapped. Too many dependencies only cost a probe later;
    // too few would make a wrong cache entry.
    QSet<QByteArray> broughtAlong;
    for (int i = 0; i < files.size(); ++i) {
        const QString &file = files.at(i);
        channel.send("probing", QByteArray::number(i));
        channel.begin(QString());
        // Read from the file once: the catalogues need it, and the parent caches it.
        const QString sourceLanguage = Catalogues::sourceLanguage(file);
        Catalogues catalogues;
        QString ignored;
        catalogues.install(language, {file}, &ignored, nullptr, false, [&](const QString &) {
            return sourceLanguage;
        });

        channel.begin(QStringLiteral("load"));
        const QSet<QByteArray> before = mappedFiles();
        // Unloading for real runs the plug-in's destructors, as a host's unloading does.
        QPluginLoader loader;
        loader.setLoadHints({});
        // Texts of the plug-in may point into its library, so they are released first.
        LoadedPlugin plugin;
        QString error;
        if (!loadPlugin(&loader, file, &plugin, &error)) {
            channel.send("error", error);
        } else {
            channel.send("plugin",
                         QJsonDocument(QJsonObject{{QStringLiteral("class"), plugin.className},
                                                   {QStringLiteral("type"), plugin.typeKey},
                                                   {QStringLiteral("name"), plugin.displayName},
                                                   {QStringLiteral("source"), sourceLanguage}})
                                 .toJson(QJsonDocument::Compact));
            // The libraries the plug-in loaded: a change to any of them counts as a change
            // to the plug-in.
            QJsonArray mapped;
            const QSet<QByteArray> after = mappedFiles();
            for (const QByteArray &path : after) {
                if (!before.contains(path) || broughtAlong.contains(path)) {
                    mapped.append(QFile::decodeName(path));
                    broughtAlong.insert(path);
                }
            }
            channel.send("mapped", QJsonDocument(mapped).toJson(QJsonDocument::Compact));
            QStringList searched;
            addSearchedFolders(file, &searched);
            for (const QJsonValue &library : qAsConst(mapped))
                addSearchedFolders(library.toString(), &searched);
            channel.send("searched",
                         QJsonDocument(QJsonArray::fromStringList(searched))
                                 .toJson(QJsonDocument::Compact));
        }
        plugin = LoadedPlugin();
        error.clear();
        channel.begin(QStringLiteral("unload"));
        loader.unload();
    }
    channel.finish();
    return ExitOk;
}
