#pragma once

#include "childrequest.h"

#include <QStringList>
#include <QtGlobal>

class ChildChannel;
class QString;
struct LoadedPlugin;

// The child's side of fbdview's commands: each loads what the parent asked for, runs the
// plug-in's code on it, prints, and tells the parent through its channel.

// Loads the plug-in of the request and runs the command on it. work is the command's own
// code; it prints, and tells the parent through channel.
using ChildWork
        = int (*)(const ChildRequest &request, const LoadedPlugin &plugin, ChildChannel *channel);
int runInChild(const ChildRequest &request, ChildWork work);

// describe: prints the description of a new block of plugin.
int describeInChild(const ChildRequest &request, const LoadedPlugin &plugin, ChildChannel *channel);
// check --set: the block's messages and its check.
int checkInChild(const ChildRequest &request, const LoadedPlugin &plugin, ChildChannel *channel);
// check --batch: checks the lines that the parent hands over through the pipe of --lines.
int batchInChild(const ChildRequest &request, const LoadedPlugin &plugin, ChildChannel *channel);
// edit: runs the block's editor in a window.
int editInChild(const ChildRequest &request, const LoadedPlugin &plugin, ChildChannel *channel);
// render: pictures of the icon and of each editor, sent to the parent.
int renderInChild(const ChildRequest &request, const LoadedPlugin &plugin, ChildChannel *channel);

namespace Probe {
// The probes of files, one after the other in this process. Before each it sends "probing"
// with the file's index among them and begins a step of its own, so that what goes wrong is
// told of that file alone.
int probeChild(const QString &language, const QStringList &files);
} // namespace Probe
