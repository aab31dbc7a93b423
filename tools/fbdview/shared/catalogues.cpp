#include "catalogues.h"

#include "blockplugin.h"
#include "elfsection.h"
#include "quoting.h"
#include "startup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <algorithm>

#include <sys/stat.h>

namespace {
// The section that fbd_add_block and fbdblock.prf write for SOURCE_LANGUAGE; a block without
// it has its texts in zh.
const QByteArray kSourceLanguageSection = QByteArrayLiteral(".fbd_source_language");
const QString kDefaultSourceLanguage = QStringLiteral("zh");
// Longer than any name QLocale takes, such as "zh_Hant_TW", with room to spare.
constexpr qint64 kLongestLanguage = 64;

QStringList translationPath()
{
    return qEnvironmentVariable("FBD_TRANSLATION_PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts);
}

// fbdview's own catalogue lies in the catalogue folder beside the program.
QStringList programFolders()
{
    return QStringList{QDir::cleanPath(programFolder() + QLatin1Char('/')
                                       + QStringLiteral(FBD_RELATIVE_TRANSLATIONSDIR))}
           + translationPath();
}
// What a folder is now: its inode and its modification and status-change times, which each
// change to its entries renews.
QByteArray folderStamp(const QString &folder)
{
    struct stat info;
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return QByteArray();
    return QByteArray::number(qulonglong(info.st_dev)) + ':'
           + QByteArray::number(qulonglong(info.st_ino)) + ':'
           + QByteArray::number(qlonglong(info.st_mtim.tv_sec)) + '.'
           + QByteArray::number(qlonglong(info.st_mtim.tv_nsec)) + ':'
           + QByteArray::number(qlonglong(info.st_ctim.tv_sec)) + '.'
           + QByteArray::number(qlonglong(info.st_ctim.tv_nsec));
}

struct Listing
{
    QByteArray stamp;
    QStringList files;
};
} // namespace

Catalogues::Catalogues() = default;

Catalogues::~Catalogues()
{
    remove();
}

QStringList Catalogues::folders(const QString &pluginFile)
{
    const QString own = QDir::cleanPath(QFileInfo(pluginFile).absolutePath() + QLatin1Char('/')
                                        + QStringLiteral(FBD_PLUGINS_TO_TRANSLATIONS));
    QStringList result{own};
    const auto folderList = translationPath();
    for (const QString &folder : folderList) {
        if (!result.contains(QDir::cleanPath(folder)))
            result.append(QDir::cleanPath(folder));
    }
    return result;
}

QStringList Catalogues::filesIn(const QString &folder)
{
    static QHash<QString, Listing> listings;
    const QByteArray stamp = folderStamp(folder);
    if (stamp.isEmpty())
        return QStringList();
    Listing &listing = listings[folder];
    if (listing.stamp != stamp) {
        listing.stamp = stamp;
        listing.files = QDir(folder).entryList(QDir::Files, QDir::Name);
    }
    return listing.files;
}

QString Catalogues::sourceLanguage(const QString &pluginFile)
{
    // Read from the file: no code of the plug-in runs, and Qt's metadata is not involved.
    QByteArray recorded;
    if (ElfSection::read(pluginFile, kSourceLanguageSection, kLongestLanguage, &recorded)
        != ElfSection::Result::Found)
        return kDefaultSourceLanguage;
    // The kit writes the name with its terminating NUL.
    const int end = recorded.indexOf('\0');
    if (end >= 0)
        recorded.truncate(end);
    const bool wellFormed
            = !recorded.isEmpty() && std::all_of(recorded.begin(), recorded.end(), [](char c) {
                  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
              });
    const QString language = QString::fromLatin1(recorded);
    return !wellFormed || QLocale(language).language() == QLocale::C ? kDefaultSourceLanguage
                                                                     : language;
}

QStringList Catalogues::languages(const QString &pluginFile)
{
    const QString prefix = blockName(pluginFile) + QLatin1Char('_');
    QStringList result;
    const auto folderList = folders(pluginFile);
    for (const QString &folder : folderList) {
        const QStringList files = QDir(folder).entryList(
                {prefix + QStringLiteral("*.qm")}, QDir::Files | QDir::Readable, QDir::Name);
        for (const QString &file : files) {
            const QString language = file.mid(prefix.size()).chopped(3);
            // A longer block name that starts with this one is another block's.
            if (QLocale(language).language() != QLocale::C && !result.contains(language))
                result.append(language);
        }
    }
    return result;
}

bool Catalogues::install(const QString &language,
                         const QStringList &pluginFiles,
                         QString *error,
                         QStringList *missing,
                         bool own,
                         const SourceLanguageOf &sourceLanguageOf)
{
    // QLocale accepts only well-formed names, so nothing from the command line reaches a path.
    const QLocale locale(language);
    if (locale.language() == QLocale::C) {
        *error = QStringLiteral("%1 is not a language; use a name such as en or zh")
                         .arg(quoted(language));
        return false;
    }

    // A block's source language needs no catalogue. When it is the source language of every
    // block, Qt's catalogue is not installed either: it would translate Qt's own texts while
    // the tool's stay untranslated.
    bool source = !pluginFiles.isEmpty() || locale.language() == QLocale::Chinese;
    bool found = false;
    QStringList searched;
    // Many plug-ins share a source language: each is read as a locale once.
    QHash<QString, bool> sourceIsLanguage;
    for (const QString &file : pluginFiles) {
        const QStringList where = folders(file);
        const QString texts = sourceLanguageOf ? sourceLanguageOf(file) : sourceLanguage(file);
        auto known = sourceIsLanguage.find(texts);
        if (known == sourceIsLanguage.end())
            known = sourceIsLanguage.insert(texts, QLocale(texts).language() == locale.language());
        const bool itsSource = known.value();
        source = source && itsSource;
        if (itsSource) {
            found = true;
            load(locale, blockName(file), where);
        } else if (load(locale, blockName(file), where)) {
            found = true;
        } else {
            if (missing)
                missing->append(QDir::toNativeSeparators(file));
            for (const QString &folder : where) {
                if (!searched.contains(folder))
                    searched.append(folder);
            }
        }
    }
    if (own)
        load(locale, QStringLiteral("fbdview"), programFolders());

    if (source)
        return true;
    if (!found && !pluginFiles.isEmpty()) {
        *error = QStringLiteral("no catalogue for the language %1 in %2")
                         .arg(quoted(language),
                              QDir::toNativeSeparators(searched.join(QLatin1Char(':'))));
        return false;
    }
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    const QString qtCatalogues = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
#else
    const QString qtCatalogues = QLibraryInfo::location(QLibraryInfo::TranslationsPath);
#endif
    load(locale, QStringLiteral("qt"), {qtCatalogues});
    return true;
}

void Catalogues::remove()
{
    for (const auto &translator : m_translators)
        QCoreApplication::removeTranslator(translator.get());
    m_translators.clear();
}

bool Catalogues::load(const QLocale &locale, const QString &name, const QStringList &folders)
{
    for (const QString &folder : folders) {
        // QTranslator tries a dozen names for a locale; a folder without a catalogue of the
        // name spares it the search.
        const QStringList files = filesIn(folder);
        const bool any = std::any_of(files.begin(), files.end(), [&name](const QString &file) {
            return file.startsWith(name);
        });
        if (!any)
            continue;
        auto translator = std::make_unique<QTranslator>();
        if (translator->load(locale, name, QStringLiteral("_"), folder)) {
            QCoreApplication::installTranslator(translator.get());
            m_translators.push_back(std::move(translator));
            return true;
        }
    }
    return false;
}
