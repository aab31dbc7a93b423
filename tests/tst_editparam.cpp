/*
 * Drives the editor dialogs that CBlock::editParam opens and checks what they show and what they
 * write back to the block. An empty name opens the dialog with the delay and both check boxes,
 * which stores its values only when accepted; a non-empty name opens one for the filter alone,
 * which stores them however it is closed. Before a test row runs, init makes a new block and a spy
 * on its error signal, and cleanup checks that neither a dialog nor an error is left. Since
 * editParam returns only after its dialog has ended, the action that drives the dialog must be
 * armed beforehand.
 */
#include "filtertexts.h"
#include "pluginfixture.h"
#include <modaldialoghelper.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QSpinBox>

#include <memory>

// Test data columns travel as QVariant, so addColumn and QFETCH can carry an Action only once it
// is declared as a meta type.
Q_DECLARE_METATYPE(ModalDialogHelper::Action)

namespace {

// The fixed seed gives the same text on each run, so a failure can be repeated. Latin-1 maps one
// byte to one character: 1 << 20 bytes become 1048576 characters in the range 0 to 255, control
// characters and NUL included.
QString randomText(int bytes)
{
    QRandomGenerator generator(7);
    QByteArray data(bytes, Qt::Uninitialized);
    for (char &byte : data)
        byte = char(generator.bounded(256));
    return QString::fromLatin1(data);
}

// Stored filter texts that no reader can use; each must open on unchecked boxes.
void addUnreadableFilters(const char *prefix, const std::function<void(const char *, QString)> &add)
{
    // Column 0 is the row name and column 1 the filter text. The second text lacks only its
    // closing brace, so a reader that picked out members without parsing the whole would wrongly
    // tick the confirm box.
    const QString rows[][2] = {
            {QStringLiteral("not JSON"), QStringLiteral("filter_confirm=1")},
            {QStringLiteral("truncated"), QStringLiteral("{\"filter_confirm\":1")},
            {QStringLiteral("100000 brackets"), QString(100000, QLatin1Char('['))},
            {QStringLiteral("random megabyte"), randomText(1 << 20)},
    };
    // The tag points into a temporary string that dies at the end of this statement, so add must
    // use it during the call. The prefix keeps tags distinct when one test adds these rows twice,
    // as editAllAccepted_data does.
    for (const auto &row : rows)
        add(qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(prefix), row[0])), row[1]);
}

// What the user saw in the dialog before acting on it.
struct Seen
{
    QByteArray className;
    QString title;
    bool topLevel = false;
    bool applicationModal = false;
    // Stays at -1 when the dialog has no spin box, a value that no test expects to see.
    int delay = -1;
    // A missing box also reads as false here, so only an expected true proves that the box was
    // found.
    bool confirm = false;
    bool ret = false;
    QString focus;
    QString selected;
};

// Returns an action that only records and leaves the dialog open, so it has to be followed in a
// sequence by one that closes it. The Seen object is held by plain pointer and must outlive the
// edit.
ModalDialogHelper::Action look(Seen *seen)
{
    return [seen](QDialog *dialog) {
        seen->className = dialog->metaObject()->className();
        seen->title = dialog->windowTitle();
        seen->topLevel = !dialog->parent();
        seen->applicationModal = dialog->windowModality() == Qt::ApplicationModal;
        if (auto *spinBox = dialog->findChild<QSpinBox *>(QStringLiteral("spinBox")))
            seen->delay = spinBox->value();
        if (auto *box = dialog->findChild<QCheckBox *>(QStringLiteral("confirm_ck")))
            seen->confirm = box->isChecked();
        if (auto *box = dialog->findChild<QCheckBox *>(QStringLiteral("return_ck")))
            seen->ret = box->isChecked();
        // The focus comes with the activation, which the window system may give a moment after
        // the dialog is shown.
        if (QTest::qWaitForWindowActive(dialog) && dialog->focusWidget())
            seen->focus = dialog->focusWidget()->objectName();
        // The search goes through all descendants, so it reaches the line edit inside the spin
        // box, where the selection lives. It runs after the wait above, once the dialog has had
        // its chance to take the focus.
        if (auto *edit = dialog->findChild<QLineEdit *>())
            seen->selected = edit->selectedText();
    };
}

