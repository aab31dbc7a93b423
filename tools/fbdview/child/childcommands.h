#pragma once

#include "childrequest.h"

#include <QStringList>
#include <QtGlobal>

class ChildChannel;
class QString;
struct LoadedPlugin;

// The child's side of fbdview's commands: each runs the plug-in's code that the parent asked
// for, prints, and reports to the parent over its channel.

// Loads the plug-in of the request and runs work, the command's own code, on it.
using ChildWork
        = int (*)(const ChildRequest &request, const LoadedPlugin &plugin, ChildChannel *channel);
int runInChild(const ChildRequest &request, ChildWork work);

// describe: prints the description of a new block of plugin.
int describeInChild(const ChildRequest &request, const LoadedPlugin &plugin, ChildChannel *channel);
// check --set: the block's messages and its check.
int checkInChild(const ChildRequest &request, const LoadedPlugin &plugin, ChildChannel *channel);
// check --batch: checks the lines that the parent writes into the pipe of request.lines.
int batchInChild(const ChildRequest &request, const LoadedPlugin &plugin, ChildChannel *channel);
// edit: runs the block's editor in a window.
int editInChild(const ChildRequest &request, const LoadedPlugin &plugin, ChildChannel *channel);
// render: pictures of the icon and of each editor, sent to the parent.
int renderInChild(const ChildRequest &request, const LoadedPlugin &plugin, ChildChannel *channel);

namespace Probe {
// Probes files one after the other in this process. Before each file it sends "probing" with
// the file's index and begins a step of its own, so that a crash or a hang is reported for
// that file only.
int probeChild(const QString &language, const QStringList &files);
} // namespace Probe
