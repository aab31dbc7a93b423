/*
 * Checks the alarm delay block through its built plug-in, reaching it only by the CBlock
 * interface, properties by name and signals. Each test makes a fresh block from the shared
 * fixture, so values written in one cannot reach the next. The tests named _data fill a table, and
 * Qt Test then runs the test of the same name once for each row. Refused writes are caught by a
 * signal spy set up before the write, and the stored value is read back afterwards.
 */
#include "pluginfixture.h"

#include <QCoreApplication>
#include <QImage>
#include <QSignalSpy>
#include <QTranslator>

#include <climits>
#include <limits>
#include <memory>

class AlarmDelayBlockTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before the other tests and skips them all if it fails, so a plug-in that
    // does not load is reported once.
    void initTestCase();
    void defaults();
    void ports();
    void dynamicProperties();
    void delayTimeRange_data();
    void delayTimeRange();
    void delayTimeConversions_data();
    void delayTimeConversions();
    void filterStoredVerbatim_data();
    void filterStoredVerbatim();
    void checkAcceptsWholeRange();
    void paramShowName_data();
    void paramShowName();
    void typeAndIcon();
    void translationContexts_data();
    void translationContexts();
    void blocksAreIndependent();

private:
    // The fixture hands over ownership, and the pointer frees the block even when a failing check
    // returns early. It is null when the plug-in does not load or makes no CBlock, so each test
    // verifies it before use.
    std::unique_ptr<CBlock> newBlock() { return std::unique_ptr<CBlock>(m_fixture.newBlock()); }

    // One loader serves all tests; blocks are made from the meta-object of its root instance.
    PluginFixture m_fixture;
};

void AlarmDelayBlockTest::initTestCase()
{
    QVERIFY(m_fixture.root());
}

void AlarmDelayBlockTest::defaults()
{
    auto block = newBlock();
    QVERIFY(block);
    QCOMPARE(block->property("DelayTime"), QVariant(120));
    QCOMPARE(block->property("Filter"), QVariant(QString()));
    // A new block is not yet valid: its delay is in range, but the empty filter makes the check
    // complain.
    QCOMPARE(block->checkParams(), QStringLiteral("过滤配置不能为空"));
}

void AlarmDelayBlockTest::ports()
{
    auto block = newBlock();
    QVERIFY(block);
    const QVector<CPort> &in = block->inPorts();
    const QVector<CPort> &out = block->outPorts();
    QCOMPARE(in.size(), 2);
    QCOMPARE(out.size(), 2);

    const struct
    {
        // A reference, not a copy: the port lists must stay in scope until the loop below has
        // finished.
        const CPort &port;
        const char *name;
        int type;
        const char *label;
    } expected[] = {
            {in.at(0), "I1", 4, "告警"},
            {in.at(1), "IL", 2, "使能"},
            {out.at(0), "O1", 4, "告警"},
            {out.at(1), "OL", 2, "使能"},
    };
    for (const auto &e : expected) {
        QCOMPARE(e.port.name(), QString::fromLatin1(e.name));
        // Compared as plain numbers, so renumbering the enumerators fails here even if their names
        // stay.
        QCOMPARE(int(e.port.dataType()), e.type);
        QCOMPARE(e.port.showName(), QString::fromUtf8(e.label));
        // Ports must point back to the block just made, not to the plug-in's root instance.
        QCOMPARE(e.port.block(), block.get());
    }
    // A host asking for a port past the end gets an empty port of no block.
    const CPort missing = in.value(2);
    // Index 2 is one past the last of two ports, where value() returns a default-made port instead
    // of asserting as at() does.
    QCOMPARE(missing.block(), nullptr);
    QVERIFY(missing.name().isEmpty());
    QVERIFY(missing.showName().isEmpty());
}

void AlarmDelayBlockTest::dynamicProperties()
{
    auto block = newBlock();
    QVERIFY(block);
    // The whole list is compared, order included, so an extra dynamic property or another order of
    // setting them fails.
    QCOMPARE(block->dynamicPropertyNames(),
             (QList<QByteArray>{"_ShowName", "_ValueEditType_DelayTime", "_ValueEditType_Filter"}));
    QCOMPARE(block->property("_ShowName"), QVariant(QStringLiteral("告警延迟")));
    QCOMPARE(block->property("_ValueEditType_DelayTime"), QVariant(1));
    QCOMPARE(block->property("_ValueEditType_Filter"), QVariant(6));
}