// Types keys as a user does who starts typing as the dialog opens: into whatever has the
// focus once the dialog is active, with nothing selected first.
ModalDialogHelper::Action typeAsOpened(const QString &text)
{
    return [text](QDialog *dialog) {
        // Nothing is typed into a dialog that never became active: the value it stores fails.
        if (QTest::qWaitForWindowActive(dialog) && dialog->focusWidget())
            QTest::keyClicks(dialog->focusWidget(), text);
    };
}

bool anyDialogLeft()
{
    // Hidden windows are in this list too, so a dialog that was closed but not deleted still
    // counts as left over.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (qobject_cast<QDialog *>(window))
            return true;
    }
    return false;
}

} // namespace

class TestEditParam : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void editAllShows_data();
    void editAllShows();
    void editAllWithoutOk_data();
    void editAllWithoutOk();
    void editAllAccepted_data();
    void editAllAccepted();
    void cancelledTicksAreForgotten();
    void editNamed_data();
    void editNamed();
    void deletedWhileOpen_data();
    void deletedWhileOpen();

private:
    // Runs the edit with the helper driving the dialog; false if the helper had to step in.
    bool edit(const QString &name, const ModalDialogHelper::Action &action);

    // Members are destroyed in reverse order: the spy goes before the block it watches, and the
    // block before the plugin fixture that made it. Keep this order when adding members.
    PluginFixture m_plugin;
    std::unique_ptr<CBlock> m_block;
    std::unique_ptr<QSignalSpy> m_errors;
};

void TestEditParam::initTestCase()
{
    // A failure here stops the whole test class, since without the plugin's root object there is
    // nothing to make blocks from.
    QVERIFY(m_plugin.root());
}

void TestEditParam::init()
{
    // A fresh block for each data row means its delay starts at the default of 120 and its filter
    // holds nothing from an earlier row.
    m_block.reset(m_plugin.newBlock());
    QVERIFY(m_block);
    m_errors = std::make_unique<QSignalSpy>(m_block.get(), &CBlock::signalErrorDisplay);
}

void TestEditParam::cleanup()
{
    // Fails the row that left a dialog behind, before its window can disturb the focus or the
    // dialog search of the next one.
    QVERIFY(!anyDialogLeft());
    // No edit asks the host to show an error.
    if (m_errors)
        QCOMPARE(m_errors->count(), 0);
    // The spy is released before the block it is attached to. Both pointers may already be null
    // here, because deletedWhileOpen can drop them itself.
    m_errors.reset();
    m_block.reset();
}

bool TestEditParam::edit(const QString &name, const ModalDialogHelper::Action &action)
{
    ModalDialogHelper helper(action);
    // Arming must come first: editParam runs a nested event loop until the dialog ends, so a
    // helper armed after it would never get to act.
    helper.arm();
    m_block->editParam(name);
    // The dialog is gone when the edit returns, not merely hidden.
    return helper.succeeded() && !helper.dialog() && !anyDialogLeft();
}

void TestEditParam::editAllShows_data()
{
    QTest::addColumn<int>("delay");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<bool>("ret");

    // A delay of -1 means "do not set it", which editAllShows turns into an expected 120. The
    // boxes are listed as confirm, then return, the same order as in the filter constants.
    QTest::newRow("new block") << -1 << QString() << false << false;
    QTest::newRow("300, confirm") << 300 << kOnOff << true << false;
    QTest::newRow("0, return") << 0 << kOffOn << false << true;
    QTest::newRow("14400, both") << 14400 << kOnOn << true << true;
    // Members are found by name and not by position: confirm comes last and is 0, return is 1, and
    // the unknown z changes neither.
    QTest::newRow("other members")
            << 5 << QStringLiteral("{\"z\":1,\"filter_return\":1,\"filter_confirm\":0}") << false
            << true;
    addUnreadableFilters("unreadable", [](const char *tag, const QString &text) {
        QTest::newRow(tag) << 120 << text << false << false;
    });
}

