/*
 * Runs a block's modal editor with no user present. editParam() blocks in an event loop of its
 * own, and a timer that fires in that loop finds the window, takes its picture and closes it.
 * grab() resets the state, starts the timer, makes the call and sorts the windows that remain;
 * poll() deals with each modal window, and act() closes the first in the way asked for. They share
 * m_window, the window last dealt with, and m_run, the record of the current grab. Windows left
 * over gather in m_leftOpen across grabs until deleteLeftOpen().
 */
#include "editorgrabber.h"

#include "childchannel.h"
#include "quoting.h"

#include <cblock.h>

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTextEdit>
#include <QWindow>

#include <cstring>

#include <malloc.h>

namespace {
// Often enough that a step which opens many editors waits little for each.
constexpr int kPollMs = 2;
// How long a grabbed editor may take to close after it was asked to.
constexpr int kCloseTimeoutMs = 5000;
// What the memory of a deleted block is filled with, to see later writes to it.
constexpr unsigned char kFreed = 0xa5;

// The texts a window shows that are not values being edited.
QStringList shownTexts(QWidget *window)
{
    QStringList texts{window->windowTitle()};
    const QList<QWidget *> widgets = window->findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        // The button branch covers push buttons, check boxes and radio buttons alike, as they
        // share QAbstractButton.
        if (auto *label = qobject_cast<QLabel *>(widget))
            texts.append(label->text());
        else if (auto *button = qobject_cast<QAbstractButton *>(widget))
            texts.append(button->text());
        else if (auto *group = qobject_cast<QGroupBox *>(widget))
            texts.append(group->title());
        else if (auto *choices = qobject_cast<QComboBox *>(widget)) {
            // Takes all the choices, not just the current one.
            for (int i = 0; i < choices->count(); ++i)
                texts.append(choices->itemText(i));
        }
    }
    texts.removeAll(QString());
    return texts;
}

bool usable(const QWidget *widget)
{
    // Both also depend on the parents: a widget on a hidden tab page is not visible, and one in a
    // disabled group is not enabled.
    return widget->isVisible() && widget->isEnabled();
}

// Changes a widget as a user would; false when it has no other value to take.
bool changeWidget(QWidget *widget)
{
    if (auto *box = qobject_cast<QAbstractSpinBox *>(widget)) {
        if (box->isReadOnly())
            return false;
        // A step up does nothing at the maximum, so a step down is tried: a box from 0 to 10 that
        // stands at 10 ends at 9. A range of one value stays as it is and counts as unchanged. The
        // text is compared because QAbstractSpinBox has no value() common to its subclasses.
        const QString before = box->text();
        box->stepBy(1);
        if (box->text() == before)
            box->stepBy(-1);
        return box->text() != before;
    }
    if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
        // Those of a spin box or a combo box change with it.
        if (edit->isReadOnly() || qobject_cast<QAbstractSpinBox *>(edit->parentWidget())
            || qobject_cast<QComboBox *>(edit->parentWidget()))
            return false;
        const QString before = edit->text();
        // insert() replaces a selection, so the cursor first moves to the end without one and the
        // "x" is appended. A validator or a length limit may refuse it, hence the comparison.
        edit->end(false);
        edit->insert(QStringLiteral("x"));
        return edit->text() != before;
    }
    if (auto *combo = qobject_cast<QComboBox *>(widget)) {
        if (combo->count() < 2)
            return false;
        // Wraps around: with three entries, index 2 goes to 0, and so does -1, where nothing was
        // chosen.
        combo->setCurrentIndex((combo->currentIndex() + 1) % combo->count());
        return true;
    }
    // A radio button that is already checked is passed over, since a click would not change it.
    if (qobject_cast<QCheckBox *>(widget)
        || (qobject_cast<QRadioButton *>(widget)
            && !static_cast<QRadioButton *>(widget)->isChecked())) {
        static_cast<QAbstractButton *>(widget)->click();
        return true;
    }
    if (auto *text = qobject_cast<QPlainTextEdit *>(widget)) {
        if (text->isReadOnly())
            return false;
        text->moveCursor(QTextCursor::End);
        text->insertPlainText(QStringLiteral("x"));
        return true;
    }
    if (auto *text = qobject_cast<QTextEdit *>(widget)) {
        if (text->isReadOnly())
            return false;
        text->moveCursor(QTextCursor::End);
        text->insertPlainText(QStringLiteral("x"));
        return true;
    }
    if (auto *slider = qobject_cast<QAbstractSlider *>(widget)) {
        // The scroll bars of lists and text fields are sliders too, but they move the view and
        // hold no value.
        if (qobject_cast<QScrollBar *>(slider))
            return false;
        const int before = slider->value();
        // As with spin boxes, the step goes down when the slider is at its end.
        slider->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        if (slider->value() == before)
            slider->triggerAction(QAbstractSlider::SliderSingleStepSub);
        return slider->value() != before;
    }
    return false;
}

