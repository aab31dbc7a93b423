/*
 * Makes sure the output folder exists and is writable before any work on the block starts, and
 * answers ExitUsage if not. The request then goes to runCommandOnBlock(), whose result becomes the
 * exit code.
 */
#include "render.h"

#include "blockrunner.h"
#include "exitcode.h"
#include "output.h"

#include <QDir>
#include <QFileInfo>

int renderCommand(const RenderOptions &options)
{
    const QString &folder = options.out;
    const QString shown = QDir::toNativeSeparators(folder);
    if (!QDir().mkpath(folder)) {
        printError(QStringLiteral("cannot create the folder %1").arg(shown));
        return ExitUsage;
    }
    if (!QFileInfo(folder).isWritable()) {
        printError(QStringLiteral("cannot write to the folder %1").arg(shown));
        return ExitUsage;
    }
    return runCommandOnBlock(options.blocks, options.request(), folder);
}
