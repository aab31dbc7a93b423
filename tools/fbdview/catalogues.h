#pragma once

#include <QString>
#include <QStringList>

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

    // The folder of the block catalogues, named <catalogue>_<language>.qm: the build tree's
    // when the program runs from the build tree, else the installed one beside the program.
    static QString folder();
    // The languages that the catalogues in folder() are for, such as "en".
    static QStringList languages();

    // Installs every catalogue of folder() for language and, except for Chinese, the source
    // language of the blocks, also Qt's own. Fails for a language that is not one or that no
    // catalogue is for.
    bool install(const QString &language, QString *error);
    // Removes what install() installed.
    void remove();

private:
    bool load(const QLocale &locale, const QString &name, const QString &folder);

    std::vector<std::unique_ptr<QTranslator>> m_translators;
};
