#pragma once

#include "blockplugin.h"

#include <QStringList>
#include <QVector>

class QCommandLineParser;

// The block plug-ins that a command line asks for: the file of --plugin, or those a search
// finds, probed in children.

struct FoundBlocks
{
    QVector<BlockPlugin> plugins;
    // Why each file that could not be used was skipped.
    QStringList errors;
    // Set when the command cannot go on; it has been told.
    int failure = -1;
};

// The block plug-ins for the command line: the file of --plugin (probed only when probe is
// set), else those a search finds, probed in children; what was skipped is told.
FoundBlocks findBlocks(const QCommandLineParser &parser, bool probe, bool useCache = true);
