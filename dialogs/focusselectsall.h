#pragma once

#include <QObject>

class QAbstractSpinBox;

// Selects a spin box's number whenever the box takes the keyboard focus, as when its dialog
// opens, so that typed digits replace the value instead of joining it. A click into the text
// places the cursor where it lands, and focus given back by a closing context menu keeps the
// selection the user had.
class FocusSelectsAll : public QObject
{
    Q_OBJECT

public:
    // Watches spinBox, which owns the new object.
    explicit FocusSelectsAll(QAbstractSpinBox *spinBox);

    bool eventFilter(QObject *watched, QEvent *event) override;
};
