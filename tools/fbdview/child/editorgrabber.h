#pragma once

#include <QElapsedTimer>
#include <QPixmap>
#include <QPointer>
#include <QStringList>
#include <QTimer>

class CBlock;
class QWidget;

// Runs a block's editor and closes it as a user would: grabs the first modal window that
// shows while the edit runs, cancels it (or presses OK, when asked to) and cancels later
// ones, and hides one that stays open.
class EditorGrabber
{
public:
    enum Close { Cancel, Accept };

    // What one edit showed.
    struct Run
    {
        // Modal windows that showed while editParam ran, the first among them.
        int modalWindows = 0;
        // Whether one had to be hidden, as it did not close when asked.
        bool stuck = false;
        // Windows still shown after editParam returned, by class; they are hidden.
        QStringList leftOpen;
    };

    EditorGrabber();

    // Calls block->editParam(parameter); the picture of its first window, or null if none
    // showed.
    QPixmap grab(CBlock *block, const QString &parameter, Close close = Cancel);
    // What the last grab saw.
    const Run &lastRun() const { return m_run; }

private:
    void poll();

    QTimer m_timer;
    QElapsedTimer m_clock;
    QPointer<QWidget> m_window;
    QPixmap m_picture;
    Close m_close = Cancel;
    Run m_run;
};
