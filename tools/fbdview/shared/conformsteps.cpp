#include "conformsteps.h"

#include <QStringList>

namespace {
// A step that looks a block's texts up in one of its catalogues is named
// "<step>: catalogue <path>", so that the parent can name a catalogue that crashes Qt.
const QLatin1String kCatalogueStep(": catalogue ");

QStringList steps()
{
    QStringList names{QStringLiteral("loads"), QStringLiteral("interface")};
    for (const char *check : kConformChecks)
        names.append(QLatin1String(check));
    names.append(QStringLiteral("unload"));
    return names;
}
} // namespace

int conformStepIndex(const QString &step)
{
    const int at = step.indexOf(kCatalogueStep);
    return steps().indexOf(at < 0 ? step : step.left(at));
}

int conformStepCount()
{
    return steps().size();
}

QString conformStepName(int index)
{
    return steps().value(index);
}

QString catalogueStep(const QString &step, const QString &catalogue)
{
    return step + kCatalogueStep + catalogue;
}

QString damagedCatalogue(const QString &step)
{
    const int at = step.indexOf(kCatalogueStep);
    return at < 0 ? QString() : step.mid(at + kCatalogueStep.size());
}
