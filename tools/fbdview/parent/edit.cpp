#include "edit.h"

#include "blockcommand.h"

int editCommand(const QCommandLineParser &parser)
{
    return runOnBlock(parser);
}
