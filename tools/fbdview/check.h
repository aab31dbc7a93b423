#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <memory>

class CBlock;
class ChildChannel;
class ParameterWriter;
class QCommandLineParser;
struct LoadedPlugin;

// check: applies --set values to a new block and prints its messages and its check, as
// "text" or "json"; with --batch, checks JSON Lines (see batch.h).
int checkCommand(const QCommandLineParser &parser);
int checkInChild(const QCommandLineParser &parser,
                 const LoadedPlugin &plugin,
                 ChildChannel *channel);

// A new block with the NAME=VALUE assignments written into it, reported through writer; null
// after a usage error, which has been told already, also as JSON when json is set.
std::unique_ptr<CBlock> configuredBlock(const LoadedPlugin &plugin,
                                        const QStringList &assignments,
                                        std::unique_ptr<ParameterWriter> *writer,
                                        bool json = false);
// The parameters, the messages and the check of a configured block, as check prints them.
QJsonObject blockReport(CBlock *block, const ParameterWriter &writer);
// 0 when the report says the block is valid, else 1.
int reportExitCode(const QJsonObject &report);
