#pragma once

#include "blockplugin.h"
#include "options.h"

#include <QStringList>
#include <QVector>

#include <functional>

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

// How a command picks among the blocks found: the one block it works on, or every block of
// the type asked for (all without one).
enum class Pick { One, Matching };

// The block plug-ins for the command line: the file of --plugin (probed only when probe is
// set), else those a search finds, probed in children; what was skipped is told. A pick
// that would fail on entries of the probe cache is made on fresh probes of those files.
FoundBlocks findBlocks(const BlockOptions &options, bool probe, Pick pick, bool useCache = true);

// The files whose entries from the probe cache a failed pick of type rests on: all of them
// for a miss or a refusal, those that declare the type key for an ambiguity. Empty when the
// pick holds or rests on fresh probes alone.
QStringList filesToProbeAgain(const QVector<BlockPlugin> &plugins, const QString &type, Pick pick);

// The work of a command on the blocks found. fromCache says that they came through the probe
// cache; work sets stale, and tells nothing, when a child found that a block it was handed
// from the cache is no longer what the cache said.
using FoundWork = std::function<int(const FoundBlocks &found, bool fromCache, bool *stale)>;

// Finds the blocks and runs work on them. A cache that was wrong costs a search by fresh
// probes and a second run of work, never a wrong block: what was told is told once.
int withFoundBlocks(const BlockOptions &options, bool probe, Pick pick, const FoundWork &work);
