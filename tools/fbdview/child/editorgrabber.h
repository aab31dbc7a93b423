#pragma once

#include <QElapsedTimer>
#include <QPixmap>
#include <QPointer>
#include <QStringList>
#include <QTimer>

class CBlock;
class QWidget;

// Runs a block's editor and closes it as a user would: it grabs the first modal window that
// shows while the edit runs, closes it as asked (Cancel by default), cancels any later ones,
// and hides a window that stays open.
class EditorGrabber
{
public:
    enum Close {
        // reject(), as a host that closes the dialog does.
        Cancel,
        // accept(), as OK does.
        Accept,
        // A click on the dialog's Cancel button.
        CancelButton,
        // The Escape key, pressed where the focus is.
        Escape,
        // The host deletes the block while the dialog is open, then the dialog is rejected.
        DeleteBlock,
        // The host deletes the dialog while it is open.
        DeleteDialog,
    };

    // What one edit showed.
    struct Run
    {
        // Modal windows that showed while editParam ran, the first among them.
        int modalWindows = 0;
        // Whether one had to be hidden, as it did not close when asked.
        bool stuck = false;
        // Windows still shown after editParam returned, by class; they are hidden.
        QStringList leftOpen;
        // Windows that the edit made and did not delete, hidden, by class.
        QStringList leftBehind;
        // How the first dialog finished (QDialog::finished), or -1 if it did not.
        int result = -1;
        // With CancelButton: whether the first dialog had one.
        bool cancelButton = false;
        // With change: how many widgets took another value.
        int changed = 0;
        // With DeleteBlock: whether the block was deleted, and whether the memory it held
        // was written after that.
        bool blockDeleted = false;
        bool writtenAfterDelete = false;
        // What the first window showed: its title, and the texts of its labels, buttons,
        // group boxes and choice boxes.
        QStringList texts;
    };

    EditorGrabber();
    ~EditorGrabber();
    EditorGrabber(const EditorGrabber &) = delete;
    EditorGrabber &operator=(const EditorGrabber &) = delete;

    // Calls block->editParam(parameter); the picture of its first window, or null if none
    // showed. With change, every editable widget of the first window takes another value
    // before it is closed. With DeleteBlock the grabber owns the block: it is gone after.
    QPixmap
    grab(CBlock *block, const QString &parameter, Close close = Cancel, bool change = false);
    // What the last grab saw.
    const Run &lastRun() const { return m_run; }

    // Deletes the windows that editors left open or did not delete, naming each, so that a
    // fault as one goes names the editor rather than the end of the process.
    void deleteLeftOpen();
    // How many windows editors have left so far; and the classes of those left hidden since
    // that count that still exist, such as after their blocks were deleted.
    int leftCount() const { return int(m_leftOpen.size()); }
    QStringList stillLeftBehind(int from) const;

private:
    void poll();
    void act(QWidget *window);
    // Destroys the block while its editor runs, and keeps its memory to see later writes.
    void destroyBlock();

    QTimer m_timer;
    QElapsedTimer m_clock;
    QPointer<QWidget> m_window;
    QPixmap m_picture;
    Close m_close = Cancel;
    bool m_change = false;
    CBlock *m_block = nullptr;
    QString m_parameter;
    // The block's memory after its destructor ran, kept until editParam returns.
    void *m_remains = nullptr;
    size_t m_remainsSize = 0;
    struct Left
    {
        QString call;
        QPointer<QWidget> window;
        bool shown;
    };
    QVector<Left> m_leftOpen;
    Run m_run;
};
