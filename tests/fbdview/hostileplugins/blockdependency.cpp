#include <QString>

// The display name of the block that links this library.
QString dependentBlockName()
{
    return QStringLiteral("Dependent");
}
