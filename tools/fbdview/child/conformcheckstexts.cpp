#include "conformchecksgroups.h"

#include "blockplugin.h"
#include "catalogues.h"
#include "conformsteps.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QLocale>

int TranslatorWatch::s_ours = 0;

TranslatorWatch::TranslatorWatch()
{
    QCoreApplication::instance()->installEventFilter(this);
}

TranslatorWatch::~TranslatorWatch()
{
    QCoreApplication::instance()->removeEventFilter(this);
}

int TranslatorWatch::take()
{
    const int seen = m_seen;
    m_seen = 0;
    return seen;
}

bool TranslatorWatch::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::LanguageChange && watched == QCoreApplication::instance()
        && s_ours == 0)
        ++m_seen;
    return false;
}

// Looks the block's texts up in each of its catalogues. A run that resumes after a
// catalogue that brought Qt down goes on with the next one.
void checkCatalogues(const QString &file,
                     const QVector<BlockText> &texts,
                     const DamagedCatalogues &damaged,
                     const std::function<void(const QString &)> &begin,
                     Findings *findings)
{
    FindingList misnamed;
    const QVector<CatalogueFile> catalogueList = findCatalogues(file, &misnamed);
    bool skipping = !damaged.after.isEmpty();
    bool looked = false;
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
        if (QLocale(catalogue.language).language() == QLocale(source).language()) {
            findings->ok(QStringLiteral("catalogue ") + QFileInfo(catalogue.path).fileName(),
                         QStringLiteral("%1 is the block's source language, so its texts show as "
                                        "written where this catalogue has none")
                                 .arg(source));
            continue;
        }
        begin(catalogueStep(QStringLiteral("catalogues"), catalogue.path));
        findings->add({checkCatalogue(catalogue, texts, name)});
    }
    begin(QStringLiteral("catalogues"));
    if (!looked && !catalogueList.isEmpty())
        findings->ok(QStringLiteral("catalogues"),
                     QStringLiteral("no catalogue left to look in; the damaged ones are told "
                                    "above"));
    else if (catalogueList.isEmpty() && misnamed.isEmpty())
        findings->ok(QStringLiteral("catalogues"),
                     QStringLiteral("none beside the plug-in, so the block shows its source "
                                    "texts in every language"));
}
