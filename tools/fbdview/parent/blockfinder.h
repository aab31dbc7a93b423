#pragma once

#include "blockplugin.h"
#include "options.h"

#include <QStringList>
#include <QVector>

#include <functional>

// The block plug-ins that a command's options ask for: the file of --plugin, or those that a
// search finds, probed in children.

struct FoundBlocks
{
    QVector<BlockPlugin> plugins;
    // Why each file that could not be used was skipped.
    QStringList errors;
    // The exit code when the command cannot continue; the reason has been reported.
    int failure = -1;
};

// How a command picks among the blocks found: the one block it works on, or every block of
// the type asked for (all without one).
enum class Pick { One, Matching };

// The block plug-ins for the options: the file of --plugin (probed only when probe is set), or
// else those that a search finds, probed in children. Skipped files are reported. A pick that
// would fail because of entries of the probe cache is made again on fresh probes of those
// files.
FoundBlocks findBlocks(const BlockOptions &options, bool probe, Pick pick, bool useCache = true);

// The files whose probe cache entries a failed pick of type depends on: all of them for a
// miss or a refusal, and those that declare the type key for an ambiguity. Empty when the
// pick succeeds or depends on fresh probes only.
QStringList filesToProbeAgain(const QVector<BlockPlugin> &plugins, const QString &type, Pick pick);

// The work of a command on the blocks found. fromCache is set when they came from the probe
// cache. work sets stale, and reports nothing, when a child found that a block it was given
// from the cache is no longer what the cache said.
using FoundWork = std::function<int(const FoundBlocks &found, bool fromCache, bool *stale)>;

// Finds the blocks and runs work on them. A cache that was wrong costs a search with fresh
// probes and a second run of work, never a wrong block, and nothing is reported twice.
int withFoundBlocks(const BlockOptions &options, bool probe, Pick pick, const FoundWork &work);
