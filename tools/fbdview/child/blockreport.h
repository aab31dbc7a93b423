#pragma once

#include <QJsonObject>
#include <QStringList>

#include <memory>

class CBlock;
class ParameterWriter;
struct LoadedPlugin;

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
