/*
 * Checks how a filter text sets two check boxes and how their states are turned back into text.
 * The reading rows name an effect for each box instead of a final state, and read() applies them
 * to all four starting states, so a box left alone can be told from one that was set. A text that
 * cannot be parsed as a JSON object leaves both boxes as they were, while a parsed one acts on
 * each member by itself. Writing is compared with exact texts and then read back, which ties the
 * two functions together.
 */
#include "filtersettings.h"

#include <QCheckBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTest>

namespace {

// What reading a text does to one check box.
enum class Effect { Leave, Check, Uncheck };

// Turns an effect into the expected state: Check and Uncheck ignore the old state, and Leave drops
// out of the switch and returns it.
bool stateAfter(Effect effect, bool before)
{
    switch (effect) {
    case Effect::Check:
        return true;
    case Effect::Uncheck:
        return false;
    case Effect::Leave:
        break;
    }
    return before;
}

// The value is pasted in as raw JSON, so a string needs its own quotes: "\"1\"" gives a string and
// "1" a number. As the return member is absent, its box must stay as it was.
QString confirmWith(const QString &value)
{
    return QStringLiteral("{\"filter_confirm\":%1}").arg(value);
}

QString returnWith(const QString &value)
{
    return QStringLiteral("{\"filter_return\":%1}").arg(value);
}

// The seed makes the bytes repeatable, and the two callers use different seeds to get different
// texts.
QString randomText(int bytes, quint32 seed)
{
    QRandomGenerator generator(seed);
    QByteArray data(bytes, Qt::Uninitialized);
    for (char &byte : data)
        byte = char(generator.bounded(256));
    return QString::fromLatin1(data);
}

} // namespace

// Must stand at global scope, as it specialises a Qt template, and before read_data and read,
// which use Effect as a column type.
Q_DECLARE_METATYPE(Effect)

class TestFilterSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void read_data();
    void read();
    void readIntoNullBoxes();
    void readLeavesTextToTheWriter();
    void write_data();
    void write();
};

