#include <cblock.h>

#include <QTest>

#include <climits>

// The framework's ports: a show name goes to the port of its index, and an index without a
// port, negative or past the end, changes nothing.
class CBlockTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void portShowNames_data();
    void portShowNames();
};

namespace {
// Two inputs and three outputs, so that an index taken from the wrong list shows.
class PortBlock : public CBlock
{
public:
    PortBlock()
    {
        addInPort(CPort(this, QStringLiteral("I1"), PortDataType4));
        addInPort(CPort(this, QStringLiteral("I2"), PortDataType2));
        addOutPort(CPort(this, QStringLiteral("O1"), PortDataType4));
        addOutPort(CPort(this, QStringLiteral("O2"), PortDataType2));
        addOutPort(CPort(this, QStringLiteral("O3"), PortDataType2));
    }
    QString blockType() const override { return QStringLiteral("ports"); }
    QString blockShowName() const override { return QString(); }
    QString paramShowName(const QString &name) const override { return name; }
    QString checkParams() const override { return QString(); }
    void editParam(const QString &) override {}
    QIcon blockIcon() const override { return QIcon(); }
};

// The show names of the inputs, then of the outputs, with a dash for none.
QString showNames(const CBlock &block)
{
    QStringList names;
    for (const CPort &port : block.inPorts())
        names.append(port.showName().isEmpty() ? QStringLiteral("-") : port.showName());
    names.append(QStringLiteral("/"));
    for (const CPort &port : block.outPorts())
        names.append(port.showName().isEmpty() ? QStringLiteral("-") : port.showName());
    return names.join(QLatin1Char(' '));
}
} // namespace

void CBlockTest::portShowNames_data()
{
    QTest::addColumn<bool>("input");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("names");

    QTest::newRow("input -1") << true << -1 << "- - / - - -";
    QTest::newRow("input 0") << true << 0 << "S - / - - -";
    QTest::newRow("input size-1") << true << 1 << "- S / - - -";
    QTest::newRow("input size") << true << 2 << "- - / - - -";
    QTest::newRow("input INT_MIN") << true << INT_MIN << "- - / - - -";
    QTest::newRow("input INT_MAX") << true << INT_MAX << "- - / - - -";
    QTest::newRow("output -1") << false << -1 << "- - / - - -";
    QTest::newRow("output 0") << false << 0 << "- - / S - -";
    QTest::newRow("output size-1") << false << 2 << "- - / - - S";
    QTest::newRow("output size") << false << 3 << "- - / - - -";
    QTest::newRow("output INT_MIN") << false << INT_MIN << "- - / - - -";
}

void CBlockTest::portShowNames()
{
    QFETCH(bool, input);
    QFETCH(int, index);
    QFETCH(QString, names);

    PortBlock block;
    if (input)
        block.setInPortShowName(index, QStringLiteral("S"));
    else
        block.setOutPortShowName(index, QStringLiteral("S"));
    QCOMPARE(showNames(block), names);
    // The ports keep their names and types whatever the index.
    QCOMPARE(block.inPorts().size(), 2);
    QCOMPARE(block.outPorts().size(), 3);
    QCOMPARE(block.inPorts().at(1).name(), QStringLiteral("I2"));
    QCOMPARE(block.outPorts().at(2).dataType(), PortDataType2);
}

QTEST_GUILESS_MAIN(CBlockTest)
#include "tst_cblock.moc"
