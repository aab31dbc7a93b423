/*
 * Checks how a block plug-in is translated: whether it imports translator functions itself, and
 * whether the catalogues found for it cover its texts. checkTranslatorImports() works from the
 * file's plug-in record and imported symbols. checkCatalogues() needs a live block: it announces
 * each catalogue through begin, looks the texts up, and hands one that passed to
 * checkShownTexts(), which installs it and tests what the block then shows. TranslatorWatch counts
 * the language changes that reach the application while s_ours is zero.
 */
#include "conformchecksgroups.h"

#include "blockplugin.h"
#include "catalogues.h"
#include "conformsteps.h"
#include "discovery.h"
#include "elfsymbols.h"
#include "quoting.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QLocale>

int TranslatorWatch::s_ours = 0;

TranslatorWatch::TranslatorWatch()
{
    // The application object must exist by now, and must outlive the watch, as the destructor uses
    // it again.
    QCoreApplication::instance()->installEventFilter(this);
}

TranslatorWatch::~TranslatorWatch()
{
    QCoreApplication::instance()->removeEventFilter(this);
}

int TranslatorWatch::take()
{
    // Reading resets the count, so a call reports just the changes since the one before: after two
    // changes take() gives 2, and 0 if asked again.
    const int seen = m_seen;
    m_seen = 0;
    return seen;
}

bool TranslatorWatch::eventFilter(QObject *watched, QEvent *event)
{
    // A filter on the application object is shown the events of other objects too, and Qt passes a
    // language change on to the top-level widgets. Comparing the receiver keeps those copies out
    // of the count.
    if (event->type() == QEvent::LanguageChange && watched == QCoreApplication::instance()
        && s_ours == 0)
        ++m_seen;
    // False lets the event go on to its receiver.
    return false;
}

namespace {
// What a block that loads or installs catalogues of its own imports, as mangled names begin.
struct TranslatorImport
{
    // Ends before the parameter types, so it matches each overload; the length in front of the
    // name, as in "4load", keeps longer names from matching.
    const char *prefix;
    const char *name;
};
constexpr TranslatorImport kTranslatorImports[] = {
        {"_ZN16QCoreApplication17installTranslator", "QCoreApplication::installTranslator"},
        {"_ZN11QTranslator4load", "QTranslator::load"},
};

// With the catalogue installed, a text with Chinese characters that the block shows in a
// language written without them was never translated: it bypassed tr(), or was translated
// once, as the library loaded, before any catalogue was there.
void checkShownTexts(CBlock *root,
                     bool canCreate,
                     const QString &file,
                     const CatalogueFile &catalogue,
                     Finding *finding)
{
    // Declared before catalogues and so destroyed after it: the scope spans the installation and
    // the clean-up.
    const TranslatorWatch::Ours ours;
    Catalogues catalogues;
    QString error;
    // A catalogue that cannot be installed leaves the finding as the lookup made it.
    if (!catalogues.install(catalogue.language, {file}, &error))
        return;
    QStringList untranslated;
    const QVector<ShownText> texts = shownTexts(root, canCreate);
    for (const ShownText &shown : texts) {
        if (hasChineseCharacters(shown.text))
            untranslated.append(QStringLiteral("%1 (%2)").arg(quoted(shown.text), shown.where));
    }
    // The place is part of the entry, so a text shown in two places is still named twice.
    untranslated.removeDuplicates();
    if (untranslated.isEmpty())
        return;
    finding->status = Finding::Fail;
    finding->reason
            = QStringLiteral("the block shows %1 in %2, which is written without Chinese "
                             "characters, so the text was not translated: pass it through tr() "
                             "where it is shown, not once as the library loads, and run the "
                             "target %3_lupdate")
                      .arg(untranslated.join(QStringLiteral(", ")),
                           catalogue.language,
                           blockName(file));
}
} // namespace

