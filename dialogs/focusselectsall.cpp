#include "focusselectsall.h"

#include <QAbstractSpinBox>
#include <QFocusEvent>

FocusSelectsAll::FocusSelectsAll(QAbstractSpinBox *spinBox)
    : QObject(spinBox)
{
    spinBox->installEventFilter(this);
}

bool FocusSelectsAll::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // Selected before the box sees the event: its line edit keeps a selection it is given.
        if (reason != Qt::MouseFocusReason && reason != Qt::PopupFocusReason)
            static_cast<QAbstractSpinBox *>(watched)->selectAll();
    }
    return QObject::eventFilter(watched, event);
}