int changeWidgets(QWidget *window)
{
    int changed = 0;
    const QList<QWidget *> widgets = window->findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        // Asked just before each change, because changing one widget can hide or disable the next.
        if (usable(widget) && changeWidget(widget))
            ++changed;
    }
    return changed;
}

bool isCancelText(QString text)
{
    // Removes the mnemonic marker, so "&Cancel" compares equal to "Cancel".
    text.remove(QLatin1Char('&'));
    text = text.trimmed();
    return text.compare(QLatin1String("Cancel"), Qt::CaseInsensitive) == 0
           || text == QStringLiteral("取消");
}

// The button a user presses to cancel: the reject button of a button box, else a push
// button called or labelled Cancel.
QAbstractButton *cancelButton(QWidget *window)
{
    const QList<QDialogButtonBox *> boxes = window->findChildren<QDialogButtonBox *>();
    for (QDialogButtonBox *box : boxes) {
        const QList<QAbstractButton *> buttons = box->buttons();
        for (QAbstractButton *button : buttons) {
            // The role works in any language, so it is tried before names and labels.
            if (usable(button) && box->buttonRole(button) == QDialogButtonBox::RejectRole)
                return button;
        }
    }
    const QList<QPushButton *> buttons = window->findChildren<QPushButton *>();
    for (QPushButton *button : buttons) {
        if (usable(button)
            && (button->objectName().contains(QLatin1String("cancel"), Qt::CaseInsensitive)
                || isCancelText(button->text())))
            return button;
    }
    // Without a button, act() falls back to rejecting the window.
    return nullptr;
}

// A call made within editParam's: the edit is named again once it returns.
class InnerCall
{
public:
    InnerCall(const QString &call, const QString &outer)
        : m_outer(outer)
    {
        ChildChannel::calling(call);
    }
    ~InnerCall() { ChildChannel::calling(m_outer); }
    InnerCall(const InnerCall &) = delete;
    InnerCall &operator=(const InnerCall &) = delete;

private:
    QString m_outer;
};

void pressEscape(QWidget *window)
{
    QWidget *focus = QApplication::focusWidget();
    // The key goes to the focused widget, which may handle it itself; if it does not, Qt passes
    // the key up through the parents to the dialog.
    QWidget *target = focus && window->isAncestorOf(focus) ? focus : window;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    if (target) {
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &release);
    }
}
} // namespace

EditorGrabber::EditorGrabber()
{
    m_timer.setInterval(kPollMs);
    // EditorGrabber is no QObject, so the timer serves as the context and the connection ends with
    // it.
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { poll(); });
}

EditorGrabber::~EditorGrabber()
{
    // This deletes widgets, so a grabber must be destroyed before the QApplication.
    deleteLeftOpen();
}

