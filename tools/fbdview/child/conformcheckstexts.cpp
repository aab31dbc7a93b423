#include "conformchecksgroups.h"

#include "blockplugin.h"
#include "conformsteps.h"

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
    if (!skipping)
        findings->add(misnamed);
    const QString name = blockName(file);
    for (const CatalogueFile &catalogue : catalogueList) {
        if (skipping) {
            skipping = catalogue.path != damaged.after;
            continue;
        }
        if (damaged.paths.contains(catalogue.path))
            continue;
        begin(catalogueStep(QStringLiteral("catalogues"), catalogue.path));
        findings->add({checkCatalogue(catalogue, texts, name)});
    }
    begin(QStringLiteral("catalogues"));
    if (catalogueList.isEmpty() && misnamed.isEmpty())
        findings->ok(QStringLiteral("catalogues"),
                     QStringLiteral("none beside the plug-in, so the block shows its source "
                                    "texts in every language"));
}