void TestEditParam::editAllShows()
{
    QFETCH(int, delay);
    QFETCH(QString, filter);
    QFETCH(bool, confirm);
    QFETCH(bool, ret);

    // A negative delay leaves the new block's own default in place.
    if (delay >= 0)
        m_block->setProperty("DelayTime", delay);
    m_block->setProperty("Filter", filter);
    // Zero is a real delay and not a request for the default: the row with 0 sets the property and
    // expects 0 to be shown, while -1 expects 120.
    const int shown = delay >= 0 ? delay : 120;

    Seen seen;
    // Looking comes before Cancel, as the dialog must still be open and untouched when its state
    // is recorded.
    QVERIFY(edit(QString(),
                 DialogAction::sequence(
                         {look(&seen), DialogAction::clickButton(QStringLiteral("cancel"))})));
    QCOMPARE(seen.className, QByteArray("AlarmDelayDlg"));
    QCOMPARE(seen.title, QStringLiteral("延迟配置"));
    QVERIFY(seen.topLevel);
    QVERIFY(seen.applicationModal);
    QCOMPARE(seen.delay, shown);
    QCOMPARE(seen.confirm, confirm);
    QCOMPARE(seen.ret, ret);
    // The value opens selected in the focused spin box, without its suffix.
    QCOMPARE(seen.focus, QStringLiteral("spinBox"));
    QCOMPARE(seen.selected, QString::number(shown));
}

void TestEditParam::editAllWithoutOk_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<ModalDialogHelper::Action>("close");

    // Four ways of leaving without OK, each combined with two start filters below and followed by
    // four unreadable filters under Cancel: 4 * 2 + 4 = 12 rows.
    const QVector<QPair<const char *, ModalDialogHelper::Action>> closes = {
            {"Cancel", DialogAction::clickButton(QStringLiteral("cancel"))},
            {"Escape", DialogAction::pressKey(Qt::Key_Escape)},
            {"window closed", DialogAction::closeWindow()},
            {"close()", DialogAction::closeWidget()},
    };
    for (const auto &close : closes) {
        QTest::addRow("new block, %s", close.first) << QString() << close.second;
        // The writer puts filter_confirm first, so this text would change if the dialog wrote its
        // settings back, even with the same two states. That makes an unwanted write visible.
        QTest::addRow("other member order, %s", close.first)
                << QStringLiteral("{\"filter_return\":1,\"filter_confirm\":1}") << close.second;
    }
    addUnreadableFilters("Cancel,", [](const char *tag, const QString &text) {
        QTest::newRow(tag) << text << DialogAction::clickButton(QStringLiteral("cancel"));
    });
}

void TestEditParam::editAllWithoutOk()
{
    QFETCH(QString, filter);
    QFETCH(ModalDialogHelper::Action, close);

    m_block->setProperty("Filter", filter);
    // The check result is compared with its earlier value and not with an empty string, because
    // some rows start from a filter that cannot be read.
    const QString checkBefore = m_block->checkParams();

    // Changes made before closing must not reach the block.
    QVERIFY(edit(QString(),
                 DialogAction::sequence({DialogAction::typeIntoSpinBox(QStringLiteral("spinBox"),
                                                                       QStringLiteral("300")),
                                         DialogAction::clickCheckBox(QStringLiteral("confirm_ck")),
                                         close})));
    // No row sets the delay, so 120 is the new block's default; a leaked edit would show up as
    // 300.
    QCOMPARE(m_block->property("DelayTime").toInt(), 120);
    QCOMPARE(m_block->property("Filter").toString(), filter);
    QCOMPARE(m_block->checkParams(), checkBefore);
}