// True means that a finding was added. False also covers a file whose symbols could not be read,
// so it is no proof that the imports are absent.
bool checkTranslatorImports(const QString &file, Findings *findings)
{
    // Files that are no block plug-ins, or no ELF files, are the loader's to refuse.
    if (Discovery::readRecord(file).identifier != QLatin1String(CBlock_iid))
        return false;
    QByteArrayList symbols;
    QString error;
    if (!ElfSymbols::imported(file, &symbols, &error))
        return false;
    QStringList found;
    for (const TranslatorImport &import : kTranslatorImports) {
        for (const QByteArray &symbol : qAsConst(symbols)) {
            if (symbol.startsWith(import.prefix)) {
                found.append(QLatin1String(import.name));
                // One match is enough: two overloads of QTranslator::load put its name in the
                // message once.
                break;
            }
        }
    }
    if (found.isEmpty())
        return false;
    findings->fail(QStringLiteral("translators"),
                   QStringLiteral("the plug-in imports %1, so it loads or installs catalogues of "
                                  "its own; a host installs the catalogues of its language for "
                                  "every block, so leave that to it and give fbd_add_block the "
                                  ".ts files")
                           .arg(found.join(QStringLiteral(" and "))));
    return true;
}

// Looks the block's texts up in each of its catalogues. A run that resumes after a
// catalogue that crashed Qt continues with the next one.
void checkCatalogues(CBlock *root,
                     bool canCreate,
                     const QString &file,
                     const QVector<BlockText> &texts,
                     const DamagedCatalogues &damaged,
                     const std::function<void(const QString &)> &begin,
                     Findings *findings)
{
    FindingList misnamed;
    const QVector<CatalogueFile> catalogueList = findCatalogues(file, &misnamed);
    // Skipping runs through damaged.after itself: with catalogues a, b, c and after = b, the first
    // one looked at is c. This relies on findCatalogues() giving the same order in both runs.
    bool skipping = !damaged.after.isEmpty();
    bool looked = false;
    // Left out of a resumed run, so that they are not told twice.
    if (!skipping)
        findings->add(misnamed);
    const QString name = blockName(file);
    const QString source = Catalogues::sourceLanguage(file);
    for (const CatalogueFile &catalogue : catalogueList) {
        if (skipping) {
            skipping = catalogue.path != damaged.after;
            continue;
        }
        if (damaged.paths.contains(catalogue.path))
            continue;
        looked = true;
        // Only the language counts, not the country: an en_GB catalogue is treated as the source
        // language of an en_US block.
        if (QLocale(catalogue.language).language() == QLocale(source).language()) {
            findings->ok(QStringLiteral("catalogue ") + QFileInfo(catalogue.path).fileName(),
                         QStringLiteral("%1 is the block's source language, so its texts show as "
                                        "written where this catalogue has none")
                                 .arg(source));
            continue;
        }
        begin(catalogueStep(QStringLiteral("catalogues"), catalogue.path));
        Finding finding = checkCatalogue(catalogue, texts, name);
        // Where a language is itself written with Chinese characters, finding them on the block
        // proves nothing, so the shown texts are tested for the other languages only.
        if (finding.status == Finding::Ok && !writtenWithChineseCharacters(catalogue.language))
            checkShownTexts(root, canCreate, file, catalogue, &finding);
        findings->add({finding});
    }
    // Ends the step of the last catalogue, so that nothing after it is put down to that file.
    begin(QStringLiteral("catalogues"));
    // Reached with catalogues present but each one skipped or damaged. If there are only misnamed
    // files, neither branch applies.
    if (!looked && !catalogueList.isEmpty())
        findings->ok(QStringLiteral("catalogues"),
                     QStringLiteral("no catalogue left to look in; the damaged ones are told "
                                    "above"));
    else if (catalogueList.isEmpty() && misnamed.isEmpty())
        findings->ok(QStringLiteral("catalogues"),
                     QStringLiteral("none beside the plug-in, so the block shows its source "
                                    "texts in every language"));
}
