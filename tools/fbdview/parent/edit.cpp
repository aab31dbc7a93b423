/*
 * Hands the edit request to the same single-block runner as describe.
 */
#include "edit.h"

#include "blockrunner.h"

int editCommand(const EditOptions &options)
{
    return runCommandOnBlock(options.blocks, options.request());
}