void TestFilterSettings::read_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Effect>("confirm");
    QTest::addColumn<Effect>("ret");

    const Effect leave = Effect::Leave;
    const Effect check = Effect::Check;
    const Effect uncheck = Effect::Uncheck;

    // None of the texts in this group is a complete JSON object, so neither box may change, even
    // where a valid member stands before the break.
    QTest::newRow("empty") << QString() << leave << leave;
    QTest::newRow("spaces") << QStringLiteral("   ") << leave << leave;
    QTest::newRow("truncated") << QStringLiteral("{\"filter_confirm\":1,\"filter_return\":1")
                               << leave << leave;
    QTest::newRow("truncated value") << QStringLiteral("{\"filter_confirm\":") << leave << leave;
    QTest::newRow("top-level array")
            << QStringLiteral("[{\"filter_confirm\":1,\"filter_return\":1}]") << leave << leave;
    QTest::newRow("top-level number") << QStringLiteral("1") << leave << leave;
    QTest::newRow("top-level string") << QStringLiteral("\"filter_confirm\"") << leave << leave;
    QTest::newRow("empty object") << QStringLiteral("{}") << leave << leave;
    QTest::newRow("garbage after object")
            << QStringLiteral("{\"filter_confirm\":1,\"filter_return\":1}x") << leave << leave;
    QTest::newRow("not JSON") << QStringLiteral("filter_confirm=1") << leave << leave;

    QTest::newRow("canonical off off")
            << QStringLiteral("{\"filter_confirm\":0,\"filter_return\":0}") << uncheck << uncheck;
    QTest::newRow("canonical on on")
            << QStringLiteral("{\"filter_confirm\":1,\"filter_return\":1}") << check << check;
    QTest::newRow("members in other order, spaced")
            << QStringLiteral(" \n{ \"filter_return\" : 0 ,\t\"filter_confirm\" : 1 }\n") << check
            << uncheck;
    // An absent member leaves its box alone; it does not count as 0.
    QTest::newRow("only confirm 1") << confirmWith(QStringLiteral("1")) << check << leave;
    QTest::newRow("only return 0") << returnWith(QStringLiteral("0")) << leave << uncheck;

    // Of the whole numbers in the int range, only 0 and 1 act. The others leave the box as it is,
    // up to both ends of the range.
    QTest::newRow("2 leaves") << returnWith(QStringLiteral("2")) << leave << leave;
    QTest::newRow("-1 leaves") << returnWith(QStringLiteral("-1")) << leave << leave;
    QTest::newRow("INT_MAX leaves") << returnWith(QStringLiteral("2147483647")) << leave << leave;
    QTest::newRow("INT_MIN leaves") << returnWith(QStringLiteral("-2147483648")) << leave << leave;
    // A value that is not a whole number counts as 0 and so unchecks. This holds for true and for
    // the string "1" as well, and 1.5 is not cut down to 1.
    QTest::newRow("0.5") << returnWith(QStringLiteral("0.5")) << leave << uncheck;
    QTest::newRow("1.5") << returnWith(QStringLiteral("1.5")) << leave << uncheck;
    QTest::newRow("true") << returnWith(QStringLiteral("true")) << leave << uncheck;
    QTest::newRow("false") << returnWith(QStringLiteral("false")) << leave << uncheck;
    QTest::newRow("null") << returnWith(QStringLiteral("null")) << leave << uncheck;
    QTest::newRow("string 1") << returnWith(QStringLiteral("\"1\"")) << leave << uncheck;
    QTest::newRow("string") << returnWith(QStringLiteral("\"on\"")) << leave << uncheck;
    QTest::newRow("array [1]") << returnWith(QStringLiteral("[1]")) << leave << uncheck;
    QTest::newRow("object") << returnWith(QStringLiteral("{\"value\":1}")) << leave << uncheck;
    // The value counts and not its spelling: 1.0, 1e0 and 10e-1 are all 1, while -0 and 0.0e5 are
    // 0.
    QTest::newRow("1.0") << returnWith(QStringLiteral("1.0")) << leave << check;
    QTest::newRow("1e0") << returnWith(QStringLiteral("1e0")) << leave << check;
    QTest::newRow("10e-1") << confirmWith(QStringLiteral("10e-1")) << check << leave;
    QTest::newRow("-0") << confirmWith(QStringLiteral("-0")) << uncheck << leave;
    QTest::newRow("0.0e5") << confirmWith(QStringLiteral("0.0e5")) << uncheck << leave;

    // Beyond the int range a number falls back to 0, even where truncation would give 1.
    QTest::newRow("1e300") << confirmWith(QStringLiteral("1e300")) << uncheck << leave;
    QTest::newRow("-1e300") << confirmWith(QStringLiteral("-1e300")) << uncheck << leave;
    // One past the largest int, so it unchecks, although 2147483647 in the group above leaves the
    // box alone.
    QTest::newRow("2147483648") << confirmWith(QStringLiteral("2147483648")) << uncheck << leave;
    QTest::newRow("-2147483649") << confirmWith(QStringLiteral("-2147483649")) << uncheck << leave;
    // The low 32 bits of 4294967297 are 1, so a plain cut to int would check the box instead of
    // clearing it.
    QTest::newRow("2^32 + 1") << confirmWith(QStringLiteral("4294967297")) << uncheck << leave;
    QTest::newRow("2^53 + 1") << confirmWith(QStringLiteral("9007199254740993")) << uncheck
                              << leave;
    QTest::newRow("1e-300") << confirmWith(QStringLiteral("1e-300")) << uncheck << leave;
    // A number too large for a double makes the whole text invalid, so the good return member is
    // not applied either. 1e300 still fits a double and only loses its own member.
    QTest::newRow("1e400 is not a number")
            << QStringLiteral("{\"filter_confirm\":1e400,\"filter_return\":1}") << leave << leave;

    // Keys must match exactly, in case and in white space; a near match counts as absent.
    QTest::newRow("key case differs")
            << QStringLiteral("{\"Filter_Confirm\":1,\"FILTER_RETURN\":1}") << leave << leave;
    QTest::newRow("key with trailing space")
            << QStringLiteral("{\"filter_confirm \":1,\" filter_return\":1}") << leave << leave;
    QTest::newRow("escaped key") << QStringLiteral("{\"filter\\u005fconfirm\":1}") << check
                                 << leave;
    // Only members of the outermost object count: the filter_confirm inside the array is ignored.
    QTest::newRow("extra members")
            << QStringLiteral("{\"a\":0,\"filter_return\":1,\"z\":[0,{\"filter_confirm\":1}]}")
            << leave << check;
    QTest::newRow("duplicate key, last wins")
            << QStringLiteral("{\"filter_confirm\":1,\"filter_confirm\":0}") << uncheck << leave;

    QTest::newRow("byte order mark")
            << QString(QChar(0xfeff)) + QStringLiteral("{\"filter_confirm\":1}") << check << leave;
    // The invalid bytes become replacement characters in front of the brace, so the text no longer
    // starts as JSON. The byte order mark in the row above is accepted.
    QTest::newRow("replacement characters from invalid UTF-8")
            << QString::fromUtf8("\xff\xfe{\"filter_confirm\":1}\xc3") << leave << leave;
    QTest::newRow("lone surrogate in other member")
            << QStringLiteral("{\"filter_confirm\":1,\"x\":\"%1\"}").arg(QChar(0xd800)) << check
            << leave;
    // Half a surrogate pair in another member's value does no harm, but in the key it makes a
    // different name, so the member is not found.
    QTest::newRow("lone surrogate in key")
            << QStringLiteral("{\"filter_confirm%1\":1}").arg(QChar(0xdc00)) << leave << leave;
    // A NUL does not end the text: after the object it is garbage like the x further up, and
    // inside a key it is part of the name, so "filter_confirm" plus NUL has 15 characters and not
    // 14.
    QTest::newRow("trailing NUL") << QStringLiteral("{\"filter_confirm\":1}%1").arg(QChar(0))
                                  << leave << leave;
    QTest::newRow("NUL inside key")
            << QStringLiteral("{\"filter_confirm%1\":1}").arg(QChar(0)) << leave << leave;
    QTest::newRow("escaped NUL in key")
            << QStringLiteral("{\"filter_confirm\\u0000\":1}") << leave << leave;
    QTest::newRow("only NULs") << QString(16, QChar(0)) << leave << leave;

    QTest::newRow("100000 opening brackets") << QString(100000, QLatin1Char('[')) << leave << leave;
    // Well formed apart from its depth, as each brace is closed again. The parser limits nesting,
    // so it must refuse the text and not exhaust the stack.
    QTest::newRow("100000 nested objects")
            << QStringLiteral("{\"a\":").repeated(100000) + QStringLiteral("1")
                       + QString(100000, QLatin1Char('}'))
            << leave << leave;
    // Being too deep spoils the whole text, including the valid member that comes before the
    // nested part.
    QTest::newRow("deep nesting beside valid members")
            << QStringLiteral("{\"filter_confirm\":1,\"x\":") + QString(5000, QLatin1Char('['))
                       + QString(5000, QLatin1Char(']')) + QStringLiteral("}")
            << leave << leave;
    QTest::newRow("megabyte of random bytes") << randomText(1 << 20, 1) << leave << leave;
    QTest::newRow("valid start, random rest")
            << QStringLiteral("{\"filter_confirm\":1,\"filter_return\":1,") + randomText(1 << 20, 2)
            << leave << leave;
    // Size alone is no reason to refuse a text: after a string of 1048576 characters the return
    // member still has to be found.
    QTest::newRow("megabyte string member")
            << QStringLiteral("{\"x\":\"") + QString(1 << 20, QLatin1Char('a'))
                       + QStringLiteral("\",\"filter_return\":1}")
            << leave << check;
}

