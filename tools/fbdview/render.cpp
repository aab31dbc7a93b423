#include "render.h"

#include "describe.h"
#include "output.h"
#include "parameterwriter.h"
#include "pluginfinder.h"

#include <cblock.h>

#include <QApplication>
#include <QBuffer>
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

    QPixmap grab(CBlock *block, const QString &parameter)
    {
        m_picture = QPixmap();
        m_window.clear();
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
        if (window == m_window) {
            if (m_clock.elapsed() > kCloseTimeoutMs)
                window->hide();
            return;
        }
        if (!window->windowHandle() || !window->windowHandle()->isExposed())
            return;
        if (m_picture.isNull())
            m_picture = window->grab();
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

bool save(const QPixmap &picture, const QString &path)
{
    QByteArray png;
    QBuffer buffer(&png);
    QString error;
    if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "PNG")) {
        printError(
                QStringLiteral("cannot make the picture %1").arg(QDir::toNativeSeparators(path)));
        return false;
    }
    if (!writeFile(path, png, &error)) {
        printError(error);
        return false;
    }
    printLine(QDir::toNativeSeparators(path));
    return true;
}
} // namespace

int renderBlock(const BlockPlugin &plugin, const QString &folder)
{
    const QString shown = QDir::toNativeSeparators(folder);
    if (!QDir().mkpath(folder)) {
        printError(QStringLiteral("cannot create the folder %1").arg(shown));
        return ExitUsage;
    }
    if (!QFileInfo(folder).isWritable()) {
        printError(QStringLiteral("cannot write to the folder %1").arg(shown));
        return ExitUsage;
    }

    std::unique_ptr<CBlock> block = PluginFinder::makeBlock(plugin);
    if (!block)
        return ExitUsage;
    const QDir dir(folder);
    const QString type = safeFileName(block->blockType());

    int result = ExitOk;
    const QIcon icon = block->blockIcon();
    if (icon.isNull()) {
        printError(QStringLiteral("the block %1 has no icon").arg(quoted(block->blockType())));
        result = ExitFindings;
    } else if (!save(icon.pixmap(naturalSize(icon)),
                     dir.filePath(type + QStringLiteral("-icon.png")))) {
        return ExitUsage;
    }

    QStringList editors{QString()};
    const auto propertyList = ParameterWriter::parameters(block->metaObject());
    for (const QMetaProperty &property : propertyList)
        editors.append(QString::fromUtf8(property.name()));

    EditorGrabber grabber;
    for (const QString &parameter : editors) {
        // Each picture shows an editor as a new block opens it.
        block = PluginFinder::newBlock(plugin);
        const QPixmap picture = grabber.grab(block.get(), parameter);
        if (picture.isNull()) {
            printError(QStringLiteral("editParam(%1) showed no dialog").arg(quoted(parameter)));
            result = ExitFindings;
            continue;
        }
        const QString suffix
                = parameter.isEmpty() ? QString() : QLatin1Char('-') + safeFileName(parameter);
        if (!save(picture,
                  dir.filePath(type + QStringLiteral("-edit") + suffix + QStringLiteral(".png"))))
            return ExitUsage;
    }
    return result;
}
