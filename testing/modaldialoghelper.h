// Drives a modal dialog from inside its own event loop, as a user would.
//
// Arm the helper, then call exec() (directly or through code that calls it). The helper
// polls QApplication::activeModalWidget() until a dialog is shown and exposed, runs the
// action on it once, and, if the dialog is still open after the timeout, rejects it and
// every modal window above it (such as a message box that its accept() opened) so that a
// fault fails the test instead of hanging it.
#pragma once

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>
#include <QVector>
#include <QWindow>

#include <functional>

class ModalDialogHelper
{
public:
    using Action = std::function<void(QDialog *)>;

    explicit ModalDialogHelper(Action action, int timeoutMs = 10000)
        : m_action(std::move(action))
        , m_timeoutMs(timeoutMs)
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { poll(); });
        // A timer of its own: Qt fires no timer again while its handler runs, and the action
        // runs in the poll's, where a nested dialog's event loop keeps it.
        m_deadline.setSingleShot(true);
        QObject::connect(&m_deadline, &QTimer::timeout, &m_deadline, [this] { expire(); });
    }

    ModalDialogHelper(const ModalDialogHelper &) = delete;
    ModalDialogHelper &operator=(const ModalDialogHelper &) = delete;

    // Starts polling; call it right before the code that runs exec().
    void arm()
    {
        m_dialog.clear();
        m_acted = false;
        m_forcedClose = false;
        m_timer.start();
        m_deadline.start(m_timeoutMs);
    }

    // The dialog that the action ran on, while it exists.
    QDialog *dialog() const { return m_dialog; }
    // Whether the action ran on a shown dialog.
    bool acted() const { return m_acted; }
    // Whether the helper had to reject a dialog that was still open after the timeout.
    bool forcedClose() const { return m_forcedClose; }
    // A dialog was found, the action ran, and the dialog closed without help.
    bool succeeded() const { return m_acted && !m_forcedClose; }

private:
    void poll()
    {
        if (!m_acted) {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (dialog && dialog->isVisible() && dialog->windowHandle()
                && dialog->windowHandle()->isExposed()) {
                m_dialog = dialog;
                m_acted = true;
                m_action(dialog);
            }
            return;
        }
        if (!m_dialog || !m_dialog->isVisible())
            stop();
    }

    void stop()
    {
        m_timer.stop();
        m_deadline.stop();
    }

    // A dialog that never appeared leaves nothing to close; one that stayed open is rejected,
    // with the modal windows above it, innermost first.
    void expire()
    {
        m_timer.stop();
        if (!m_dialog && m_acted)
            return;
        while (QWidget *open = QApplication::activeModalWidget()) {
            if (!open->isVisible())
                break;
            m_forcedClose = true;
            if (auto *dialog = qobject_cast<QDialog *>(open))
                dialog->reject();
            else
                open->close();
            // One that refuses to close is left: the test fails on it.
            if (open == m_dialog || QApplication::activeModalWidget() == open)
                break;
        }
    }

    Action m_action;
    int m_timeoutMs;
    QTimer m_timer;
    QTimer m_deadline;
    QPointer<QDialog> m_dialog;
    bool m_acted = false;
    bool m_forcedClose = false;
};

// Ready-made actions for what a user does in a dialog.
namespace DialogAction {

// Runs the actions one after the other on the same dialog.
inline ModalDialogHelper::Action sequence(QVector<ModalDialogHelper::Action> actions)
{
    return [actions](QDialog *dialog) {
        for (const ModalDialogHelper::Action &action : actions)
            action(dialog);
    };
}

// Moves the keyboard focus to the child with this object name.
inline ModalDialogHelper::Action focus(const QString &objectName)
{
    return [objectName](QDialog *dialog) {
        if (auto *widget = dialog->findChild<QWidget *>(objectName))
            widget->setFocus(Qt::OtherFocusReason);
    };
}

// Presses a key where the keyboard focus is, or on the dialog when nothing has focus.
inline ModalDialogHelper::Action pressKey(Qt::Key key, int times = 1)
{
    return [key, times](QDialog *dialog) {
        for (int i = 0; i < times; ++i) {
            QWidget *target = dialog->focusWidget() ? dialog->focusWidget() : dialog;
            QTest::keyClick(target, key);
        }
    };
}

// Clicks the push button with this object name, as with the mouse.
inline ModalDialogHelper::Action clickButton(const QString &objectName)
{
    return [objectName](QDialog *dialog) {
        if (auto *button = dialog->findChild<QPushButton *>(objectName))
            QTest::mouseClick(button, Qt::LeftButton);
    };
}

// Clicks a check box on its indicator, which lies inside the clickable area however wide
// the layout makes the box.
inline ModalDialogHelper::Action clickCheckBox(const QString &objectName)
{
    return [objectName](QDialog *dialog) {
        auto *box = dialog->findChild<QCheckBox *>(objectName);
        if (!box)
            return;
        QStyleOptionButton option;
        option.initFrom(box);
        const QRect indicator
                = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, indicator.center());
    };
}

// Types over the number in a spin box: Ctrl+A selects it (not the suffix), then the keys.
inline ModalDialogHelper::Action typeIntoSpinBox(const QString &objectName, const QString &text)
{
    return [objectName, text](QDialog *dialog) {
        auto *spinBox = dialog->findChild<QAbstractSpinBox *>(objectName);
        if (!spinBox)
            return;
        spinBox->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(spinBox, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(spinBox, text);
    };
}

// Closes the window as its title bar's close button does, through the window system.
inline ModalDialogHelper::Action closeWindow()
{
    return [](QDialog *dialog) { dialog->windowHandle()->close(); };
}

// Closes the window programmatically with QWidget::close().
inline ModalDialogHelper::Action closeWidget()
{
    return [](QDialog *dialog) { dialog->close(); };
}

} // namespace DialogAction
