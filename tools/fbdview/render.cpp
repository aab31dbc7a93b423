/*
 * Draws a block's icon and its editors and sends them as PNG files over the channel.
 * renderCommand() checks the folder before the work starts; renderInChild() makes the pictures,
 * with a new block for each editor. An editor blocks its caller while it is open, so EditorGrabber
 * works from a timer that fires inside the editor's own event loop.
 */
#include "render.h"

#include "blockcommand.h"
#include "blockloader.h"
#include "childprocess.h"
#include "describe.h"
#include "output.h"
#include "parameterwriter.h"

#include <cblock.h>

#include <QApplication>
#include <QBuffer>
#include <QCommandLineParser>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWindow>

namespace {
constexpr int kPollMs = 10;
// How long a grabbed editor may take to close after it was asked to.
constexpr int kCloseTimeoutMs = 5000;

// Grabs the first modal window that shows while an edit runs and closes it as a user who
// cancels would; later ones are closed too, and one that stays open is hidden.
class EditorGrabber
{
public:
    EditorGrabber()
    {
        m_timer.setInterval(kPollMs);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { poll(); });
    }

    // Returns a null picture if no modal window was shown while editParam() ran.
    QPixmap grab(CBlock *block, const QString &parameter)
    {
        m_picture = QPixmap();
        m_window.clear();
        // The timer has to run before editParam(), which returns only after a modal editor has
        // closed.
        m_timer.start();
        block->editParam(parameter);
        m_timer.stop();
        return m_picture;
    }

private:
    void poll()
    {
        QWidget *window = QApplication::activeModalWidget();
        if (!window || !window->isVisible())
            return;
        // This window was asked to close before. After 5000 ms it is hidden, which it cannot
        // refuse and which ends the exec() of a dialog.
        if (window == m_window) {
            if (m_clock.elapsed() > kCloseTimeoutMs)
                window->hide();
            return;
        }
        // Until it is exposed the window is not on the screen yet; a later poll takes it.
        if (!window->windowHandle() || !window->windowHandle()->isExposed())
            return;
        if (m_picture.isNull())
            m_picture = window->grab();
        // Remembered so that the next poll waits instead of asking again. The QPointer becomes
        // null if the window is deleted, so a new window at the same address is not taken for it.
        m_window = window;
        m_clock.start();
        if (auto *dialog = qobject_cast<QDialog *>(window))
            dialog->reject();
        else
            window->close();
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    QPointer<QWidget> m_window;
    QPixmap m_picture;
};

// Sends the picture to the parent, which writes it.
bool save(const QPixmap &picture, const QString &name, ChildChannel *channel)
{
    // The picture is encoded in memory, as no file is written on this side.
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "PNG")) {
        printError(QStringLiteral("cannot make the picture %1").arg(name));
        return false;
    }
    channel->sendFile(name, png);
    return true;
}
} // namespace

int renderCommand(const QCommandLineParser &parser)
{
    const QString folder = parser.value(QStringLiteral("out"));
    const QString shown = QDir::toNativeSeparators(folder);
    if (!QDir().mkpath(folder)) {
        printError(QStringLiteral("cannot create the folder %1").arg(shown));
        return ExitUsage;
    }
    if (!QFileInfo(folder).isWritable()) {
        printError(QStringLiteral("cannot write to the folder %1").arg(shown));
        return ExitUsage;
    }
    return runOnBlock(parser);
}

int renderInChild(const QCommandLineParser &, const LoadedPlugin &plugin, ChildChannel *channel)
{
    std::unique_ptr<CBlock> block = makeBlock(plugin);
    if (!block)
        return ExitUsage;
    const QString type = safeFileName(block->blockType());

    // A missing icon or editor turns this into ExitFindings and the work goes on; a picture that
    // cannot be made or a block that cannot be created ends it at once.
    int result = ExitOk;
    const QIcon icon = block->blockIcon();
    if (icon.isNull()) {
        printError(QStringLiteral("the block %1 has no icon").arg(quoted(block->blockType())));
        result = ExitFindings;
    } else if (!save(icon.pixmap(naturalSize(icon)), type + QStringLiteral("-icon.png"), channel)) {
        return ExitUsage;
    }

    // The first entry is the empty parameter name, whose picture gets no suffix. With the type
    // Gain and a property factor, the files are Gain-edit.png and Gain-edit-factor.png, if
    // safeFileName() keeps those names.
    QStringList editors{QString()};
    const auto propertyList = ParameterWriter::parameters(block->metaObject());
    for (const QMetaProperty &property : propertyList)
        editors.append(QString::fromUtf8(property.name()));

    EditorGrabber grabber;
    for (const QString &parameter : editors) {
        // Each picture shows an editor as a new block opens it.
        block = newBlock(plugin);
        if (!block) {
            printError(noBlockMessage(plugin));
            return ExitUsage;
        }
        const QPixmap picture = grabber.grab(block.get(), parameter);
        if (picture.isNull()) {
            printError(QStringLiteral("editParam(%1) showed no dialog").arg(quoted(parameter)));
            result = ExitFindings;
            continue;
        }
        const QString suffix
                = parameter.isEmpty() ? QString() : QLatin1Char('-') + safeFileName(parameter);
        if (!save(picture,
                  type + QStringLiteral("-edit") + suffix + QStringLiteral(".png"),
                  channel))
            return ExitUsage;
    }
    return result;
}
