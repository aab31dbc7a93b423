#include "escaping.h"
#include "quoting.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QTest>

// Texts of a plug-in as fbdview prints them: a field of a list line, a name quoted in a
// message, a value in JSON, and a name as the file of its page or picture.
class EscapingTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fieldText_data();
    void fieldText();
    void quoted_data();
    void quoted();
    void jsonText_data();
    void jsonText();
    void safeFileName_data();
    void safeFileName();
};

void EscapingTest::fieldText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("field");

    QTest::newRow("plain") << "alarmdelay"
                           << "alarmdelay";
    QTest::newRow("non-ASCII") << "告警延迟"
                               << "告警延迟";
    // A reader takes a backslash as the start of an escape: a raw one would change the text.
    QTest::newRow("backslash") << R"(a\b)"
                               << R"(a\\b)";
    QTest::newRow("backslash before t") << R"(a\tb)"
                                        << R"(a\\tb)";
    QTest::newRow("tab") << "a\tb"
                         << R"(a\tb)";
    QTest::newRow("line feed") << "a\nb"
                               << R"(a\nb)";
    QTest::newRow("carriage return") << "a\rb"
                                     << R"(a\rb)";
    QTest::newRow("other control") << "a\x1f"
                                      "b"
                                   << R"(a\u001fb)";
    QTest::newRow("NUL") << QString(QChar(0)) << R"(\u0000)";
    // The field has no quotes around it, so a quote needs no escape.
    QTest::newRow("quote") << R"(a"b)"
                           << R"(a"b)";
    QTest::newRow("space") << "a b"
                           << "a b";
    QTest::newRow("empty") << ""
                           << "";
}

void EscapingTest::fieldText()
{
    QFETCH(QString, text);
    QFETCH(QString, field);

    QCOMPARE(::fieldText(text), field);
}

void EscapingTest::quoted_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("quotedText");

    QTest::newRow("plain") << "alarmdelay"
                           << R"("alarmdelay")";
    QTest::newRow("non-ASCII") << "告警"
                               << R"("告警")";
    QTest::newRow("quote") << R"(a"b)"
                           << R"("a\"b")";
    QTest::newRow("backslash") << R"(a\b)"
                               << R"("a\\b")";
    QTest::newRow("line feed") << "a\nb"
                               << R"("a\nb")";
    QTest::newRow("control") << "\x01"
                             << R"("\u0001")";
    QTest::newRow("empty") << ""
                           << R"("")";
}

void EscapingTest::quoted()
{
    QFETCH(QString, text);
    QFETCH(QString, quotedText);

    QCOMPARE(::quoted(text), quotedText);
}

void EscapingTest::jsonText_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("string") << QJsonValue(QStringLiteral("a\"b")) << R"("a\"b")";
    QTest::newRow("int") << QJsonValue(120) << "120";
    QTest::newRow("negative") << QJsonValue(-1) << "-1";
    QTest::newRow("fraction") << QJsonValue(1.5) << "1.5";
    QTest::newRow("true") << QJsonValue(true) << "true";
    QTest::newRow("null") << QJsonValue(QJsonValue::Null) << "null";
    QTest::newRow("array") << QJsonValue(QJsonArray{1, QStringLiteral("x")}) << R"([1,"x"])";
}

void EscapingTest::jsonText()
{
    QFETCH(QJsonValue, value);
    QFETCH(QString, text);

    QCOMPARE(::jsonText(value), text);
}

void EscapingTest::safeFileName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("file");

    QTest::newRow("plain") << "alarmdelay"
                           << "alarmdelay";
    QTest::newRow("unreserved") << "a-b_c~1"
                                << "a-b_c~1";
    // . and .. are the folder and its parent, and a dot would make a name another's with
    // its suffix (a.b beside a and a.b.png).
    QTest::newRow(".") << "."
                       << "%2E";
    QTest::newRow("..") << ".."
                        << "%2E%2E";
    QTest::newRow("a.b") << "a.b"
                         << "a%2Eb";
    QTest::newRow("/") << "/"
                       << "%2F";
    QTest::newRow("../x") << "../x"
                          << "%2E%2E%2Fx";
    QTest::newRow("backslash") << R"(a\b)"
                               << "a%5Cb";
    // The percent sign itself is encoded, so that no two names share a file.
    QTest::newRow("percent") << "%2E"
                             << "%252E";
    QTest::newRow("space") << "a b"
                           << "a%20b";
    QTest::newRow("line feed") << "a\nb"
                               << "a%0Ab";
    QTest::newRow("non-ASCII") << "告"
                               << "%E5%91%8A";
    QTest::newRow("upper case") << "ABC"
                                << "ABC";
}

void EscapingTest::safeFileName()
{
    QFETCH(QString, name);
    QFETCH(QString, file);

    QCOMPARE(::safeFileName(name), file);
}

QTEST_GUILESS_MAIN(EscapingTest)
#include "tst_escaping.moc"