void TestFilterSettings::read()
{
    QFETCH(QString, text);
    QFETCH(Effect, confirm);
    QFETCH(Effect, ret);

    // Every starting state, so that "leave" cannot pass by coincidence.
    for (int before = 0; before < 4; ++before) {
        // Bit 0 is the confirm box and bit 1 the return box, so before = 2 starts with confirm
        // clear and return ticked.
        const bool confirmBefore = before & 1;
        const bool returnBefore = before & 2;
        QCheckBox confirmBox;
        QCheckBox returnBox;
        confirmBox.setChecked(confirmBefore);
        returnBox.setChecked(returnBefore);

        readFilterSettings(text, &confirmBox, &returnBox);

        // For "only confirm 1" with before = 2, confirm goes from false to true and return keeps
        // its true.
        QCOMPARE(confirmBox.isChecked(), stateAfter(confirm, confirmBefore));
        QCOMPARE(returnBox.isChecked(), stateAfter(ret, returnBefore));
    }
}

void TestFilterSettings::readIntoNullBoxes()
{
    const QString text = QStringLiteral("{\"filter_confirm\":1,\"filter_return\":1}");
    QCheckBox box;

    // A null box is skipped, and the other one must still be set.
    readFilterSettings(text, nullptr, &box);
    QVERIFY(box.isChecked());

    // Cleared again so that the tick from the first call cannot satisfy the second check.
    box.setChecked(false);
    readFilterSettings(text, &box, nullptr);
    QVERIFY(box.isChecked());

    // Nothing can be compared here; the call only has to return.
    readFilterSettings(text, nullptr, nullptr);
}

