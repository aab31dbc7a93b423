#include "check.h"

#include "batch.h"
#include "blockrunner.h"

#include <QCommandLineParser>

int checkCommand(const QCommandLineParser &parser)
{
    if (parser.isSet(QStringLiteral("batch")))
        return batchCommand(parser);
    return runCommandOnBlock(parser);
}