void AlarmDelayBlockTest::delayTimeRange_data()
{
    QTest::addColumn<int>("value");
    // A refused value leaves the block as it was, so those rows expect the default of 120.
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("message");

    const QString none;
    const QString tooBig = QStringLiteral("最大值为14400！！！");
    const QString tooSmall = QStringLiteral("最小值为0！！！");
    QTest::newRow("lower bound") << 0 << 0 << none;
    QTest::newRow("one") << 1 << 1 << none;
    QTest::newRow("upper bound") << 14400 << 14400 << none;
    // 14401 is one past the limit; 120 rather than 14400 shows that the value is refused, not
    // clamped.
    QTest::newRow("above") << 14401 << 120 << tooBig;
    QTest::newRow("INT_MAX") << INT_MAX << 120 << tooBig;
    QTest::newRow("below") << -1 << 120 << tooSmall;
    QTest::newRow("INT_MIN") << INT_MIN << 120 << tooSmall;
}

void AlarmDelayBlockTest::delayTimeRange()
{
    QFETCH(int, value);
    QFETCH(int, stored);
    QFETCH(QString, message);

    auto block = newBlock();
    QVERIFY(block);
    // The spy must exist before the write, or the message would be missed. The text form of the
    // signal is looked up by its signature at run time.
    QSignalSpy errors(block.get(), SIGNAL(signalErrorDisplay(QString)));
    block->setProperty("DelayTime", value);
    QCOMPARE(block->property("DelayTime").toInt(), stored);
    // An empty message in the row means that the write must succeed without any signal.
    if (message.isEmpty()) {
        QCOMPARE(errors.count(), 0);
    } else {
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.at(0).at(0).toString(), message);
    }
}

void AlarmDelayBlockTest::delayTimeConversions_data()
{
    // What a value written through setProperty becomes before the setter sees it is Qt's
    // doing, and differs between Qt 5 and Qt 6 where a row says so.
    QTest::addColumn<QVariant>("value");
    // What setProperty() returns: whether the value could be converted and handed to the setter.
    // It is true even when the setter then refuses the value.
    QTest::addColumn<bool>("written");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("message");

    const QString none;
    QTest::newRow("digits") << QVariant(QStringLiteral("300")) << true << 300 << none;
    QTest::newRow("digits in spaces") << QVariant(QStringLiteral(" 300 ")) << true << 300 << none;
    // Both wrap a text or a 64-bit number beyond the int range: 4294967396 is 2^32 + 100.
    QTest::newRow("text past the int range")
            << QVariant(QStringLiteral("4294967396")) << true << 100 << none;
    QTest::newRow("64-bit number") << QVariant(qint64(4294967396LL)) << true << 100 << none;
    // Text must be a whole number to convert. This fails before the setter runs, so there is no
    // message either.
    QTest::newRow("text of a fraction") << QVariant(QStringLiteral("1.5")) << false << 120 << none;
    QTest::newRow("whole double") << QVariant(300.0) << true << 300 << none;
    // Doubles are rounded to the nearest whole number, not cut off: 300.7 gives 301.
    QTest::newRow("300.7") << QVariant(300.7) << true << 301 << none;
    QTest::newRow("2.5 rounds away from zero") << QVariant(2.5) << true << 3 << none;
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    // Qt 6 rounds -0.5 to -1, which the setter refuses, so 120 stays. Qt 5 rounds it to 0, which
    // is in range and stored.
    QTest::newRow("-0.5") << QVariant(-0.5) << true << 120 << QStringLiteral("最小值为0！！！");
#else
    QTest::newRow("-0.5") << QVariant(-0.5) << true << 0 << none;
#endif
    QTest::newRow("bool") << QVariant(true) << true << 1 << none;
    QTest::newRow("word") << QVariant(QStringLiteral("abc")) << false << 120 << none;
    // Unlike the invalid variant below, an empty text fails to convert and leaves the default
    // alone.
    QTest::newRow("empty text") << QVariant(QString()) << false << 120 << none;
    // Without a RESET accessor Qt writes the type's default for an invalid variant.
    QTest::newRow("invalid") << QVariant() << true << 0 << none;
    // A double that no int holds becomes 0.
    QTest::newRow("NaN") << QVariant(std::numeric_limits<double>::quiet_NaN()) << true << 0 << none;
    QTest::newRow("infinity") << QVariant(std::numeric_limits<double>::infinity()) << true << 0
                              << none;
    QTest::newRow("1e300") << QVariant(1e300) << true << 0 << none;
    // A list does not convert even when its single element is a number.
    QTest::newRow("list") << QVariant(QVariantList{1}) << false << 120 << none;
    QTest::newRow("map") << QVariant(QVariantMap{{QStringLiteral("a"), 1}}) << false << 120 << none;
}