void TestEditParam::editAllAccepted_data()
{
    QTest::addColumn<int>("startDelay");
    QTest::addColumn<QString>("startFilter");
    QTest::addColumn<ModalDialogHelper::Action>("action");
    QTest::addColumn<int>("delay");
    QTest::addColumn<QString>("filter");

    const auto ok = DialogAction::clickButton(QStringLiteral("ok"));
    const auto tickConfirm = DialogAction::clickCheckBox(QStringLiteral("confirm_ck"));
    const auto tickReturn = DialogAction::clickCheckBox(QStringLiteral("return_ck"));
    // The typed text is expected to replace the old value: "45" over 120 has to give 45.
    const auto type = [](const char *text) {
        return DialogAction::typeIntoSpinBox(QStringLiteral("spinBox"), QString::fromLatin1(text));
    };

    QTest::newRow("new block, OK") << 120 << QString() << ok << 120 << kOffOff;
    QTest::newRow("300, confirm ticked, OK")
            << 120 << QString() << DialogAction::sequence({type("300"), tickConfirm, ok}) << 300
            << kOnOff;
    // A click toggles, so the "tick" actions clear the boxes here, which start ticked from kOnOn.
    QTest::newRow("both cleared, 0, OK")
            << 60 << kOnOn << DialogAction::sequence({type("0"), tickConfirm, tickReturn, ok}) << 0
            << kOffOff;
    // The maximum itself is accepted in full. In the next row the digits 1, 4, 4 and 0 go in, but
    // the fifth would make 14401, so it is dropped and 1440 is what OK stores.
    QTest::newRow("14400, OK") << 120 << kOffOn << DialogAction::sequence({type("14400"), ok})
                               << 14400 << kOffOn;
    // The spin box refuses the digit that would leave the range, so no refusal follows.
    QTest::newRow("14401 typed, OK")
            << 120 << QString() << DialogAction::sequence({type("14401"), ok}) << 1440 << kOffOff;
    // Three steps up from 14400 must neither pass the maximum nor wrap round to the minimum.
    QTest::newRow("Up at maximum, OK")
            << 14400 << QString()
            << DialogAction::sequence({DialogAction::focus(QStringLiteral("spinBox")),
                                       DialogAction::pressKey(Qt::Key_Up, 3),
                                       ok})
            << 14400 << kOffOff;
    QTest::newRow("typed, Enter") << 120 << kOnOff
                                  << DialogAction::sequence(
                                             {type("45"), DialogAction::pressKey(Qt::Key_Return)})
                                  << 45 << kOnOff;
    // Return reaches QDialog, which clicks the button it made the default as it opened: ok,
    // the first push button after the focus.
    QTest::newRow("300 typed as it opens, Return")
            << 120 << QString()
            << DialogAction::sequence({typeAsOpened(QStringLiteral("300")),
                                       DialogAction::pressKey(Qt::Key_Return)})
            << 300 << kOffOff;
    // Typing replaces 120 only because the dialog opens with that value selected; otherwise the
    // new digits would be mixed with the old ones and the stored delay would not be 300.
    QTest::newRow("300 typed as it opens, OK")
            << 120 << kOnOff << DialogAction::sequence({typeAsOpened(QStringLiteral("300")), ok})
            << 300 << kOnOff;
    // Coming back to the spin box must select its text again. Without a selection, the 7 would
    // make a six-digit number from 14400, far beyond the maximum, and be refused, leaving 14400
    // instead of 7.
    QTest::newRow("7 typed after focus comes back")
            << 14400 << QString()
            << DialogAction::sequence({DialogAction::focus(QStringLiteral("ok")),
                                       DialogAction::focus(QStringLiteral("spinBox")),
                                       typeAsOpened(QStringLiteral("7")),
                                       ok})
            << 7 << kOffOff;
    // OK writes the filter anew from the two boxes even if the user changed nothing: the note is
    // lost and the absent confirm member is stored as 0.
    QTest::newRow("other members dropped")
            << 120 << QStringLiteral("{\"filter_return\":1,\"note\":\"x\"}") << ok << 120 << kOffOn;
    // An unreadable filter opens with both boxes clear, so a plain OK replaces it with a valid
    // text that has both switches off.
    addUnreadableFilters("OK,", [ok](const char *tag, const QString &text) {
        QTest::newRow(tag) << 120 << text << ok << 120 << kOffOff;
    });
    addUnreadableFilters("confirm ticked, OK,", [=](const char *tag, const QString &text) {
        QTest::newRow(tag) << 120 << text << DialogAction::sequence({tickConfirm, ok}) << 120
                           << kOnOff;
    });
}

