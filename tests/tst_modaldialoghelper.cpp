#include <modaldialoghelper.h>

#include <QElapsedTimer>
#include <QMessageBox>
#include <QTest>

// The helper keeps its promise: a dialog that a fault keeps open fails the test in time
// instead of hanging it, however the dialog is kept open.
class ModalDialogHelperTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void closesWhatStaysOpen_data();
    void closesWhatStaysOpen();
    void plainAccept();
};

namespace {
// A dialog whose accept() asks again in a message box of its own, as a dialog that checks
// its input does.
class AskingDialog : public QDialog
{
public:
    void accept() override
    {
        QMessageBox::warning(this, QStringLiteral("Check"), QStringLiteral("Are you sure?"));
        QDialog::accept();
    }
};

constexpr int kTimeoutMs = 300;
// Far below what a hang would take, far above the timeout on a loaded machine.
constexpr int kBoundMs = 20000;
} // namespace

Q_DECLARE_METATYPE(ModalDialogHelper::Action)

void ModalDialogHelperTest::closesWhatStaysOpen_data()
{
    QTest::addColumn<ModalDialogHelper::Action>("action");
    QTest::newRow("nothing done") << ModalDialogHelper::Action([](QDialog *) {});
    QTest::newRow("accept opens a message box")
            << ModalDialogHelper::Action([](QDialog *dialog) { dialog->accept(); });
}

void ModalDialogHelperTest::closesWhatStaysOpen()
{
    QFETCH(ModalDialogHelper::Action, action);

    AskingDialog dialog;
    ModalDialogHelper helper(action, kTimeoutMs);
    QElapsedTimer clock;
    clock.start();
    helper.arm();
    dialog.exec();
    QVERIFY2(clock.elapsed() < kBoundMs, "the helper did not close the dialog");
    QVERIFY(helper.acted());
    QVERIFY(helper.forcedClose());
    QVERIFY(!helper.succeeded());
    QVERIFY(!QApplication::activeModalWidget());
}

void ModalDialogHelperTest::plainAccept()
{
    QDialog dialog;
    ModalDialogHelper helper([](QDialog *shown) { shown->accept(); }, kTimeoutMs);
    helper.arm();
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QVERIFY(helper.succeeded());
}

QTEST_MAIN(ModalDialogHelperTest)
#include "tst_modaldialoghelper.moc"
