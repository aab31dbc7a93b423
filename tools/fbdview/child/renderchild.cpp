/*
 * Draws a block's icon and its editors as PNG pictures and hands them to the parent over the
 * channel. One block gives the type name, the icon and the list of parameters; after that each
 * editor gets a block of its own. A step is announced before each call into the plug-in, so a
 * crash can be tied to that call. Missing icons and dialogs are noted in the result and the run
 * goes on, while a picture that cannot be saved or a block that cannot be made ends it.
 */
#include "blockdescription.h"
#include "blockloader.h"
#include "childchannel.h"
#include "childcommands.h"
#include "editorgrabber.h"
#include "escaping.h"
#include "exitcode.h"
#include "iconcheck.h"
#include "output.h"
#include "parameterwriter.h"
#include "quoting.h"

#include <cblock.h>

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QPixmap>

namespace {
// Sends the picture to the parent, which writes it.
bool save(const QPixmap &picture, const QString &name, ChildChannel *channel)
{
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "PNG")) {
        printError(QStringLiteral("cannot make the picture %1").arg(name));
        return false;
    }
    channel->sendFile(name, png);
    return true;
}

// Deletes the block as its own step, so that a fault in its destructor is named so.
void endBlock(std::unique_ptr<CBlock> *block)
{
    // After a failed newBlock() there is nothing to delete, so no destructor step is announced.
    if (!*block)
        return;
    ChildChannel::beginStep(QStringLiteral("the destructor"));
    block->reset();
}
} // namespace

int renderInChild(const ChildRequest &, const LoadedPlugin &plugin, ChildChannel *channel)
{
    ChildChannel::beginStep(QStringLiteral("newInstance"));
    std::unique_ptr<CBlock> block = makeBlock(plugin);
    if (!block)
        return ExitUsage;
    ChildChannel::beginStep(QStringLiteral("blockType"));
    // Kept as a string because the file names below need it after this first block is gone.
    const QString type = safeFileName(block->blockType());

    int result = ExitOk;
    ChildChannel::beginStep(QStringLiteral("blockIcon"));
    const QIcon icon = block->blockIcon();
    const QString iconMissing = iconProblem(icon, blockName(plugin.file));
    if (!iconMissing.isEmpty()) {
        printError(QStringLiteral("the block %1 has no icon to draw: %2")
                           .arg(quoted(block->blockType()), iconMissing));
        result = ExitFindings;
    } else if (!save(icon.pixmap(naturalSize(icon)), type + QStringLiteral("-icon.png"), channel)) {
        // Without this the unique_ptr would delete the block on return, still under the blockIcon
        // step.
        endBlock(&block);
        return ExitUsage;
    }

    // The empty name comes first and gives the picture without a suffix, "-edit.png"; a parameter
    // gain adds "-gain" if safeFileName() leaves the name as it is.
    QStringList editors{QString()};
    const auto propertyList = ParameterWriter::parameters(block->metaObject());
    for (const QMetaProperty &property : propertyList)
        editors.append(QString::fromUtf8(property.name()));

    EditorGrabber grabber;
    for (const QString &parameter : editors) {
        // Each picture shows an editor as a new block opens it.
        endBlock(&block);
        ChildChannel::beginStep(QStringLiteral("newInstance"));
        block = newBlock(plugin);
        if (!block) {
            printError(noBlockMessage(plugin));
            return ExitUsage;
        }
        ChildChannel::beginStep(QStringLiteral("editParam(%1)").arg(quoted(parameter)));
        const QPixmap picture = grabber.grab(block.get(), parameter);
        if (picture.isNull()) {
            printError(QStringLiteral("editParam(%1) showed no dialog").arg(quoted(parameter)));
            result = ExitFindings;
            // The block stays alive here; the next round, or the call after the loop, deletes it.
            continue;
        }
        const QString suffix
                = parameter.isEmpty() ? QString() : QLatin1Char('-') + safeFileName(parameter);
        if (!save(picture,
                  type + QStringLiteral("-edit") + suffix + QStringLiteral(".png"),
                  channel)) {
            endBlock(&block);
            return ExitUsage;
        }
    }
    endBlock(&block);
    return result;
}