void TestEditParam::editAllAccepted()
{
    QFETCH(int, startDelay);
    QFETCH(QString, startFilter);
    QFETCH(ModalDialogHelper::Action, action);
    QFETCH(int, delay);
    QFETCH(QString, filter);

    m_block->setProperty("DelayTime", startDelay);
    m_block->setProperty("Filter", startFilter);

    QVERIFY(edit(QString(), action));
    QCOMPARE(m_block->property("DelayTime").toInt(), delay);
    QCOMPARE(m_block->property("Filter").toString(), filter);
    // An empty result means that the check has no complaint, also for rows that began with an
    // unreadable filter.
    QCOMPARE(m_block->checkParams(), QString());
}

void TestEditParam::cancelledTicksAreForgotten()
{
    // Both edits use the same block within one row, so ticks kept anywhere between two dialogs
    // would show up in the second one.
    QVERIFY(edit(QString(),
                 DialogAction::sequence({DialogAction::clickCheckBox(QStringLiteral("confirm_ck")),
                                         DialogAction::clickCheckBox(QStringLiteral("return_ck")),
                                         DialogAction::clickButton(QStringLiteral("cancel"))})));

    Seen seen;
    QVERIFY(edit(QString(),
                 DialogAction::sequence(
                         {look(&seen), DialogAction::clickButton(QStringLiteral("cancel"))})));
    QCOMPARE(seen.confirm, false);
    QCOMPARE(seen.ret, false);
    QCOMPARE(m_block->property("Filter").toString(), QString());
}

void TestEditParam::editNamed_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("startFilter");
    QTest::addColumn<ModalDialogHelper::Action>("action");
    QTest::addColumn<bool>("confirmShown");
    QTest::addColumn<bool>("returnShown");
    QTest::addColumn<QString>("filter");

    // These rows use no OK button: Escape and closing the window are the ways to finish here, and
    // both store the boxes, in contrast to the whole edit.
    const auto escape = DialogAction::pressKey(Qt::Key_Escape);
    const auto tickConfirm = DialogAction::clickCheckBox(QStringLiteral("confirm_ck"));

    // The empty start filter becomes a full text with both switches off, so even Escape with no
    // change writes.
    QTest::newRow("Filter, Escape") << "Filter" << QString() << escape << false << false << kOffOff;
    QTest::newRow("Filter, window closed")
            << "Filter" << QString() << DialogAction::closeWindow() << false << false << kOffOff;
    // The name only has to be non-empty: "DelayTime", "x" and a single space open the same filter
    // dialog as "Filter".
    QTest::newRow("DelayTime, close()")
            << "DelayTime" << kOnOn << DialogAction::closeWidget() << true << true << kOnOn;
    QTest::newRow("x, extra member dropped")
            << "x" << QStringLiteral("{\"filter_return\":1,\"other\":5}") << escape << false << true
            << kOffOn;
    QTest::newRow("space, confirm ticked")
            << " " << kOffOn << DialogAction::sequence({tickConfirm, escape}) << false << true
            << kOnOn;
    // Clears one box with the mouse and the other with the space bar, which acts on whatever has
    // the focus; hence the focus step between them.
    QTest::newRow("Filter, both cleared")
            << "Filter" << kOnOn
            << DialogAction::sequence({tickConfirm,
                                       DialogAction::focus(QStringLiteral("return_ck")),
                                       DialogAction::pressKey(Qt::Key_Space),
                                       DialogAction::closeWindow()})
            << true << true << kOffOff;
    addUnreadableFilters("Filter, unreadable", [=](const char *tag, const QString &text) {
        QTest::newRow(tag) << "Filter" << text << escape << false << false << kOffOff;
    });
}

