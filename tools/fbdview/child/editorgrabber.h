#pragma once

#include <QElapsedTimer>
#include <QPixmap>
#include <QPointer>
#include <QTimer>

class CBlock;
class QWidget;

// Runs a block's editor and closes it as a user who cancels would: grabs the first modal
// window that shows while the edit runs, closes it and later ones, and hides one that
// stays open.
class EditorGrabber
{
public:
    EditorGrabber();

    // Calls block->editParam(parameter); the picture of its first window, or null if none
    // showed.
    QPixmap grab(CBlock *block, const QString &parameter);

private:
    void poll();

    QTimer m_timer;
    QElapsedTimer m_clock;
    QPointer<QWidget> m_window;
    QPixmap m_picture;
};
