#include "editorgrabber.h"

#include "childprocess.h"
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

QPixmap EditorGrabber::grab(CBlock *block, const QString &parameter)
{
    m_picture = QPixmap();
    m_window.clear();
    m_timer.start();
    {
        const PluginCall call(QStringLiteral("editParam(%1)").arg(quoted(parameter)));
        block->editParam(parameter);
    }
    m_timer.stop();
    return m_picture;
}

void EditorGrabber::poll()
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
