#include "editorgrabber.h"

#include "childchannel.h"
#include "quoting.h"

#include <cblock.h>

#include <QApplication>
#include <QDialog>
#include <QWindow>

namespace {
constexpr int kPollMs = 10;
// How long a grabbed editor may take to close after it was asked to.
constexpr int kCloseTimeoutMs = 5000;
} // namespace

EditorGrabber::EditorGrabber()
{
    m_timer.setInterval(kPollMs);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { poll(); });
}

QPixmap EditorGrabber::grab(CBlock *block, const QString &parameter, Close close)
{
    m_picture = QPixmap();
    m_window.clear();
    m_close = close;
    m_run = Run();
    const QWidgetList before = QApplication::topLevelWidgets();
    m_timer.start();
    {
        const NamedCall call(QStringLiteral("editParam(%1)").arg(quoted(parameter)));
        block->editParam(parameter);
    }
    m_timer.stop();
    // An editor that returns before its window closes leaves the window to a host that
    // moved on; hidden here, not closed, so that nothing deletes it under the block.
    const QWidgetList after = QApplication::topLevelWidgets();
    for (QWidget *widget : after) {
        if (!widget->isVisible() || before.contains(widget))
            continue;
        m_run.leftOpen.append(QString::fromUtf8(widget->metaObject()->className()));
        widget->hide();
    }
    return m_picture;
}

void EditorGrabber::poll()
{
    QWidget *window = QApplication::activeModalWidget();
    if (!window || !window->isVisible())
        return;
    if (window == m_window) {
        if (m_clock.elapsed() > kCloseTimeoutMs) {
            m_run.stuck = true;
            window->hide();
        }
        return;
    }
    if (!window->windowHandle() || !window->windowHandle()->isExposed())
        return;
    const bool first = m_run.modalWindows == 0;
    ++m_run.modalWindows;
    if (m_picture.isNull())
        m_picture = window->grab();
    m_window = window;
    m_clock.start();
    auto *dialog = qobject_cast<QDialog *>(window);
    // Later, from the event loop: an accept() that opens a window of its own must not
    // hold up the poll, which closes that one too.
    if (dialog && first && m_close == Accept)
        QTimer::singleShot(0, dialog, [dialog] { dialog->accept(); });
    else if (dialog)
        dialog->reject();
    else
        window->close();
}