QPixmap EditorGrabber::grab(CBlock *block, const QString &parameter, Close close, bool change)
{
    m_picture = QPixmap();
    m_window.clear();
    m_close = close;
    m_change = change;
    m_block = block;
    m_parameter = parameter;
    m_run = Run();
    // Windows that exist already are noted, so that only new ones are charged to this editor.
    const QWidgetList before = QApplication::topLevelWidgets();
    // The timer fires only while an event loop runs, which here means inside editParam(). An
    // editor that opens no modal window and runs no loop is never polled.
    m_timer.start();
    {
        const NamedCall call(QStringLiteral("editParam(%1)").arg(quoted(parameter)));
        block->editParam(parameter);
    }
    m_timer.stop();
    // Set only if destroyBlock() ran during the call. The memory is inspected and freed here
    // because editParam(), still running at that time, could write to it until it returned. One
    // byte that differs from the fill is enough; a write of the fill value itself goes unseen.
    if (m_remains) {
        const auto *bytes = static_cast<const unsigned char *>(m_remains);
        for (size_t i = 0; i < m_remainsSize && !m_run.writtenAfterDelete; ++i)
            m_run.writtenAfterDelete = bytes[i] != kFreed;
        ::operator delete(m_remains);
        m_remains = nullptr;
    } else if (close == DeleteBlock) {
        // No window came up for destroyBlock() to act on, so the block is deleted now: with
        // DeleteBlock the caller has given it away in either case. Its class name is read before
        // the delete.
        const NamedCall call(
                QStringLiteral("~%1()").arg(QString::fromUtf8(block->metaObject()->className())));
        delete block;
    }
    m_block = nullptr;
    // An editor that returns before its window closes leaves the window open after the host
    // has moved on. It is hidden, not closed, so that nothing deletes it under the block.
    const QWidgetList after = QApplication::topLevelWidgets();
    for (QWidget *widget : after) {
        // Qt's own, such as a tooltip, are not the editor's.
        if (before.contains(widget) || !widget->isWindow() || widget->windowType() == Qt::ToolTip
            || widget->windowType() == Qt::Popup)
            continue;
        const QString className = QString::fromUtf8(widget->metaObject()->className());
        // Must be read before hide() below, or each window would count as left behind instead of
        // left open.
        const bool shown = widget->isVisible();
        (shown ? m_run.leftOpen : m_run.leftBehind).append(className);
        m_leftOpen.append({QStringLiteral("editParam(%1)").arg(quoted(parameter)), widget, shown});
        widget->hide();
    }
    return m_picture;
}

void EditorGrabber::deleteLeftOpen()
{
    for (const Left &left : qAsConst(m_leftOpen)) {
        // The window was deleted in the meantime, perhaps by its block or along with a parent
        // deleted earlier in this loop; the QPointer is null then.
        if (!left.window)
            continue;
        const NamedCall call(
                QStringLiteral("deleting the %1 that %2 left")
                        .arg(QString::fromUtf8(left.window->metaObject()->className()), left.call));
        delete left.window.data();
    }
    m_leftOpen.clear();
}

// The argument is an earlier leftCount(): with 3 then and 5 entries now, entries 3 and 4 are
// examined. deleteLeftOpen() empties the list, so a count taken before it no longer fits.
QStringList EditorGrabber::stillLeftBehind(int from) const
{
    QStringList classes;
    for (int i = from; i < m_leftOpen.size(); ++i) {
        const Left &left = m_leftOpen.at(i);
        if (left.window && !left.shown)
            classes.append(QString::fromUtf8(left.window->metaObject()->className()));
    }
    classes.removeDuplicates();
    return classes;
}

void EditorGrabber::poll()
{
    QWidget *window = QApplication::activeModalWidget();
    if (!window || !window->isVisible())
        return;
    // This window was already asked to close, so it is only waited for. Past the time limit it is
    // hidden, which also ends the exec() of a QDialog and lets editParam() go on.
    if (window == m_window) {
        if (m_clock.elapsed() > kCloseTimeoutMs) {
            m_run.stuck = true;
            window->hide();
        }
        return;
    }
    // Not on the screen yet; a later tick tries again.
    if (!window->windowHandle() || !window->windowHandle()->isExposed())
        return;
    const bool first = m_run.modalWindows == 0;
    ++m_run.modalWindows;
    // Taken before act(), which may change the values or delete the window. Later windows do not
    // replace the picture or the texts.
    if (m_picture.isNull()) {
        m_picture = window->grab();
        m_run.texts = shownTexts(window);
    }
    // Set before the window is closed: the finished handler in act() compares against it, and a
    // tick that arrives meanwhile must find the window already dealt with.
    m_window = window;
    m_clock.start();
    if (first)
        act(window);
    else if (auto *dialog = qobject_cast<QDialog *>(window))
        dialog->reject();
    else
        window->close();
}

