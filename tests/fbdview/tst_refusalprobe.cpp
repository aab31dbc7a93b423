/*
 * Drives probeRefusals() over a CBlock with five writable properties whose setters a test can swap
 * or lock, and compares the findings with expected texts. rule_data() gives each row a Setup
 * function that spoils at most one setter; rule() applies it to a new ProbedBlock, probes it and
 * checks that the named finding failed while the others passed. Two further tests cover a setter
 * that remembers its past and the list of accepted values that the probe hands back. The state
 * lives in a block that each test makes anew, so rows do not affect one another.
 */
#include "refusalprobe.h"

#include <cblock.h>

#include <QTest>

#include <cmath>
#include <functional>
#include <memory>

// Hosts read and write parameters by name when they choose; no change signal is part of
// the contract. clazy:excludeall=qproperty-without-notify

// A block with one parameter of each kind that conform writes; each setter does what the
// test gives it, so that one class shows every way to keep or break the refusal rule.
class ProbedBlock : public CBlock
{
    Q_OBJECT
    Q_PROPERTY(int Count READ count WRITE setCount USER true)
    Q_PROPERTY(double Ratio READ ratio WRITE setRatio USER true)
    Q_PROPERTY(float Gain READ gain WRITE setGain USER true)
    Q_PROPERTY(QString Label READ label WRITE setLabel USER true)
    Q_PROPERTY(bool Enabled READ enabled WRITE setEnabled USER true)

public:
    QString blockType() const override { return QStringLiteral("probed"); }
    QString blockShowName() const override { return QStringLiteral("Probed"); }
    QString paramShowName(const QString &name) const override { return name; }
    QString checkParams() const override { return QString(); }
    void editParam(const QString &) override {}
    QIcon blockIcon() const override { return QIcon(); }

    int count() const { return m_count; }
    // The setter hands the block itself to a replaceable function, so a setup can change what a
    // write does while the property that the probe sees stays the same.
    void setCount(int value) { m_countSetter(this, value); }
    double ratio() const { return m_ratio; }
    void setRatio(double value) { m_ratioSetter(this, value); }
    float gain() const { return m_gain; }
    void setGain(float value) { m_gainSetter(this, value); }
    QString label() const { return m_label; }
    void setLabel(const QString &value) { m_labelSetter(this, value); }
    bool enabled() const { return m_enabled; }
    // This one has a flag in place of a replaceable function: while m_enabledLocked is set, a
    // write is dropped and no signal is sent.
    void setEnabled(bool value)
    {
        if (!m_enabledLocked)
            m_enabled = value;
    }

    // Refuses what is outside 0 to 100 with a message.
    static void keepRule(ProbedBlock *block, int value)
    {
        // The bounds themselves are stored: 0 and 100 pass, -1 and 101 are refused. A refused
        // write leaves m_count as it was.
        if (value < 0 || value > 100)
            Q_EMIT block->signalErrorDisplay(QStringLiteral("0 to 100"));
        else
            block->m_count = value;
    }

    // The expected texts quote these starting values, as in "kept 5", and rule() compares the
    // block with four of them after the probe, so a change here needs one there too.
    int m_count = 5;
    double m_ratio = 0.5;
    float m_gain = 2;
    QString m_label = QStringLiteral("a");
    bool m_enabled = false;
    bool m_enabledLocked = false;
    // Tests that replace this default can still call keepRule() from their own setter, as two of
    // them do to wrap it.
    std::function<void(ProbedBlock *, int)> m_countSetter = keepRule;
    std::function<void(ProbedBlock *, double)> m_ratioSetter
            = [](ProbedBlock *block, double value) {
                  // The negated range test refuses NaN: both comparisons with NaN are false, so
                  // the negation is true. Written as value < 0 || value > 1, the test would let
                  // NaN through to be stored.
                  if (!(value >= 0 && value <= 1))
                      Q_EMIT block->signalErrorDisplay(QStringLiteral("0 to 1"));
                  else
                      block->m_ratio = value;
              };
    std::function<void(ProbedBlock *, float)> m_gainSetter = [](ProbedBlock *block, float value) {
        if (!(value >= 1 && value <= 10))
            Q_EMIT block->signalErrorDisplay(QStringLiteral("1 to 10"));
        else
            block->m_gain = value;
    };
    // Stores any text as it comes, so the default has no refusal that would need a message.
    std::function<void(ProbedBlock *, const QString &)> m_labelSetter
            = [](ProbedBlock *block, const QString &value) { block->m_label = value; };
};

class RefusalProbeTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rule_data();
    void rule();
    void oldValueNotTakenBack();
    void storedValues();
};

using Setup = std::function<void(ProbedBlock *)>;
// A test data column keeps its values in QVariant, which needs Setup declared as a metatype.
Q_DECLARE_METATYPE(Setup)

void RefusalProbeTest::rule_data()
{
    QTest::addColumn<Setup>("setup");
    // The finding of the parameter that the setup spoils; the others pass.
    QTest::addColumn<QString>("check");
    // Compared with the start of the reason, so a row may leave out the end of a long one.
    QTest::addColumn<QString>("failure");

    // The empty check matches no finding's name, so rule() expects Ok from all five.
    QTest::newRow("kept") << Setup([](ProbedBlock *) {}) << QString() << QString();
    QTest::newRow("integer refused silently")
            << Setup([](ProbedBlock *block) {
                   // Values outside the range fall through with neither a store nor a signal.
                   // Values inside it are stored and do not appear in the expected text.
                   block->m_countSetter = [](ProbedBlock *b, int value) {
                       if (value >= 0 && value <= 100)
                           b->m_count = value;
                   };
               })
            << "refusals Count"
            << "refused silently: writing -2147483648, -1, 1000000000, 2147483647 kept 5 and "
               "sent no message";
    QTest::newRow("integer refused, but stored")
            << Setup([](ProbedBlock *block) {
                   block->m_countSetter = [](ProbedBlock *b, int value) {
                       // For -1 keepRule() sends the message and the next line stores -1 all the
                       // same. For a value in range both store the same number, so nothing is
                       // reported.
                       ProbedBlock::keepRule(b, value);
                       b->m_count = value;
                   };
               })
            << "refusals Count"
            << "refused, but stored: writing -2147483648, -1, 1000000000, 2147483647 sent "
               "\"0 to 100\" and stored it";
    QTest::newRow("integer changed without telling")
            << Setup([](ProbedBlock *block) {
                   // qBound() turns -1 into 0 and 1000000000 into 100. The reason groups the
                   // written values by what was stored, hence the two groups.
                   block->m_countSetter
                           = [](ProbedBlock *b, int value) { b->m_count = qBound(0, value, 100); };
               })
            << "refusals Count"
            << "changed without telling: writing -2147483648, -1 stored 0 and sent no message, "
               "writing 1000000000, 2147483647 stored 100 and sent no message";
    QTest::newRow("NaN refused silently")
            << Setup([](ProbedBlock *block) {
                   block->m_ratioSetter = [](ProbedBlock *b, double value) {
                       // Without this return NaN would be stored, since both comparisons below are
                       // false for it.
                       if (std::isnan(value))
                           return;
                       if (value < 0 || value > 1)
                           Q_EMIT b->signalErrorDisplay(QStringLiteral("0 to 1"));
                       else
                           b->m_ratio = value;
                   };
               })
            << "refusals Ratio"
            << "refused silently: writing NaN kept 0.5 and sent no message";
    // Every type is compared as the parameter holds it: a double exactly.
    QTest::newRow("double clamped")
            << Setup([](ProbedBlock *block) {
                   block->m_ratioSetter = [](ProbedBlock *b, double value) {
                       // NaN is mapped to 0 before the bounds apply, because it has no order for
                       // qBound() to go by. It therefore appears in the group that stored 0,
                       // beside -1.
                       b->m_ratio = std::isnan(value) ? 0.0 : qBound(0.0, value, 1.0);
                   };
               })
            << "refusals Ratio"
            << "changed without telling: writing -1.7976931348623157e+308, -1, NaN stored 0 and "
               "sent no message, writing 1000000000, 1.7976931348623157e+308, 2, 3, 10 stored 1 "
               "and sent no message";
    QTest::newRow("double rounded")
            << Setup([](ProbedBlock *block) {
                   // Keeps two decimals: a third times 100 is 33.33, rounds to 33 and is stored as
                   // 0.33. The reason prints 17 significant digits, which is why 0.33 reads
                   // 0.33000000000000002.
                   block->m_ratioSetter = [](ProbedBlock *b, double value) {
                       if (!(value >= 0 && value <= 1))
                           Q_EMIT b->signalErrorDisplay(QStringLiteral("0 to 1"));
                       else
                           b->m_ratio = qRound(value * 100) / 100.0;
                   };
               })
            << "refusals Ratio"
            << "changed without telling: writing 0.33333333333333331 stored 0.33000000000000002 "
               "and sent no message";
    // NaN is one value only with NaN, and no difference is too small to count.
    QTest::newRow("double stored as NaN")
            << Setup([](ProbedBlock *block) {
                   // 0.5 is stored as it is, so the starting value can be set back and rule()
                   // still finds it at the end. Other values in range turn into NaN.
                   block->m_ratioSetter = [](ProbedBlock *b, double value) {
                       if (!(value >= 0 && value <= 1))
                           Q_EMIT b->signalErrorDisplay(QStringLiteral("0 to 1"));
                       else
                           b->m_ratio = value == 0.5 ? value : std::nan("");
                   };
               })
            << "refusals Ratio"
            << "changed without telling: writing 0.33333333333333331, 0, 1, 0.30000000000000004";
    QTest::newRow("double rounded below 1e-12")
            << Setup([](ProbedBlock *block) {
                   // Keeps 13 decimals: a third is then off by about 3e-14, and
                   // 0.30000000000000004 becomes the double next to it. Both have to be reported,
                   // so a comparison with a tolerance would fail this row.
                   block->m_ratioSetter = [](ProbedBlock *b, double value) {
                       if (!(value >= 0 && value <= 1))
                           Q_EMIT b->signalErrorDisplay(QStringLiteral("0 to 1"));
                       else
                           b->m_ratio = std::round(value * 1e13) / 1e13;
                   };
               })
            << "refusals Ratio"
            << "changed without telling: writing 0.33333333333333331 stored 0.33333333333330001 "
               "and sent no message, writing 0.30000000000000004 stored 0.29999999999999999 and "
               "sent no message";
    QTest::newRow("float clamped")
            << Setup([](ProbedBlock *block) {
                   // The expected numbers are floats: a third reads 0.333333343 after narrowing,
                   // and the largest magnitudes are those of float. NaN gets its message and is
                   // therefore missing from the list.
                   block->m_gainSetter = [](ProbedBlock *b, float value) {
                       if (std::isnan(value))
                           Q_EMIT b->signalErrorDisplay(QStringLiteral("1 to 10"));
                       else
                           b->m_gain = qBound(1.0f, value, 10.0f);
                   };
               })
            << "refusals Gain"
            << "changed without telling: writing -3.40282347e+38, -1, 0.333333343, 0, "
               "0.300000012 stored 1 and sent no message, writing 1e+09, 3.40282347e+38 stored "
               "10 and sent no message";
    QTest::newRow("text cut")
            << Setup([](ProbedBlock *block) {
                   block->m_labelSetter = [](ProbedBlock *b, const QString &value) {
                       b->m_label = value.left(32);
                   };
               })
            << "refusals Label"
            << "changed without telling: writing a text of 100000 characters stored a text of 32 "
               "characters and sent no message";
    QTest::newRow("text replaced")
            << Setup([](ProbedBlock *block) {
                   // Of the texts that storedValues() lists, "NaN" is the one with capitals, so it
                   // is the one that comes back different.
                   block->m_labelSetter = [](ProbedBlock *b, const QString &value) {
                       b->m_label = value.toLower();
                   };
               })
            << "refusals Label"
            << "changed without telling: writing \"NaN\" stored \"nan\" and sent no message";
    QTest::newRow("refused with an empty message")
            << Setup([](ProbedBlock *block) {
                   block->m_countSetter = [](ProbedBlock *b, int value) {
                       if (value < 0 || value > 100)
                           Q_EMIT b->signalErrorDisplay(QString());
                       else
                           b->m_count = value;
                   };
               })
            << "refusals Count"
            << "refused with an empty message: writing -2147483648, -1, 1000000000, 2147483647";
    QTest::newRow("truth value refused silently")
            << Setup([](ProbedBlock *block) { block->m_enabledLocked = true; })
            << "refusals Enabled"
            << "refused silently: writing true kept false and sent no message";
    QTest::newRow("text refused silently")
            << Setup([](ProbedBlock *block) {
                   // Keeps the old text where "text cut" stores a shortened one, so the two rows
                   // tell a refusal from a change.
                   block->m_labelSetter = [](ProbedBlock *b, const QString &value) {
                       if (value.size() <= 32)
                           b->m_label = value;
                   };
               })
            << "refusals Label"
            << "refused silently: writing a text of 100000 characters kept \"a\" and sent no "
               "message";
}

