// The pulse counter as a host and a user meet it: loaded from its plug-in file, edited in
// its dialog, and translated by its catalogue.
#include <cblock.h>
#include <modaldialoghelper.h>

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPluginLoader>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTranslator>

#include <memory>

// Qt Test runs initTestCase first, which sets m_root; every test then makes its own block from it,
// so no test sees parameters another one wrote.
class PulseCounterTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void limitRange_data();
    void limitRange();
    void editDialog_data();
    void editDialog();
    void translated();

private:
    // Builds the block through the root's meta-object, which reaches only constructors marked
    // Q_INVOKABLE. The caller owns the result.
    std::unique_ptr<CBlock> newBlock() const
    {
        return std::unique_ptr<CBlock>(qobject_cast<CBlock *>(m_root->metaObject()->newInstance()));
    }

    QPluginLoader m_loader{QStringLiteral(PLUGIN_PATH)};
    CBlock *m_root = nullptr;
};

void PulseCounterTest::initTestCase()
{
    m_root = qobject_cast<CBlock *>(m_loader.instance());
    // A failure here makes Qt Test skip the remaining tests, so newBlock never runs with a null
    // m_root.
    QVERIFY2(m_root, qPrintable(m_loader.errorString()));
    QCOMPARE(m_root->blockType(), QStringLiteral("pulse_counter"));
}

void PulseCounterTest::limitRange_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("stored");

    QTest::newRow("lowest") << 1 << 1;
    QTest::newRow("highest") << 9999 << 9999;
    // A refused value leaves a new block's default, so 0 and 10000 both expect 10.
    QTest::newRow("zero") << 0 << 10;
    QTest::newRow("above") << 10000 << 10;
}

void PulseCounterTest::limitRange()
{
    QFETCH(int, value);
    QFETCH(int, stored);

    const std::unique_ptr<CBlock> block = newBlock();
    QSignalSpy errors(block.get(), &CBlock::signalErrorDisplay);
    // True even for a refused limit: the int does reach the setter, which reports a refusal only
    // through the signal.
    QVERIFY(block->setProperty("Limit", value));
    QCOMPARE(block->property("Limit").toInt(), stored);
    QCOMPARE(errors.size(), value == stored ? 0 : 1);
}

void PulseCounterTest::editDialog_data()
{
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("label");

    QTest::newRow("OK writes") << QByteArray("ok") << 25 << QStringLiteral("line 3");
    QTest::newRow("Cancel keeps") << QByteArray("cancel") << 10 << QString();
}

void PulseCounterTest::editDialog()
{
    QFETCH(QByteArray, button);
    QFETCH(int, limit);
    QFETCH(QString, label);

    const std::unique_ptr<CBlock> block = newBlock();
    // Has to be armed before editParam, which blocks in exec() until a button closes the dialog. A
    // failed check in the lambda returns from the lambda alone, hence the succeeded() test
    // afterwards.
    ModalDialogHelper helper([&](QDialog *dialog) {
        auto *limitBox = dialog->findChild<QSpinBox *>(QStringLiteral("limit_sb"));
        auto *labelEdit = dialog->findChild<QLineEdit *>(QStringLiteral("label_le"));
        auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        QVERIFY(limitBox && labelEdit && buttons);
        QCOMPARE(limitBox->value(), 10);
        // Without the selection the typed digits would join the 10 already shown instead of
        // replacing it.
        limitBox->selectAll();
        QTest::keyClicks(limitBox, QStringLiteral("25"));
        QTest::keyClicks(labelEdit, QStringLiteral("line 3"));
        QTest::mouseClick(
                buttons->button(button == "ok" ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel),
                Qt::LeftButton);
    });
    helper.arm();
    block->editParam(QString());
    QVERIFY(helper.succeeded());
    QCOMPARE(block->property("Limit").toInt(), limit);
    QCOMPARE(block->property("Label").toString(), label);
    // The dialog is gone once the edit returns.
    for (QWidget *widget : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<QDialog *>(widget));
}

void PulseCounterTest::translated()
{
    QTranslator catalogue;
    QVERIFY(catalogue.load(QStringLiteral("pulse_counter_en"), QStringLiteral(TRANSLATIONS_DIR)));
    QCoreApplication::installTranslator(&catalogue);
    // Made while the catalogue is installed, because the constructor translates the port names and
    // _ShowName once and stores them.
    const std::unique_ptr<CBlock> block = newBlock();
    QCoreApplication::removeTranslator(&catalogue);

    // Names fixed when the block was made keep the language of that moment.
    QCOMPARE(block->property("_ShowName").toString(), QStringLiteral("Pulse Counter"));
    QCOMPARE(block->inPorts().at(1).showName(), QStringLiteral("Reset"));
    // blockShowName calls tr each time, so with the catalogue removed it returns the source text.
    QCOMPARE(block->blockShowName(), QStringLiteral("脉冲计数器"));
}

// Supplies the QApplication that editParam checks for; with a plain QCoreApplication it would
// return before opening a dialog.
QTEST_MAIN(PulseCounterTest)
#include "tst_pulsecounter.moc"
