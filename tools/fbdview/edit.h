#pragma once

class ChildChannel;
class QCommandLineParser;
struct LoadedPlugin;

// edit [PARAM]: applies the --set values, runs the block's editor for PARAM in a window and,
// once it closes, prints the parameters and the check as JSON.
int editCommand(const QCommandLineParser &parser);
int editInChild(const QCommandLineParser &parser,
                const LoadedPlugin &plugin,
                ChildChannel *channel);
