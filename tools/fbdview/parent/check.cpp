#include "check.h"

#include "batch.h"
#include "blockcommand.h"

#include <QCommandLineParser>

int checkCommand(const QCommandLineParser &parser)
{
    if (parser.isSet(QStringLiteral("batch")))
        return batchCommand(parser);
    return runOnBlock(parser);
}
