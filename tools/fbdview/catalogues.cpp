/*
 * Finds the blocks' translation files and installs those of one language in the running
 * application. install() takes the catalogue names from the files in folder() and passes each to
 * load(), which hands the translator to the application and keeps it in m_translators. remove(),
 * which the destructor also runs, undoes this; a second install() without it adds to the first.
 */
#include "catalogues.h"

#include "output.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QSet>
#include <QTranslator>

namespace {
// The catalogue files of the folder, as <catalogue>_<language>.qm.
QStringList catalogueFiles()
{
    return QDir(Catalogues::folder())
            .entryList({QStringLiteral("*_*.qm")}, QDir::Files | QDir::Readable, QDir::Name);
}

bool runsFromBuildTree()
{
    // canonicalPath() resolves symbolic links and is empty for a folder that does not exist, so a
    // build folder that is gone does not match.
    return QDir(QCoreApplication::applicationDirPath()).canonicalPath()
           == QDir(QStringLiteral(FBD_BUILD_BINDIR)).canonicalPath();
}
} // namespace

Catalogues::Catalogues() = default;

Catalogues::~Catalogues()
{
    remove();
}

QString Catalogues::folder()
{
    if (runsFromBuildTree())
        return QStringLiteral(FBD_BUILD_TRANSLATIONSDIR);
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1Char('/')
                           + QStringLiteral(FBD_RELATIVE_TRANSLATIONSDIR));
}

QStringList Catalogues::languages()
{
    QStringList result;
    for (const QString &file : catalogueFiles()) {
        // Drops ".qm" and splits at the first underscore: blocks_zh_CN.qm gives zh_CN, so a
        // catalogue name cannot hold an underscore itself.
        const QString base = file.chopped(3);
        const QString language = base.mid(base.indexOf(QLatin1Char('_')) + 1);
        if (!result.contains(language))
            result.append(language);
    }
    return result;
}

bool Catalogues::install(const QString &language, QString *error)
{
    // QLocale accepts only well-formed names, so nothing from the command line reaches a path.
    const QLocale locale(language);
    if (locale.language() == QLocale::C) {
        *error = QStringLiteral("%1 is not a language; use a name such as en or zh")
                         .arg(quoted(language));
        return false;
    }

    bool found = false;
    QSet<QString> names;
    for (const QString &file : catalogueFiles()) {
        const QString name = file.left(file.indexOf(QLatin1Char('_')));
        if (!names.contains(name)) {
            names.insert(name);
            // load() stands before || found, so one catalogue that loads does not keep the later
            // ones from being tried.
            found = load(locale, name, folder()) || found;
        }
    }

    // Chinese is the blocks' source language: it needs no catalogue, and Qt's own would
    // translate Qt's texts around an untranslated tool.
    if (locale.language() == QLocale::Chinese)
        return true;
    if (!found) {
        *error = QStringLiteral("no catalogue for the language %1 in %2")
                         .arg(quoted(language), QDir::toNativeSeparators(folder()));
        return false;
    }
    // The result is ignored: without Qt's own catalogue the blocks' texts are still translated.
    load(locale, QStringLiteral("qt"), QLibraryInfo::location(QLibraryInfo::TranslationsPath));
    return true;
}

void Catalogues::remove()
{
    for (const auto &translator : m_translators)
        QCoreApplication::removeTranslator(translator.get());
    m_translators.clear();
}

bool Catalogues::load(const QLocale &locale, const QString &name, const QString &folder)
{
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(locale, name, QStringLiteral("_"), folder))
        return false;
    // The application does not take ownership, so m_translators must keep the translator alive.
    QCoreApplication::installTranslator(translator.get());
    m_translators.push_back(std::move(translator));
    return true;
}