void TestFilterSettings::readLeavesTextToTheWriter()
{
    // Further members are read as absent and the next write drops them.
    const QString text = QStringLiteral("{\"filter_return\":1,\"note\":\"kept?\"}");
    QCheckBox confirmBox;
    QCheckBox returnBox;
    readFilterSettings(text, &confirmBox, &returnBox);
    // Both boxes start clear and the text has no confirm member, so confirm is written as 0. The
    // writer sees just the two states and cannot carry the note over.
    QCOMPARE(writeFilterSettings(confirmBox.isChecked(), returnBox.isChecked()),
             QStringLiteral("{\"filter_confirm\":0,\"filter_return\":1}"));
}

void TestFilterSettings::write_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<bool>("ret");
    QTest::addColumn<QString>("text");

    // The four rows are all the combinations there are, so the writer's whole output is fixed
    // here.
    QTest::newRow("off off") << false << false
                             << QStringLiteral("{\"filter_confirm\":0,\"filter_return\":0}");
    QTest::newRow("on off") << true << false
                            << QStringLiteral("{\"filter_confirm\":1,\"filter_return\":0}");
    QTest::newRow("off on") << false << true
                            << QStringLiteral("{\"filter_confirm\":0,\"filter_return\":1}");
    QTest::newRow("on on") << true << true
                           << QStringLiteral("{\"filter_confirm\":1,\"filter_return\":1}");
}

void TestFilterSettings::write()
{
    QFETCH(bool, confirm);
    QFETCH(bool, ret);
    QFETCH(QString, text);

    // The expected texts are the compact ones: 38 characters, no white space.
    const QString written = writeFilterSettings(confirm, ret);
    // An exact match also fixes the member order and the use of 0 and 1. Writing true instead
    // would break the round trip, since the reader unchecks a box for it.
    QCOMPARE(written, text);

    // Reading it back into boxes in the opposite states restores both switches.
    QCheckBox confirmBox;
    QCheckBox returnBox;
    // Starting from the opposite states means that a member the reader ignored would fail the
    // comparison.
    confirmBox.setChecked(!confirm);
    returnBox.setChecked(!ret);
    readFilterSettings(written, &confirmBox, &returnBox);
    QCOMPARE(confirmBox.isChecked(), confirm);
    QCOMPARE(returnBox.isChecked(), ret);
}

// Check boxes cannot be created without a QApplication, which this macro sets up, so a main for
// non-GUI tests would not do.
QTEST_MAIN(TestFilterSettings)
#include "tst_filtersettings.moc"
