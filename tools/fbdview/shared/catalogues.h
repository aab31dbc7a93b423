#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QLocale;
class QTranslator;

// The translation catalogues of one language, installed for the whole application. Block
// plug-ins install no catalogues of their own: their texts use the ones the host installs.
class Catalogues
{
public:
    Catalogues();
    ~Catalogues();
    Catalogues(const Catalogues &) = delete;
    Catalogues &operator=(const Catalogues &) = delete;

    // The folders searched for the catalogues <name>_<language>.qm of a plug-in: the
    // catalogue folder that belongs to the plug-in's folder (share/fbd/translations for
    // lib/fbd/plugins, installed or in a build tree), then the folders of
    // FBD_TRANSLATION_PATH (colon-separated).
    static QStringList folders(const QString &pluginFile);
    // The names of the files in folder, sorted; empty when it is not a folder. A folder is
    // listed once per process while it is unchanged, so that many blocks with catalogues in
    // one folder cost one listing.
    static QStringList filesIn(const QString &folder);
    // The language of a plug-in's source texts, which need no catalogue: what the section
    // .fbd_source_language of its file names (fbd_add_block's SOURCE_LANGUAGE, fbdblock.prf's
    // FBD_SOURCE_LANGUAGE), else zh. The file is read, never loaded.
    static QString sourceLanguage(const QString &pluginFile);
    // The languages that the plug-in has catalogues for, such as "en".
    static QStringList languages(const QString &pluginFile);

    // Installs the catalogue of language for each plug-in, Qt's own catalogue unless language
    // is the source language of every plug-in, and fbdview's own catalogue when own is set.
    // Fails when language is not a language, or when no plug-in has a catalogue for it and
    // it is not their source language. Plug-ins without a catalogue are added to missing,
    // except those whose source language it is.
    // fbdview's catalogue is only for the Markdown pages: every translator installed is
    // asked for each text a block translates, so it is left out when not needed.
    // sourceLanguageOf, when given, replaces reading each plug-in's file for it.
    using SourceLanguageOf = std::function<QString(const QString &pluginFile)>;
    bool install(const QString &language,
                 const QStringList &pluginFiles,
                 QString *error,
                 QStringList *missing = nullptr,
                 bool own = false,
                 const SourceLanguageOf &sourceLanguageOf = SourceLanguageOf());
    // Removes what install() installed.
    void remove();

private:
    bool load(const QLocale &locale, const QString &name, const QStringList &folders);

    std::vector<std::unique_ptr<QTranslator>> m_translators;
};
