#pragma once

#include <QStringList>
#include <QtGlobal>

class ChildChannel;
class QCommandLineParser;
class QString;
struct LoadedPlugin;

// The child's side of fbdview's commands: each loads what the parent asked for, runs the
// plug-in's code on it, prints, and tells the parent through its channel.

// Loads the plug-in of --plugin and runs the command on it. work is the command's own code;
// it prints, and tells the parent through channel.
using ChildWork = int (*)(const QCommandLineParser &parser,
                          const LoadedPlugin &plugin,
                          ChildChannel *channel);
int runInChild(const QCommandLineParser &parser, const QString &command, ChildWork work);

// The child's watch page (see ChildWatch) from --progress; false when the parent gave none.
bool mapProgress(const QCommandLineParser &parser);

// describe: prints the description of a new block of plugin.
int describeInChild(const QCommandLineParser &parser,
                    const LoadedPlugin &plugin,
                    ChildChannel *channel);
// check --set: the block's messages and its check.
int checkInChild(const QCommandLineParser &parser,
                 const LoadedPlugin &plugin,
                 ChildChannel *channel);
// check --batch: checks the lines that the parent hands over through the pipe of --lines.
int batchInChild(const QCommandLineParser &parser,
                 const LoadedPlugin &plugin,
                 ChildChannel *channel);
// edit: runs the block's editor in a window.
int editInChild(const QCommandLineParser &parser,
                const LoadedPlugin &plugin,
                ChildChannel *channel);
// render: pictures of the icon and of each editor, sent to the parent.
int renderInChild(const QCommandLineParser &parser,
                  const LoadedPlugin &plugin,
                  ChildChannel *channel);

namespace Probe {
// The probes of files, one after the other in this process. Before each it sends "probing"
// with the file's index among them and begins a step of its own, so that what goes wrong is
// told of that file alone.
int probeChild(const QString &language, const QStringList &files);
} // namespace Probe