// Sorts the findings by name: the one in check has to fail with a reason that starts with failure,
// the others have to be Ok. The names are collected as well, because a finding that was left out
// would otherwise go unnoticed; they come in the order in which the properties are declared.
void RefusalProbeTest::rule()
{
    QFETCH(Setup, setup);
    QFETCH(QString, check);
    QFETCH(QString, failure);

    ProbedBlock block;
    setup(&block);
    const FindingList findings = probeRefusals(&block);

    QStringList checks;
    for (const Finding &finding : findings) {
        checks.append(finding.check);
        if (finding.check == check) {
            QCOMPARE(finding.status, Finding::Fail);
            QVERIFY2(finding.reason.startsWith(failure), qPrintable(finding.reason));
        } else {
            QVERIFY2(finding.status == Finding::Ok, qPrintable(finding.reason));
        }
    }
    QCOMPARE(checks,
             (QStringList{QStringLiteral("refusals Count"),
                          QStringLiteral("refusals Ratio"),
                          QStringLiteral("refusals Gain"),
                          QStringLiteral("refusals Label"),
                          QStringLiteral("refusals Enabled")}));
    // Each value is set back, whatever the setter stored on the way.
    QCOMPARE(block.m_count, 5);
    QCOMPARE(block.m_ratio, 0.5);
    QCOMPARE(block.m_gain, 2.0f);
    QCOMPARE(block.m_label, QStringLiteral("a"));
}