void EditorGrabber::destroyBlock()
{
    const InnerCall call(QStringLiteral("~%1() while editParam(%2) ran")
                                 .arg(QString::fromUtf8(m_block->metaObject()->className()),
                                      quoted(m_parameter)),
                         QStringLiteral("editParam(%1)").arg(quoted(m_parameter)));
    // Destroyed but not freed, and filled, so that a write to it afterwards shows.
    void *start = dynamic_cast<void *>(m_block);
    // malloc_usable_size() needs the very address the allocator gave out. The cast to void yields
    // the start of the complete object, which can differ from m_block under multiple inheritance,
    // and it works only while the object is alive. The block must therefore come from a plain new
    // that uses malloc.
    const size_t size = malloc_usable_size(start);
    // Runs the destructor without releasing the memory, which grab() does later.
    m_block->~CBlock();
    std::memset(start, kFreed, size);
    m_remains = start;
    m_remainsSize = size;
    m_run.blockDeleted = true;
}

void EditorGrabber::act(QWidget *window)
{
    auto *dialog = qobject_cast<QDialog *>(window);
    // Connected before anything closes the dialog, so that its result is not missed.
    if (dialog)
        QObject::connect(dialog, &QDialog::finished, &m_timer, [this, dialog](int result) {
            if (dialog == m_window)
                m_run.result = result;
        });
    // Comes before the closing, so that an accept meets the new values and a cancel has something
    // to discard.
    if (m_change)
        m_run.changed = changeWidgets(window);
    // The closing below mostly runs from a later event, and the block's destructor may take the
    // dialog with it, so the window is reached through a guarded pointer.
    const QPointer<QWidget> guard(window);
    auto reject = [guard] {
        if (auto *d = qobject_cast<QDialog *>(guard.data()))
            d->reject();
        else if (guard)
            guard->close();
    };
    switch (m_close) {
    case Accept:
        // Later, from the event loop: an accept() that opens a window of its own must not
        // hold up the poll, which closes that one too.
        if (dialog)
            QTimer::singleShot(0, dialog, [dialog] { dialog->accept(); });
        else
            window->close();
        return;
    case Cancel:
        QTimer::singleShot(0, window, reject);
        return;
    case CancelButton: {
        QAbstractButton *button = cancelButton(window);
        m_run.cancelButton = button;
        // A dialog without such a button is rejected all the same, so that the edit ends;
        // m_run.cancelButton tells the two cases apart.
        if (button)
            QTimer::singleShot(0, button, [button] { button->click(); });
        else
            QTimer::singleShot(0, window, reject);
        return;
    }
    case Escape:
        QTimer::singleShot(0, window, [guard] {
            if (guard)
                pressEscape(guard);
        });
        return;
    case DeleteBlock:
        destroyBlock();
        // If the destructor deleted the dialog, there is nothing left to reject and window must
        // not be used.
        if (guard)
            QTimer::singleShot(0, window, reject);
        return;
    case DeleteDialog: {
        const InnerCall call(QStringLiteral("deleting the dialog of editParam(%1) while it ran")
                                     .arg(quoted(m_parameter)),
                             QStringLiteral("editParam(%1)").arg(quoted(m_parameter)));
        // Deleted at once rather than with deleteLater(), so the dialog is gone while editParam()
        // is still on the stack; InnerCall names this moment for a crash in the dialog's
        // destructor.
        delete window;
        return;
    }
    }
}
