#include "edit.h"

#include "blockrunner.h"

int editCommand(const QCommandLineParser &parser)
{
    return runCommandOnBlock(parser);
}
