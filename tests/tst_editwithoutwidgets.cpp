#include "pluginfixture.h"

#include <QCoreApplication>
#include <QThread>

#include <memory>

// A host without a widget application, or one calling from another thread, cannot show
// the editors; the edit must then leave the block as it was instead of aborting.
class EditWithoutWidgetsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void editIsRefused_data();
    void editIsRefused();
};

void EditWithoutWidgetsTest::editIsRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("whole block") << QString();
    QTest::newRow("filter") << QStringLiteral("Filter");
}

void EditWithoutWidgetsTest::editIsRefused()
{
    QFETCH(QString, name);
    PluginFixture fixture;
    std::unique_ptr<CBlock> block(fixture.newBlock());
    QVERIFY(block);
    block->setProperty("Filter", QStringLiteral("kept"));

    block->editParam(name);
    QCOMPARE(block->property("Filter").toString(), QStringLiteral("kept"));
    QCOMPARE(block->property("DelayTime").toInt(), 120);
}

QTEST_GUILESS_MAIN(EditWithoutWidgetsTest)
#include "tst_editwithoutwidgets.moc"
