#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QLocale;
class QTranslator;

// The translation catalogues of one language, installed for the whole application. Block
// plug-ins install none themselves; their texts follow what the host installs here.
class Catalogues
{
public:
    Catalogues();
    ~Catalogues();
    Catalogues(const Catalogues &) = delete;
    Catalogues &operator=(const Catalogues &) = delete;

    // Where the catalogues of a block plug-in, <name>_<language>.qm, are looked for: the
    // catalogue folder that goes with the plug-in's own folder (share/fbd/translations for
    // lib/fbd/plugins, installed or in a build tree), then the folders of
    // FBD_TRANSLATION_PATH (colon-separated).
    static QStringList folders(const QString &pluginFile);
    // The names of the files in folder, where catalogues are looked for, in order of name;
    // none when it is not a folder. Each folder is listed once in a process while it stays as it
    // was, so that many blocks with catalogues in one folder cost one listing, and none a search by
    // name.
    static QStringList filesIn(const QString &folder);
    // The language of a plug-in's source texts, which shows them as written: what the
    // section .fbd_source_language of its file names (fbd_add_block's SOURCE_LANGUAGE,
    // fbdblock.prf's FBD_SOURCE_LANGUAGE), else zh. The file is read, never loaded.
    static QString sourceLanguage(const QString &pluginFile);
    // The languages that catalogues of the plug-in are found for, such as "en".
    static QStringList languages(const QString &pluginFile);

    // Installs the catalogue of each plug-in for language, fbdview's own (with own) and, unless
    // it is the source language of every block, also Qt's. Fails for a language that is not
    // one, or that no block has a catalogue for, or its texts in; plug-ins without one go to
    // missing, but those whose source language it is.
    // fbdview's own catalogue only comes with own: every text a block translates looks in
    // each catalogue installed, and only the Markdown pages have texts of fbdview's.
    // sourceLanguageOf, when given, tells a plug-in's source language instead of its metadata.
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
