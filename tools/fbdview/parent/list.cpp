/*
 * Prints a tab-separated line for each plug-in that the search returned and --type lets through,
 * then the search's errors, and turns the two into the exit status. Errors beside a listed plug-in
 * give ExitFindings, and an empty listing gives ExitUsage whether or not there were errors.
 */
#include "list.h"

#include "blockfinder.h"
#include "discovery.h"
#include "escaping.h"
#include "exitcode.h"
#include "output.h"
#include "quoting.h"

int listCommand(const ListOptions &options)
{
    const FoundBlocks found = findBlocks(options.blocks, true, Pick::Matching);
    // A negative failure means that the search went through; zero or more is itself the exit
    // status.
    if (found.failure >= 0)
        return found.failure;
    const QString &type = options.blocks.type;
    bool listed = false;
    for (const BlockPlugin &plugin : found.plugins) {
        if (!type.isEmpty() && plugin.typeKey != type)
            continue;
        // Escaped, so that a plug-in's texts cannot add a field or a line.
        printLine(QStringList{fieldText(plugin.file),
                              fieldText(plugin.className),
                              fieldText(plugin.typeKey),
                              fieldText(plugin.displayName)}
                          .join(QLatin1Char('\t')));
        listed = true;
    }
    for (const QString &error : found.errors)
        printError(QStringLiteral("skipped ") + error);
    // Plug-ins may have been found and all passed over for their type key, so the message names
    // the type.
    if (!listed) {
        const QString searched = Discovery::searched();
        printError(type.isEmpty() ? QStringLiteral("no usable block plug-in in %1").arg(searched)
                                  : QStringLiteral("no usable block of the type %1 in %2")
                                            .arg(quoted(type), searched));
        return ExitUsage;
    }
    // Something was listed, but a plug-in that a host would find cannot be used.
    return found.errors.isEmpty() ? ExitOk : ExitFindings;
}