void TestEditParam::editNamed()
{
    QFETCH(QString, name);
    QFETCH(QString, startFilter);
    QFETCH(ModalDialogHelper::Action, action);
    QFETCH(bool, confirmShown);
    QFETCH(bool, returnShown);
    QFETCH(QString, filter);

    // 77 differs from the default of 120, so the comparison at the end catches both a delay that
    // was overwritten and one that was reset.
    m_block->setProperty("DelayTime", 77);
    m_block->setProperty("Filter", startFilter);

    Seen seen;
    // The look records the boxes as they opened; the action after it may change them, and only the
    // stored filter shows that result.
    QVERIFY(edit(name, DialogAction::sequence({look(&seen), action})));
    QCOMPARE(seen.className, QByteArray("FilterStyleDlg"));
    QCOMPARE(seen.title, QStringLiteral("过滤格式"));
    QVERIFY(seen.topLevel);
    QVERIFY(seen.applicationModal);
    QCOMPARE(seen.confirm, confirmShown);
    QCOMPARE(seen.ret, returnShown);
    QCOMPARE(m_block->property("Filter").toString(), filter);
    QCOMPARE(m_block->property("DelayTime").toInt(), 77);
    QCOMPARE(m_block->checkParams(), QString());
}

void TestEditParam::deletedWhileOpen_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("deleteBlock");

    // Covers both editors with either the block or the dialog deleted, since each editor has its
    // own code to run once its dialog ends.
    QTest::newRow("block, whole edit") << QString() << true;
    QTest::newRow("block, named edit") << QStringLiteral("Filter") << true;
    QTest::newRow("dialog, whole edit") << QString() << false;
    QTest::newRow("dialog, named edit") << QStringLiteral("Filter") << false;
}

// A host may delete the block, or close its windows for good, while an editor runs in
// the nested event loop; the edit must then end without touching what is gone.
void TestEditParam::deletedWhileOpen()
{
    QFETCH(QString, name);
    QFETCH(bool, deleteBlock);

    // The action may empty m_block while editParam is still running, so the call goes through a
    // plain pointer, which must not be used after the call returns.
    CBlock *block = m_block.get();
    // Uses its own helper instead of edit(), because here the dialog or the block vanishes under
    // the helper and only acted() is asked for.
    ModalDialogHelper helper([&](QDialog *dialog) {
        if (deleteBlock) {
            // The spy goes first because it watches the block. Its null pointer then tells cleanup
            // to skip the error count.
            m_errors.reset();
            m_block.reset();
            // Accepting would write back into the block that is gone.
            if (auto *ok = dialog->findChild<QPushButton *>(QStringLiteral("ok")))
                QTest::mouseClick(ok, Qt::LeftButton);
            else
                dialog->close();
        } else {
            // Set while the dialog is open, so a write made after the dialog's deletion would
            // replace "kept" and be noticed.
            m_block->setProperty("Filter", QStringLiteral("kept"));
            delete dialog;
        }
    });
    helper.arm();
    block->editParam(name);
    // Without this, the test would also pass if no dialog had opened and nothing had been deleted.
    QVERIFY(helper.acted());
    QVERIFY(!anyDialogLeft());
    // When the block was deleted, m_block is null and reaching this point without a crash is the
    // result.
    if (!deleteBlock) {
        QCOMPARE(m_block->property("Filter").toString(), QStringLiteral("kept"));
        QCOMPARE(m_block->property("DelayTime").toInt(), 120);
    }
}

// The editors are widgets, so the test needs the QApplication that this macro creates. The moc
// file is included below because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TestEditParam)
#include "tst_editparam.moc"