void AlarmDelayBlockTest::delayTimeConversions()
{
    QFETCH(QVariant, value);
    QFETCH(bool, written);
    QFETCH(int, stored);
    QFETCH(QString, message);

    auto block = newBlock();
    QVERIFY(block);
    QSignalSpy errors(block.get(), SIGNAL(signalErrorDisplay(QString)));
    QCOMPARE(block->setProperty("DelayTime", value), written);
    QCOMPARE(block->property("DelayTime").toInt(), stored);
    // A refusal must send its message exactly once.
    QCOMPARE(errors.count(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty())
        QCOMPARE(errors.first().first().toString(), message);
}

void AlarmDelayBlockTest::filterStoredVerbatim_data()
{
    QTest::addColumn<QString>("text");
    // The text checkParams() must return for the stored filter; empty means that it has no
    // complaint.
    QTest::addColumn<QString>("check");

    const QString fine;
    QTest::newRow("canonical") << QStringLiteral("{\"filter_confirm\":1,\"filter_return\":0}")
                               << fine;
    // The check asks only whether the filter is empty, so text that is not JSON, or just spaces,
    // passes.
    QTest::newRow("not json") << QStringLiteral("not json {") << fine;
    QTest::newRow("spaces") << QStringLiteral("   ") << fine;
    // The length of 3 is needed: without it the conversion would stop at the NUL and give only
    // "a".
    QTest::newRow("nul inside") << QString::fromUtf16(u"a\0b", 3) << fine;
    // 1 << 20 is 1,048,576 characters, all opening brackets; neither the length nor the nesting
    // may change what is stored.
    QTest::newRow("megabyte") << QString(1 << 20, QLatin1Char('[')) << fine;
    QTest::newRow("empty") << QString() << QStringLiteral("过滤配置不能为空");
    // Set to "" by a host, which is not the null text of a new block, and no more configured.
    QTest::newRow("empty, not null")
            << QString(QLatin1String("")) << QStringLiteral("过滤配置不能为空");
}

void AlarmDelayBlockTest::filterStoredVerbatim()
{
    QFETCH(QString, text);
    QFETCH(QString, check);

    auto block = newBlock();
    QVERIFY(block);
    QSignalSpy errors(block.get(), SIGNAL(signalErrorDisplay(QString)));
    // Without an earlier value, the empty rows would pass even if the write were ignored, since a
    // new block's filter is already empty.
    block->setProperty("Filter", QStringLiteral("previous"));
    QVERIFY(block->setProperty("Filter", text));
    QCOMPARE(block->property("Filter").toString(), text);
    QCOMPARE(block->checkParams(), check);
    // Even an empty filter is accepted silently; only checkParams() reports it.
    QCOMPARE(errors.count(), 0);
}

void AlarmDelayBlockTest::checkAcceptsWholeRange()
{
    auto block = newBlock();
    QVERIFY(block);
    // Any text that is not empty will do; otherwise the check would complain about the filter at
    // every delay.
    block->setProperty("Filter", QStringLiteral("x"));
    for (int seconds = 0; seconds <= 14400; ++seconds) {
        block->setProperty("DelayTime", seconds);
        if (!block->checkParams().isEmpty())
            QFAIL(qPrintable(QStringLiteral("check fails for %1 s").arg(seconds)));
    }
}

void AlarmDelayBlockTest::paramShowName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("label");

    QTest::newRow("Filter") << QStringLiteral("Filter") << QStringLiteral("过滤配置");
    QTest::newRow("DelayTime") << QStringLiteral("DelayTime") << QStringLiteral("延迟时间(s)");
    // Names are matched by case and in full; an unknown one comes back unchanged, as the next two
    // rows show too.
    QTest::newRow("lower case") << QStringLiteral("filter") << QStringLiteral("filter");
    QTest::newRow("prefix") << QStringLiteral("Delay") << QStringLiteral("Delay");
    QTest::newRow("empty") << QString() << QString();
}

void AlarmDelayBlockTest::paramShowName()
{
    QFETCH(QString, name);
    QFETCH(QString, label);
    auto block = newBlock();
    QVERIFY(block);
    QCOMPARE(block->paramShowName(name), label);
}

void AlarmDelayBlockTest::typeAndIcon()
{
    auto block = newBlock();
    QVERIFY(block);
    QCOMPARE(block->blockType(), QStringLiteral("alarmdelay"));
    const QIcon icon = block->blockIcon();
    QVERIFY(!icon.isNull());
    // Exactly one size is expected, so adding a second resolution to the icon fails here.
    QCOMPARE(icon.availableSizes(), QList<QSize>{QSize(30, 30)});
    // Qt's resource system is shared by the whole process, so the test can open a loaded plug-in's
    // resources by path.
    const QImage image(QStringLiteral(":/icon/alarmdelay.png"));
    QCOMPARE(image.size(), QSize(30, 30));
    // Checked before the corner pixel, because an image without an alpha channel reports every
    // pixel as opaque.
    QVERIFY(image.hasAlphaChannel());
    // Transparent outside the frame.
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
}

