#pragma once

class ChildChannel;
class QCommandLineParser;
struct LoadedPlugin;

// render --out DIR: pictures of the block's icon and of each of its editors, made in a child
// and written into DIR by this process, which prints the files written.
int renderCommand(const QCommandLineParser &parser);
int renderInChild(const QCommandLineParser &parser,
                  const LoadedPlugin &plugin,
                  ChildChannel *channel);
