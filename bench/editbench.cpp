// A warm edit round trip through the block, against the same dialog written directly.
#include "benchenv.h"
#include "paired.h"

#include <cblock.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QSpinBox>

#include <memory>

namespace {

// Rejects each modal dialog once it has been painted, as a user pressing Escape on sight.
class RejectWhenPainted : public QObject
{
public:
    // A filter on the application object sees the events of the widgets in its thread, so the
    // dialog that editParam creates out of reach is caught as well.
    RejectWhenPainted() { qApp->installEventFilter(this); }
    ~RejectWhenPainted() override { qApp->removeEventFilter(this); }

    // Compared at the end with the number of dialogs that should have appeared.
    int dialogsShown = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            auto *dialog = qobject_cast<QDialog *>(watched);
            // A dialog may be painted several times before it closes; comparing with m_last counts
            // and rejects it once.
            if (dialog && dialog->isModal() && m_last != dialog) {
                m_last = dialog;
                ++dialogsShown;
                // Queued, so that the reject runs from the dialog's event loop after this paint
                // has been delivered, and exec() then returns.
                QMetaObject::invokeMethod(dialog, &QDialog::reject, Qt::QueuedConnection);
            }
        }
        // The event goes on to its widget, so the painting is part of the measured time.
        return false;
    }

private:
    QObject *m_last = nullptr;
};

// The delay configuration dialog's widgets, built the plain way.
QDialog *plainDialog()
{
    // The dialog has no parent, so the caller owns it; deleting it also deletes the widgets and
    // layouts below it.
    auto *dialog = new QDialog;
    dialog->resize(259, 164);
    dialog->setWindowTitle(QStringLiteral("延迟配置"));
    auto *grid = new QGridLayout(dialog);
    auto *top = new QHBoxLayout;
    auto *label = new QLabel(QStringLiteral("延迟时间(s)"), dialog);
    top->addWidget(label);
    auto *spinBox = new QSpinBox(dialog);
    spinBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    spinBox->setMaximum(14400);
    spinBox->setSuffix(QStringLiteral("s"));
    // The value and the two check boxes show the same state as the block that editRoundTrips
    // prepares: confirm ticked, return clear.
    spinBox->setValue(120);
    top->addWidget(spinBox);
    grid->addLayout(top, 0, 0);
    auto *group = new QGroupBox(QStringLiteral("过滤条件"), dialog);
    auto *groupGrid = new QGridLayout(group);
    auto *confirm = new QCheckBox(QStringLiteral("过滤已确认"), group);
    confirm->setChecked(true);
    groupGrid->addWidget(confirm, 0, 0);
    groupGrid->addWidget(new QCheckBox(QStringLiteral("过滤已复归"), group), 0, 1);
    grid->addWidget(group, 1, 0);
    auto *buttons = new QHBoxLayout;
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto *ok = new QPushButton(QStringLiteral("OK"), dialog);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 2, 0);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return dialog;
}

void editRoundTrips(benchmark::State &state)
{
    // One block serves the whole run, so its creation stays outside the clock, while the plain
    // dialog is built and deleted within it.
    std::unique_ptr<QObject> object(alarmDelayRoot()->metaObject()->newInstance());
    auto *block = qobject_cast<CBlock *>(object.get());
    block->setProperty("Filter", QStringLiteral("{\"filter_confirm\":1,\"filter_return\":0}"));
    const auto editBlock = [block] { block->editParam(QString()); };
    const auto editPlainDialog = [] {
        std::unique_ptr<QDialog> dialog(plainDialog());
        dialog->exec();
    };

    // Must exist before the first edit: nothing else closes the modal dialogs, and exec() would
    // wait for good.
    RejectWhenPainted rejecter;
    // Warm: styles, fonts and the platform window machinery are set up once, for both.
    editBlock();
    editPlainDialog();
    runPaired(
            state, [&] { return timed(editBlock); }, [&] { return timed(editPlainDialog); });
    // Two dialogs per iteration, one from each side, plus the two warm ones: 50 iterations must
    // give 102. Any other count means that a side was timed without its dialog being shown.
    if (rejecter.dialogsShown != 2 * int(state.iterations()) + 2)
        state.SkipWithError("a dialog was not shown and rejected");
}

} // namespace

// The time of an iteration is what runPaired sets, the sum of both round trips.
BENCHMARK(editRoundTrips)
        ->Name("editParam")
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond)
        ->Repetitions(10);