void AlarmDelayBlockTest::translationContexts_data()
{
    // Catalogue files to install before the block is made; the other columns are the texts
    // expected with them.
    QTest::addColumn<QStringList>("catalogues");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("param");
    QTest::addColumn<QString>("check");
    QTest::addColumn<QString>("refusal");

    // With no catalogue, tr() falls back to the Chinese source texts.
    QTest::newRow("none") << QStringList() << QStringLiteral("告警") << QStringLiteral("告警延迟")
                          << QStringLiteral("过滤配置") << QStringLiteral("过滤配置不能为空")
                          << QStringLiteral("最小值为0！！！");
    // This catalogue translates everything compared here except the block's display name.
    QTest::newRow("block context")
            << QStringList{QStringLiteral("contexts_plugin")} << QStringLiteral("T-alarm")
            << QStringLiteral("告警延迟") << QStringLiteral("T-filter")
            << QStringLiteral("T-filter-empty") << QStringLiteral("T-min");
    // The reverse: only the display name changes, so it is looked up in another context than the
    // rest.
    QTest::newRow("generic context")
            << QStringList{QStringLiteral("contexts_qobject")} << QStringLiteral("告警")
            << QStringLiteral("T-name") << QStringLiteral("过滤配置")
            << QStringLiteral("过滤配置不能为空") << QStringLiteral("最小值为0！！！");
    // Qt asks the installed translators in turn until one knows the text, so each catalogue fills
    // the other's gaps.
    QTest::newRow("both") << QStringList{QStringLiteral("contexts_plugin"),
                                         QStringLiteral("contexts_qobject")}
                          << QStringLiteral("T-alarm") << QStringLiteral("T-name")
                          << QStringLiteral("T-filter") << QStringLiteral("T-filter-empty")
                          << QStringLiteral("T-min");
}

void AlarmDelayBlockTest::translationContexts()
{
    QFETCH(QStringList, catalogues);
    QFETCH(QString, port);
    QFETCH(QString, name);
    QFETCH(QString, param);
    QFETCH(QString, check);
    QFETCH(QString, refusal);

    // Held by pointer because a QTranslator cannot be moved when the vector grows and the
    // application keeps its address. Destroying one also uninstalls it, so an early return leaves
    // no catalogue behind for the next row.
    std::vector<std::unique_ptr<QTranslator>> translators;
    for (const QString &catalogue : catalogues) {
        translators.push_back(std::make_unique<QTranslator>());
        QVERIFY(translators.back()->load(catalogue, QStringLiteral(FIXTURE_DIR)));
        QCoreApplication::installTranslator(translators.back().get());
    }

    // Made only after the catalogues are installed, because _ShowName keeps the language of that
    // moment.
    auto block = newBlock();
    QVERIFY(block);
    QSignalSpy errors(block.get(), SIGNAL(signalErrorDisplay(QString)));
    QCOMPARE(block->inPorts().at(0).showName(), port);
    QCOMPARE(block->outPorts().at(0).showName(), port);
    QCOMPARE(block->blockShowName(), name);
    QCOMPARE(block->property("_ShowName").toString(), name);
    QCOMPARE(block->paramShowName(QStringLiteral("Filter")), param);
    QCOMPARE(block->checkParams(), check);
    // The type key identifies the block and must not change with the language.
    QCOMPARE(block->blockType(), QStringLiteral("alarmdelay"));
    // -5 is below the minimum of 0, so this write produces the refusal text to compare.
    block->setProperty("DelayTime", -5);
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.at(0).at(0).toString(), refusal);

    // The display name stays in the language the block was made in.
    translators.clear();
    QCOMPARE(block->property("_ShowName").toString(), name);
}

void AlarmDelayBlockTest::blocksAreIndependent()
{
    auto a = newBlock();
    auto b = newBlock();
    QVERIFY(a && b);
    // Values set on one block must not show in another of the same class, as they would if the
    // storage were static.
    a->setProperty("DelayTime", 5);
    a->setProperty("Filter", QStringLiteral("x"));
    QCOMPARE(b->property("DelayTime").toInt(), 120);
    QCOMPARE(b->property("Filter").toString(), QString());
}

// Starts a GUI or widget application, whichever Qt module is linked, which the icon test needs for
// its pixmaps.
QTEST_MAIN(AlarmDelayBlockTest)
#include "tst_alarmdelayblock.moc"
