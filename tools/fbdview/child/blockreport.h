#pragma once

#include <QStringList>

#include <memory>

class CBlock;
struct BlockAnswer;
struct LoadedPlugin;

// A new block with the NAME=VALUE assignments written into it; answer, which must outlive
// the block, records what the block reported. Returns null after a usage error, which has
// been reported already (also as JSON when json is set).
std::unique_ptr<CBlock> configuredBlock(const LoadedPlugin &plugin,
                                        const QStringList &assignments,
                                        BlockAnswer *answer,
                                        bool json = false);
// Completes the answer with the block's check and every parameter's value, as check and
// edit print it.
void finishAnswer(CBlock *block, BlockAnswer *answer);
// The answer as one line of JSON.
QByteArray answerJson(const BlockAnswer &answer);
// 0 when the answer says the block is valid, else 1.
int answerExitCode(const BlockAnswer &answer);
