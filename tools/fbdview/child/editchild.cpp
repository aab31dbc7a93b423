#include "blockanswer.h"
#include "blockloader.h"
#include "blockreport.h"
#include "childchannel.h"
#include "childcommands.h"
#include "exitcode.h"
#include "output.h"
#include "parameterwriter.h"
#include "platform.h"

#include <cblock.h>

#include "childrequest.h"

int editInChild(const ChildRequest &request, const LoadedPlugin &plugin, ChildChannel *channel)
{
    // A name the block does not have is refused before any window opens.
    const QString &parameter = request.parameter;
    QMetaProperty property;
    QString error;
    if (!parameter.isEmpty()
        && !ParameterWriter::find(plugin.root->metaObject(), parameter, &property, &error)) {
        printError(QStringLiteral("edit: ") + error);
        return ExitUsage;
    }
    const QString problem = displayProblem();
    if (!problem.isEmpty()) {
        printError(problem);
        return ExitUsage;
    }
    BlockAnswer answer;
    const std::unique_ptr<CBlock> block = configuredBlock(plugin, request.sets, &answer);
    if (!block)
        return ExitUsage;
    // The editor waits for its user, so the call has no deadline.
    channel->beginUntimed(QStringLiteral("editParam"));
    block->editParam(parameter);
    finishAnswer(block.get(), &answer);
    printBytes(answerJson(answer) + '\n');
    return answerExitCode(answer);
}