void RefusalProbeTest::oldValueNotTakenBack()
{
    // Once it holds another count, it ignores the one it had.
    ProbedBlock block;
    // Kept outside the setter so that it lasts from one call to the next. The lambda holds a
    // reference to it, so it has to exist for as long as the probe writes.
    bool moved = false;
    block.m_countSetter = [&moved](ProbedBlock *b, int value) {
        if (value == 5 && moved)
            return;
        ProbedBlock::keepRule(b, value);
        // Set by the first stored value other than 5 and not cleared again: writing 0 makes
        // m_count 0 and moved true, and the later write of 5 is then dropped without a signal.
        moved = moved || b->m_count != 5;
    };
    const FindingList findings = probeRefusals(&block);
    QCOMPARE(findings.first().check, QStringLiteral("refusals Count"));
    QCOMPARE(findings.first().status, Finding::Fail);
    QVERIFY2(findings.first().reason.startsWith(
                     QLatin1String("after 0 it does not take 5 back, after 1 it does not take 5 "
                                   "back")),
             qPrintable(findings.first().reason));
}

void RefusalProbeTest::storedValues()
{
    // What a user types and the bounds of the range it takes, the bounds first; its own value
    // and what it refuses are not among them.
    ProbedBlock block;
    QVector<QVariantList> stored;
    // The second argument receives one list for each property in declaration order, so index 0 is
    // Count, 3 is Label and 4 is Enabled.
    probeRefusals(&block, &stored);
    QCOMPARE(stored.size(), 5);
    // The bounds 0 and 100 lead, then come the other accepted values. The count's own 5 is
    // missing, and so is the refused -1.
    QCOMPARE(stored.at(0), (QVariantList{0, 100, 1, 2, 3, 10, 50}));
    // The fractions are computed rather than typed, so they are the very doubles that print as
    // 0.33333333333333331 and 0.30000000000000004. Later entries are not compared.
    QCOMPARE(stored.at(1).mid(0, 4), (QVariantList{0.0, 1.0, 1.0 / 3, 0.1 + 0.2}));
    QCOMPARE(stored.at(3),
             (QVariantList{
                     QStringLiteral("-1"), QStringLiteral("NaN"), QStringLiteral("  text  ")}));
    QCOMPARE(stored.at(4), QVariantList{true});
}

// Makes a QCoreApplication, so the tests run without a display. A block used here must not create
// widgets or pixmaps.
QTEST_GUILESS_MAIN(RefusalProbeTest)
#include "tst_refusalprobe.moc"
