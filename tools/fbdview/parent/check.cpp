/*
 * Hands --batch to its own command; otherwise one child checks one block.
 */
#include "check.h"

#include "batch.h"
#include "blockrunner.h"

int checkCommand(const CheckOptions &options)
{
    if (options.batch)
        return batchCommand(options);
    return runCommandOnBlock(options.blocks, options.request());
}
