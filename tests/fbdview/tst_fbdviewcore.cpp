/*
 * Runs table-driven checks with Qt Test: a slot ending in _data fills a table, and the slot of the
 * same name then runs once for each row, fetching its columns by name. The tests of the hand-out
 * start no worker; handedTo() and workerAnswers() play its side, reading the tagged lines and
 * making up the answers. Tests that need files work in scratch folders and build their paths from
 * the row, so that one row does not see what another left. A failed QCOMPARE or QVERIFY leaves its
 * slot at once, so the file size limit, the CPU affinity and the variables that cachePath()
 * changes are put back before results are compared.
 */
#include "batchchecker.h"
#include "blockfinder.h"
#include "blockloader.h"
#include "childprocess.h"
#include "discovery.h"
#include "frame.h"
#include "jsonlines.h"
#include "linehandout.h"
#include "parameterwriter.h"
#include "probe.h"
#include "probecache.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPluginLoader>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <vector>

#include <sched.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <utime.h>

// fbdview's core in this process: the JSON Lines reader, the duplicate-key scan, the child's
// channel, the batch's hand-out of lines, the probe cache and discovery, each against a
// table of cases.
class FbdviewCoreTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this slot before the tests, and when it fails the tests are not run. The
    // others run in the order in which they are declared here.
    void initTestCase();
    void duplicateKeys_data();
    void duplicateKeys();
    void keyOrder_data();
    void keyOrder();
    void lineLimits_data();
    void lineLimits();
    void frames_data();
    void frames();
    void handOut_data();
    void handOut();
    void answersInOrder_data();
    void answersInOrder();
    void unanswered();
    void handOutBounded();
    void handOutPastTheLimit();
    void handAgain();
    void cacheEntries_data();
    void cacheEntries();
    void cachePath_data();
    void cachePath();
    void cacheFile_data();
    void cacheFile();
    void cacheWriteFails();
    void cacheEviction_data();
    void cacheEviction();
    void cacheFound_data();
    void cacheFound();
    void probeAgain_data();
    void probeAgain();
    void usableCores_data();
    void usableCores();
    void discovery();
    void narrowNumbers();
    void nullInstance();

private:
    // Lives as long as the test object; its destructor deletes the folder with what the tests put
    // there. Rows that run one after the other share it, so each path in it must carry something
    // of its row.
    QTemporaryDir m_scratch;
};

void FbdviewCoreTest::initTestCase()
{
    QVERIFY(m_scratch.isValid());
}

void FbdviewCoreTest::duplicateKeys_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("repeats");
    QTest::addColumn<QString>("key");

    QTest::newRow("none") << QByteArray(R"({"a":1,"b":2})") << false << QString();
    QTest::newRow("plain") << QByteArray(R"({"a":1,"a":2})") << true << "a";
    QTest::newRow("empty") << QByteArray(R"({"":1,"":2})") << true << "";
    QTest::newRow("empty, nested") << QByteArray(R"({"x":{"":1,"":[]}})") << true << "";
    QTest::newRow("escaped") << QByteArray(R"({"\u0041":1,"A":2})") << true << "A";
    // The two escapes differ only in the case of their hex digits; both stand for é, and the key
    // is reported decoded.
    QTest::newRow("escaped, both") << QByteArray(R"({"\u00e9":1,"\u00E9":2})") << true << "é";
    QTest::newRow("escaped quote") << QByteArray(R"({"a\"":1,"a\"":2})") << true << "a\"";
    QTest::newRow("escaped solidus") << QByteArray(R"({"\/":1,"/":2})") << true << "/";
    QTest::newRow("nested") << QByteArray(R"({"a":{"b":1,"b":2}})") << true << "b";
    QTest::newRow("in sibling objects")
            << QByteArray(R"({"a":{"b":1},"c":{"b":2}})") << false << QString();
    // Keys count per object: the inner b is the first in its own object, though the object around
    // it has a b too.
    QTest::newRow("at two levels") << QByteArray(R"({"b":{"b":1}})") << false << QString();
    QTest::newRow("in objects of an array")
            << QByteArray(R"([{"a":1},{"a":1}])") << false << QString();
    QTest::newRow("in one object of an array") << QByteArray(R"([1,{"a":1,"a":1}])") << true << "a";
    // Here a is a key once and a value twice; only strings in the place of a key may count.
    QTest::newRow("values alike") << QByteArray(R"({"a":"a","b":"a"})") << false << QString();
    QTest::newRow("colon in a key") << QByteArray(R"({"a:b":1,"a":2})") << false << QString();
    // The text ends right after the second key, with neither a colon nor a closing brace, and the
    // repeat is still to be found.
    QTest::newRow("object not closed") << QByteArray(R"({"a":1,"a")") << true << "a";
    // Ten keys, more than the eight past which the scan sorts them, so this row and the next cover
    // the sorted search without and with a repeat.
    QTest::newRow("many, distinct")
            << QByteArray(R"({"a":1,"b":1,"c":1,"d":1,"e":1,"f":1,"g":1,"h":1,"i":1,"j":1})")
            << false << QString();
    QTest::newRow("many, one repeated")
            << QByteArray(R"({"a":1,"b":1,"c":1,"d":1,"e":1,"f":1,"g":1,"h":1,"i":1,"c":1})")
            << true << "c";
    // Qt 5's reader takes keys of one length written without escapes for one key when they
    // agree up to a NUL byte; Qt 6 tells them apart.
    const QByteArray nulKeys("{\"x\0a\":1,\"x\0b\":2}", 15);
    // The expected result follows the Qt version this is compiled with. In Qt 5 the key reported
    // is the first one as written, x NUL a, not the second, x NUL b. The lengths in these rows are
    // given by hand because an array or string made from the bare literal would end at the NUL.
    QTest::newRow("NUL, after it other")
            << nulKeys << (QT_VERSION < QT_VERSION_CHECK(6, 0, 0))
            << (QT_VERSION < QT_VERSION_CHECK(6, 0, 0) ? QString::fromUtf8("x\0a", 3) : QString());
    // The keys agree up to the NUL, but one has three characters and the other has one, so they
    // stay two keys in Qt 5 as well.
    QTest::newRow("NUL, other lengths")
            << QByteArray("{\"x\0a\":1,\"x\":2}", 13) << false << QString();
    // The second key is written with an escape, so the rule for Qt 5 about keys without escapes
    // does not apply to the pair.
    QTest::newRow("NUL, once escaped")
            << QByteArray("{\"x\0a\":1,\"x\\u0000b\":2}", 20) << false << QString();
    QTest::newRow("NUL, the same key")
            << QByteArray("{\"x\0a\":1,\"x\0a\":2}", 15) << true << QString::fromUtf8("x\0a", 3);
    // The answer is no repeat, although the object after the stray brace has one: text that closes
    // what was not opened is left for the JSON reader to refuse.
    QTest::newRow("closing first") << QByteArray(R"(}{"a":1,"a":1})") << false << QString();
    // The second a has no closing quote, so it is not yet a key and cannot be a repeat.
    QTest::newRow("string not closed") << QByteArray(R"({"a":1,"a)") << false << QString();
}

void FbdviewCoreTest::duplicateKeys()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, repeats);
    QFETCH(QString, key);

    QString found;
    QCOMPARE(findDuplicateKey(json, &found), repeats);
    // When there is no repeat, what findDuplicateKey() leaves in found is not looked at.
    if (repeats)
        QCOMPARE(found, key);
}

void FbdviewCoreTest::keyOrder_data()
{
    QTest::addColumn<QByteArray>("json");
    // The keys in the order written, "|" between them; empty when that is their order by name.
    QTest::addColumn<QString>("order");
    QTest::newRow("by name") << QByteArray(R"({"DelayTime":1,"Filter":""})") << QString();
    QTest::newRow("one key") << QByteArray(R"({"Low":1})") << QString();
    QTest::newRow("two, not by name") << QByteArray(R"({"Low":85,"High":95})") << "Low|High";
    // By name a comes before ab, as a prefix sorts first, so this order has to be reported.
    QTest::newRow("a prefix after") << QByteArray(R"({"ab":1,"a":2})") << "ab|a";
    // Past eight keys the scan for a repeat sorts them: the order is taken before.
    QTest::newRow("ten, the last first")
            << QByteArray(R"({"j":1,"a":1,"b":1,"c":1,"d":1,"e":1,"f":1,"g":1,"h":1,"i":1})")
            << "j|a|b|c|d|e|f|g|h|i";
    // By code point a comes before é, so these keys are in order, yet the list is expected: the
    // empty answer for keys in order is not given when one of them is outside ASCII.
    QTest::newRow("not ASCII") << QByteArray(R"({"a":1,"\u00e9":2})") << "a|é";
    QTest::newRow("inner objects do not count")
            << QByteArray(R"({"b":{"z":1,"y":2},"a":1})") << "b|a";
    // b, a is not the order by name, but with a repeat the list stays empty: the caller has an
    // error to report, not an order.
    QTest::newRow("a repeat") << QByteArray(R"({"b":1,"a":1,"b":2})") << QString();
}

void FbdviewCoreTest::keyOrder()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, order);

    QString repeated;
    QStringList found;
    findDuplicateKey(json, &repeated, &found);
    // An empty list joins to an empty string, which compares equal to the null QString() of the
    // rows. A key that held a "|" itself could not be told from two keys here.
    QCOMPARE(found.join(QLatin1Char('|')), order);
}

namespace {
// A list of texts written as one, separated by "|".
QStringList texts(const char *list)
{
    // Empty parts are dropped, so "" gives an empty list and not a list with one empty text. Where
    // an empty text matters, the rows use a prefix, as "line:" does for a blank line. The list
    // also ends at a NUL byte, so texts with one cannot be written this way.
    return QString::fromUtf8(list).split(QLatin1Char('|'), Qt::SkipEmptyParts);
}

// A file without a name holding bytes, read from its start.
int fileWith(const QByteArray &bytes)
{
    // The descriptor is the only hold on the file, so closing it frees the bytes. Writing leaves
    // the offset behind the last byte; without the seek back to 0 a reader would meet the end of
    // the file at once.
    const int fd = ::memfd_create("lines", MFD_CLOEXEC);
    if (fd < 0 || ::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size())
        return -1;
    ::lseek(fd, 0, SEEK_SET);
    return fd;
}
} // namespace

void FbdviewCoreTest::lineLimits_data()
{
    QTest::addColumn<QByteArray>("input");
    // What each next() gives: "line:TEXT", "long" or "end".
    QTest::addColumn<QStringList>("reads");

    const QByteArray big(100000, 'x');
    // lineLimits() makes its reader with a maximum of 8. The line break is not counted: 12345678
    // passes, and 123456789 in the next row does not.
    QTest::newRow("exactly the maximum")
            << QByteArray("12345678\nab\n") << texts("line:12345678|line:ab|end");
    QTest::newRow("one over") << QByteArray("123456789\nab\n") << texts("long|line:ab|end");
    // A last line without a line break is measured like the others and gives "long" before "end".
    QTest::newRow("one over, last") << QByteArray("ab\n123456789") << texts("line:ab|long|end");
    // The 100000 bytes up to the line break give a single "long", not one for each part read, and
    // the line after them comes out whole.
    QTest::newRow("far over, past the buffer") << big + "\nab" << texts("long|line:ab|end");
    // Seven digits and the carriage return make 8 bytes, just within the maximum; the carriage
    // return stays in the text handed on.
    QTest::newRow("a carriage return counts")
            << QByteArray("1234567\r\n") << texts("line:1234567\r|end");
    QTest::newRow("blank lines") << QByteArray("\n\nab") << texts("line:|line:|line:ab|end");
    QTest::newRow("nothing") << QByteArray() << texts("end");
}

void FbdviewCoreTest::lineLimits()
{
    QFETCH(QByteArray, input);
    QFETCH(QStringList, reads);

    const int fd = fileWith(input);
    QVERIFY(fd >= 0);
    LineReader reader(fd, 8);
    QStringList got;
    QByteArray line;
    // Calls next() as often as the row expects results. A reader that failed to reach its end
    // would thus show up as a difference in the lists and not as a test that hangs.
    for (int i = 0; i < reads.size(); ++i) {
        switch (reader.next(&line)) {
        case LineReader::Line:
            got.append(QStringLiteral("line:") + QString::fromLatin1(line));
            break;
        case LineReader::TooLong:
            got.append(QStringLiteral("long"));
            break;
        case LineReader::End:
            got.append(QStringLiteral("end"));
            break;
        case LineReader::Error:
            got.append(QStringLiteral("error"));
            break;
        }
    }
    ::close(fd);
    // Compared after the descriptor is closed, since a failing comparison returns from here.
    QCOMPARE(got, reads);
}

void FbdviewCoreTest::frames_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // "kind=payload" for each frame, then "broken" when the stream broke.
    QTest::addColumn<QStringList>("frames");

    // A frame is its kind, a space, the payload's length in decimal, a line break and then that
    // many bytes with nothing after them. So "begin" follows directly on "abc", and only the
    // length 3 tells where the payload stops.
    QTest::newRow("two frames") << QByteArray("out 3\nabcbegin 4\nload")
                                << texts("out=abc|begin=load");
    QTest::newRow("empty payload") << QByteArray("finish 0\n") << texts("finish=");
    // The five bytes are a, a line break, b and two more line breaks: in the payload a line break
    // has no meaning.
    QTest::newRow("payload with line breaks")
            << QByteArray("out 5\na\nb\n\n") << texts("out=a\nb\n\n");
    // Three of nine bytes have come. That is neither a frame nor an error, as the rest may still
    // arrive.
    QTest::newRow("not complete yet") << QByteArray("out 9\nabc") << QStringList();
    QTest::newRow("no length") << QByteArray("out\nabc") << texts("broken");
    QTest::newRow("negative length") << QByteArray("out -1\n") << texts("broken");
    // Only digits make a length; number parsers commonly take "+1" as well, so the sign has to be
    // refused on its own account.
    QTest::newRow("length with a sign") << QByteArray("out +1\na") << texts("broken");
    // The header alone breaks the stream. A reader that believed it would wait for almost ten
    // thousand million bytes.
    QTest::newRow("too large") << QByteArray("out 9999999999\n") << texts("broken");
    QTest::newRow("kind with a digit") << QByteArray("out1 1\na") << texts("broken");
    // Seventeen letters are too many for a kind, although the rest of the frame is well formed.
    QTest::newRow("kind too long") << QByteArray("abcdefghijklmnopq 1\na") << texts("broken");
    // After 64 bytes without a line break the reader has to give up, so that a child writing
    // something else cannot make it collect a header without end.
    QTest::newRow("header without an end") << QByteArray(64, 'a') << texts("broken");
    // The frame before the garbage is still delivered; the stream counts as broken only from the
    // bad header on.
    QTest::newRow("garbage after a frame")
            << QByteArray("out 1\na\x01\x02 3\n") << texts("out=a|broken");
}

void FbdviewCoreTest::frames()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, frames);

    // Whole, and a byte at a time, as a pipe may deliver it.
    for (const bool byByte : {false, true}) {
        FrameReader reader;
        QStringList got;
        Frame frame;
        // One round with all the bytes, or as many rounds as there are bytes. An empty input would
        // get one round in the first case and none in the second.
        for (int i = 0; i < (byByte ? bytes.size() : 1); ++i) {
            reader.feed(byByte ? bytes.mid(i, 1) : bytes);
            // One feed can complete several frames, so next() is called until it has no more to
            // give.
            while (reader.next(&frame))
                got.append(QString::fromLatin1(frame.kind + '=' + frame.payload));
        }
        // Asked once, after the last byte. In the run by single bytes the reader is also fed after
        // it broke, so this holds it to staying broken and, through got, to giving no frames from
        // then on.
        if (reader.broken())
            got.append(QStringLiteral("broken"));
        QCOMPARE(got, frames);
    }
}

namespace {
// What a worker answers to the lines it was handed: the number of each, a line each.
QByteArray workerAnswers(const QByteArray &handed)
{
    // Counts as a worker has to: the first line is number 1, each line handed over moves the
    // number on by one, and "#N" sets it to N. From "La\n#4\nLb\n" it makes "1\n4\n", so a missing
    // or wrong "#" shows up as a wrong number in the printed output.
    QByteArray answers;
    qint64 line = 1;
    const QList<QByteArray> lines = handed.split('\n');
    for (const QByteArray &tagged : lines) {
        if (tagged.startsWith('#')) {
            // Sets the number of the next line; the tag itself gets no answer.
            line = tagged.mid(1).toLongLong();
        } else if (tagged.startsWith('L') || tagged.startsWith('T')) {
            // A line too long, tagged T, is answered too and takes a number like one tagged L. The
            // empty piece that split() gives after the last line break matches neither branch.
            answers += QByteArray::number(line++) + '\n';
        }
    }
    return answers;
}

// What the handout gives the worker to write to its pipe, all of it, taken seven bytes at
// a time as a full pipe would, across the pieces.
QByteArray handedTo(LineHandout &handout, int worker)
{
    QByteArray handed;
    iovec pieces[4];
    // unwritten() describes what is still to be written in at most 4 pieces, and 0 pieces end the
    // loop. It does not move on by itself: without the wrote() below, the same bytes would come
    // again.
    while (const int count = handout.unwritten(worker, pieces, 4)) {
        qint64 taken = 0;
        for (int i = 0; i < count && taken < 7; ++i) {
            // Takes what is left of the seven bytes or the whole piece, whichever is less. With
            // pieces of 3 and 10 bytes it takes 3 and then 4, and the next round has to begin with
            // the fifth byte of the second piece.
            const qint64 part = qMin<qint64>(qint64(pieces[i].iov_len), 7 - taken);
            handed.append(static_cast<const char *>(pieces[i].iov_base), int(part));
            taken += part;
        }
        handout.wrote(worker, taken);
    }
    return handed;
}
} // namespace

void FbdviewCoreTest::handOut_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("workers");
    QTest::addColumn<int>("runLines");
    // What each worker is handed, one text each.
    QTest::addColumn<QList<QByteArray>>("handed");

    using List = QList<QByteArray>;
    // Both sides count from 1, so a worker whose lines start with the first needs no "#". Each
    // line gets an L in front.
    QTest::newRow("one worker") << QByteArray("a\nb\n") << 1 << 16 << List{"La\nLb\n"};
    // The hand-out adds the line break that the input lacks, as the worker reads by lines.
    QTest::newRow("no last line break") << QByteArray("a\nb") << 1 << 16 << List{"La\nLb\n"};
    QTest::newRow("blank lines keep their numbers")
            << QByteArray("a\n\n \t\r\nb\n\n") << 1 << 16 << List{"La\n#4\nLb\n"};
    QTest::newRow("CRLF stays in the line")
            << QByteArray("a\r\nb\r\n") << 1 << 16 << List{"La\r\nLb\r\n"};
    // The bytes pass through unchanged. The counts 7 and 9 are needed because of the NUL; the 9
    // are the 7 of the input and two tags L.
    QTest::newRow("NUL bytes and invalid UTF-8") << QByteArray("a\0b\n\xff\xfe\n", 7) << 1 << 16
                                                 << List{QByteArray("La\0b\nL\xff\xfe\n", 9)};
    QTest::newRow("at the limit") << QByteArray("12345678\n") << 1 << 16 << List{"L12345678\n"};
    // Only a T goes out in place of the text. The line keeps its number, so no "#" is needed
    // before b, and the last line counts as too long although no line break ends it.
    QTest::newRow("past the limit")
            << QByteArray("123456789\nb\n123456789") << 1 << 16 << List{"T\nLb\nT\n"};
    QTest::newRow("runs in turn") << QByteArray("1\n2\n3\n4\n5\n") << 2 << 2
                                  << List{"L1\nL2\n#5\nL5\n", "#3\nL3\nL4\n"};
    QTest::newRow("a blank line ends a run")
            << QByteArray("1\n\n3\n4\n") << 2 << 4 << List{"L1\n", "#3\nL3\nL4\n"};
    QTest::newRow("more workers than lines")
            << QByteArray("1\n2\n") << 4 << 1 << List{"L1\n", "#2\nL2\n", "", ""};
    QTest::newRow("nothing") << QByteArray() << 2 << 16 << List{"", ""};
    // With nothing to answer the worker gets nothing at all, not even a "#".
    QTest::newRow("only blank lines") << QByteArray("\n\n  \n") << 1 << 16 << List{""};
}

void FbdviewCoreTest::handOut()
{
    QFETCH(QByteArray, input);
    QFETCH(int, workers);
    QFETCH(int, runLines);
    QFETCH(QList<QByteArray>, handed);

    // Whole, and a byte at a time: where the reads end changes nothing.
    for (const bool bytewise : {false, true}) {
        // The limit of 8 bytes is what the rows "at the limit" and "past the limit" are written
        // for.
        LineHandout handout(workers, 8, runLines);
        if (bytewise) {
            for (const char c : qAsConst(input))
                handout.feed(&c, 1);
        } else {
            handout.feed(input.constData(), input.size());
        }
        // Ends a last line that has no line break; until then the hand-out cannot know that the
        // line is complete.
        handout.finish();
        // Blank lines and lines too long are counted too. "a\nb" has one line break and a rest,
        // which makes 2; "a\nb\n" has two line breaks and no rest, also 2.
        QCOMPARE(handout.lines(),
                 qint64(input.count('\n') + (input.endsWith('\n') || input.isEmpty() ? 0 : 1)));
        for (int i = 0; i < workers; ++i)
            QCOMPARE(handedTo(handout, i), handed.at(i));
    }
}

void FbdviewCoreTest::answersInOrder_data()
{
    QTest::addColumn<int>("workers");
    QTest::addColumn<int>("runLines");
    QTest::addColumn<int>("split");

    // split: the bytes of each answer frame; the workers answer last one first.
    QTest::newRow("one worker, whole") << 1 << 4096 << 1000000;
    QTest::newRow("one worker, a byte at a time") << 1 << 4096 << 1;
    QTest::newRow("3 workers, whole") << 3 << 16 << 1000000;
    QTest::newRow("3 workers, 5 bytes") << 3 << 16 << 5;
    // With runs of one line, neighbouring lines lie with different workers, so an answer can
    // hardly be printed without waiting for another worker's.
    QTest::newRow("8 workers, runs of 1, a byte") << 8 << 1 << 1;
}

void FbdviewCoreTest::answersInOrder()
{
    QFETCH(int, workers);
    QFETCH(int, runLines);
    QFETCH(int, split);

    QByteArray input;
    QByteArray expected;
    // Every seventh line is blank, which leaves 429 lines to answer. The numbers expected skip 7,
    // 14 and so on, so they come out right only if the tags tell the workers about the gaps.
    for (int line = 1; line <= 500; ++line) {
        if (line % 7 == 0) {
            input += "\n";
            continue;
        }
        input += "{\"Level\":" + QByteArray::number(line) + "}\n";
        expected += QByteArray::number(line) + '\n';
    }
    LineHandout handout(workers, 1 << 20, runLines);
    handout.feed(input.constData(), input.size());
    handout.finish();
    QByteArray printed;
    for (int i = workers - 1; i >= 0; --i) {
        const QByteArray answers = workerAnswers(handedTo(handout, i));
        // mid() stops at the end of the answers, so a split of 1000000 sends them in one frame.
        // Smaller splits cut through numbers, and the hand-out has to join the parts.
        for (int at = 0; at < answers.size(); at += split) {
            QVERIFY(handout.answer(i, answers.mid(at, split)));
            printed += handout.takeReady();
        }
        // 0 stands for no line left without an answer; lines count from 1, so it cannot be
        // mistaken for one.
        QVERIFY(handout.firstUnanswered(i) == 0);
    }
    QCOMPARE(printed, expected);
    QCOMPARE(handout.firstUnanswered(), qint64(0));
}

void FbdviewCoreTest::unanswered()
{
    // Nothing is taken through unwritten() in this test: lines count as handed to a worker once
    // they are fed, and its answers are accepted from then on.
    LineHandout handout(2, 1 << 20, 2);
    const QByteArray input("1\n2\n3\n4\n5\n6\n");
    handout.feed(input.constData(), input.size());
    handout.finish();
    // The first worker has lines 1, 2, 5 and 6; it answers two and a half.
    QVERIFY(handout.answer(0, "1\n2\n5"));
    QCOMPARE(handout.takeReady(), QByteArray("1\n2\n"));
    QCOMPARE(handout.firstUnanswered(0), qint64(5));
    QCOMPARE(handout.firstUnanswered(), qint64(3));
    QVERIFY(handout.answer(1, "3\n4\n"));
    // A line answered in part waits until it is whole.
    QCOMPARE(handout.takeReady(), QByteArray("3\n4\n"));
    QCOMPARE(handout.firstUnanswered(), qint64(5));
    // More answers than lines handed out are refused.
    QVERIFY(!handout.answer(1, "7\n"));
    QVERIFY(handout.answer(0, "\n6\n"));
    QCOMPARE(handout.takeReady(), QByteArray("5\n6\n"));
    // One byte is enough to be refused, without a line break, when no line is waiting.
    QVERIFY(!handout.answer(0, "x"));
    QCOMPARE(handout.firstUnanswered(), qint64(0));
}

void FbdviewCoreTest::handAgain()
{
    LineHandout handout(2, 1 << 20, 2);
    const QByteArray input("1\n2\n3\n4\n5\n6\n7\n");
    handout.feed(input.constData(), input.size());
    handout.finish();
    // The first worker has lines 1, 2, 5 and 6, the second 3, 4 and 7.
    QCOMPARE(handedTo(handout, 0), QByteArray("L1\nL2\n#5\nL5\nL6\n"));
    QCOMPARE(handedTo(handout, 1), QByteArray("#3\nL3\nL4\n#7\nL7\n"));
    // The first answers line 1 and part of line 2, then ends at line 6: a new worker gets
    // the lines before 6 that have no whole answer, and nothing from 6 on is printed.
    QVERIFY(handout.answer(0, "1\n2"));
    QCOMPARE(handout.takeReady(), QByteArray("1\n"));
    handout.handAgain(0, 6);
    // The new worker counts from 1, so its first line needs a "#2", which the worker before it did
    // not need.
    QCOMPARE(handedTo(handout, 0), QByteArray("#2\nL2\n#5\nL5\n"));
    QCOMPARE(handout.firstUnanswered(0), qint64(2));
    QVERIFY(handout.answer(1, "3\n4\n7\n"));
    QVERIFY(handout.answer(0, "2\n5\n"));
    QCOMPARE(handout.takeReady(), QByteArray("2\n3\n4\n5\n"));
    QCOMPARE(handout.firstUnanswered(), qint64(0));
}

void FbdviewCoreTest::handOutBounded()
{
    // Nobody answers: the workers fill up, and then the input is not read on.
    LineHandout handout(3, 1 << 20, 16);
    // A line has 12 bytes, so the chunk has 60000.
    const QByteArray chunk = QByteArray("{\"Level\":1}\n").repeated(5000);
    int fed = 0;
    // The bound of 1000 rounds makes a hand-out that does not fill up fail at the check below,
    // with 60 MB held at the worst, and not take memory without end.
    while (!handout.full() && fed < 1000) {
        handout.feed(chunk.constData(), chunk.size());
        ++fed;
    }
    QVERIFY(handout.full());
    QList<QByteArray> handed;
    for (int i = 0; i < 3; ++i) {
        handed.append(handedTo(handout, i));
        // The caller asks full() between feeds, so one feed may carry a worker past kHeldBytes,
        // but by no more than one chunk. The tags count in these sizes as well.
        QVERIFY(handed.at(i).size() >= LineHandout::kHeldBytes);
        QVERIFY(handed.at(i).size() <= LineHandout::kHeldBytes + chunk.size());
    }
    // Answers that wait for those of the line before stay held; once printed, they are not.
    QVERIFY(handout.answer(2, workerAnswers(handed.at(2))));
    QVERIFY(handout.full());
    QVERIFY(handout.takeReady().isEmpty());
    for (int i = 0; i < 2; ++i)
        QVERIFY(handout.answer(i, workerAnswers(handed.at(i))));
    // Asked before takeReady(): answers whose turn has come no longer make the hand-out full, even
    // while they wait to be taken.
    QVERIFY(!handout.full());
    QVERIFY(!handout.takeReady().isEmpty());
    // A line past the limit is passed over, not held.
    LineHandout endless(1, 1 << 20, 16);
    const QByteArray zeros(1 << 20, '\0');
    // 64 MiB without a line break make one line. The first feed just reaches the limit of 1 MiB
    // and the second goes past it; from there on nothing of the line is needed but the fact that
    // it was too long.
    for (int i = 0; i < 64; ++i)
        endless.feed(zeros.constData(), zeros.size());
    endless.finish();
    QCOMPARE(handedTo(endless, 0), QByteArray("T\n"));
}

void FbdviewCoreTest::handOutPastTheLimit()
{
    // One worker at its limit: the lines read on, up to a read, still go out in long runs,
    // which the caller writes in few pieces.
    constexpr int runLines = 512;
    // One worker gets the lines without gaps, so no "#" has to come between them and cut a run
    // into more pieces.
    LineHandout handout(1, 1 << 20, runLines);
    const QByteArray chunk = QByteArray("{\"Level\":1}\n").repeated(1000);
    qint64 fed = 0;
    while (!handout.full()) {
        handout.feed(chunk.constData(), chunk.size());
        fed += 1000;
    }
    // full() is advice to the caller and not a lock: a feed after it has to be taken in whole,
    // since the bytes have been read already.
    handout.feed(chunk.constData(), chunk.size());
    fed += 1000;
    // Room for one piece per line, so that a hand-out that did send each line as its own piece
    // would show this in count and not be cut short by the array.
    std::vector<iovec> pieces(static_cast<size_t>(fed));
    const int count = handout.unwritten(0, pieces.data(), int(pieces.size()));
    // One piece for each full run, one for the rest and one to spare: 10000 lines in runs of 512
    // give 19 + 2, so at most 21 pieces.
    QVERIFY2(count <= fed / runLines + 2, qPrintable(QString::number(count)));
    // All of it is there, and answered in order.
    const QByteArray handed = handedTo(handout, 0);
    // unwritten() above was not followed by wrote(), so all of it is still to be had. One line
    // break for each line also shows that there is no "#" among them.
    QCOMPARE(handed.count('\n'), int(fed));
    QVERIFY(handout.answer(0, workerAnswers(handed)));
    QCOMPARE(handout.takeReady().count('\n'), int(fed));
}

void FbdviewCoreTest::cacheEntries_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("holds");

    QTest::newRow("unchanged") << "" << true;
    QTest::newRow("rewritten, its time set back") << "rewrite" << false;
    QTest::newRow("replaced by another file") << "replace" << false;
    QTest::newRow("a library it maps changed") << "dependency" << false;
    QTest::newRow("a library added where the loader looks") << "searched" << false;
    // The characters : and % are common as separator and escape in lists of paths, so a folder
    // named with them must still be found again from the entry.
    QTest::newRow("the same in a folder named with : and %") << "searched in a:b%3A" << false;
    QTest::newRow("another LD_LIBRARY_PATH") << "LD_LIBRARY_PATH" << false;
    QTest::newRow("another setting of Qt") << "QT_SCALE_FACTOR" << false;
    QTest::newRow("another variable") << "UNRELATED" << true;
    QTest::newRow("another language") << "language" << false;
    QTest::newRow("a catalogue added") << "catalogue" << false;
    QTest::newRow("another fbdview") << "build" << false;
    // This fbdview and Qt, before the source language was read from the plug-in's section.
    QTest::newRow("entry of the format before") << "format" << false;
    QTest::newRow("removed") << "remove" << false;
}

void FbdviewCoreTest::cacheEntries()
{
    QFETCH(QString, change);
    QFETCH(bool, holds);

    const QString folder = m_scratch.filePath(QStringLiteral("entries-") + change);
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/catalogues")));
    // Set before the entry is made, so that entry and check look in the same folder for
    // catalogues. It is empty until the row "catalogue" adds a file.
    qputenv("FBD_TRANSLATION_PATH", QFile::encodeName(folder + QStringLiteral("/catalogues")));
    const QString file = folder + QStringLiteral("/libblock.so");
    const QString dependency = folder + QStringLiteral("/libdependency.so");
    // Five bytes of text stand for the libraries. Making and checking an entry looks at the files'
    // state and does not load them.
    for (const QString &path : {file, dependency}) {
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("first");
    }
    BlockPlugin plugin;
    plugin.file = file;
    plugin.className = QStringLiteral("Block");
    plugin.typeKey = QStringLiteral("block");
    plugin.displayName = QStringLiteral("Block");
    plugin.sourceLanguage = QStringLiteral("zh");
    // Takes what follows "searched" in the row's text: "searched in a:b%3A" gives a folder of that
    // whole name, and a row without the word gives plain "searched".
    const QString searched
            = folder + QStringLiteral("/searched") + change.section(QStringLiteral("searched"), 1);
    QVERIFY(QDir().mkpath(searched));
    // Made before anything is changed, so it records the state that the check further down
    // compares with.
    QJsonObject entry = Probe::cacheEntry(
            plugin, ProbeCache::stamp(file), QStringLiteral("en"), {dependency}, {searched});

    struct stat before;
    QCOMPARE(::stat(QFile::encodeName(file).constData(), &before), 0);
    QString language = QStringLiteral("en");
    // A row named in capitals sets that variable.
    const bool variable = !change.isEmpty() && change.toUpper() == change;
    // Writes five bytes like the "first" before, so the size stays the same. The file closes when
    // the lambda returns; were it still open, its buffer would be written after the utime() below
    // and set a new modification time.
    auto rewrite = [](const QString &path) {
        QFile out(path);
        return out.open(QIODevice::WriteOnly) && out.write("other") == 5;
    };
    if (change == QLatin1String("rewrite")) {
        QVERIFY(rewrite(file));
        // Size and modification time as they were: only the status change tells.
        utimbuf times{before.st_atime, before.st_mtime};
        // utime() has no way to set the status change time; the call itself moves it to the
        // present.
        QCOMPARE(::utime(QFile::encodeName(file).constData(), &times), 0);
    } else if (change == QLatin1String("replace")) {
        QVERIFY(rewrite(file + QStringLiteral(".new")));
        // The name now leads to another file of the same size, as when an installer moves a new
        // library into place.
        QVERIFY(::rename(QFile::encodeName(file + QStringLiteral(".new")).constData(),
                         QFile::encodeName(file).constData())
                == 0);
    } else if (change == QLatin1String("dependency")) {
        QVERIFY(rewrite(dependency));
    } else if (change == QLatin1String("language")) {
        language = QStringLiteral("de");
    } else if (change == QLatin1String("catalogue")) {
        // Opening is enough to create the file. Its name is made of the type key "block" and the
        // language "en", and an empty catalogue counts as a change like a full one.
        QFile catalogue(folder + QStringLiteral("/catalogues/block_en.qm"));
        QVERIFY(catalogue.open(QIODevice::WriteOnly));
    } else if (change == QLatin1String("build")) {
        entry.insert(QStringLiteral("build"), QStringLiteral("0.9/5.9.0"));
    } else if (change == QLatin1String("format")) {
        // The versions of fbdview and Qt are the running ones, so the entry is refused only if the
        // build recorded today says more than these two.
        const QString oldBuild
                = QStringLiteral(FBDVIEW_VERSION "/") + QString::fromLatin1(qVersion());
        entry.insert(QStringLiteral("build"), oldBuild);
    } else if (change == QLatin1String("remove")) {
        QVERIFY(QFile::remove(file));
    } else if (change.startsWith(QLatin1String("searched"))) {
        // The new file has the name of the library that the plug-in maps, so the loader could now
        // take this one in its place. The dependency recorded in the entry is itself untouched.
        QVERIFY(rewrite(searched + QStringLiteral("/libdependency.so")));
    } else if (variable) {
        // Were the variable set already, "2" might be no change, and the qunsetenv() below would
        // lose its old value. The loader reads LD_LIBRARY_PATH when a process starts, so setting
        // it here reaches the check but not this process's own loading.
        QVERIFY(!qEnvironmentVariableIsSet(change.toLatin1().constData()));
        qputenv(change.toLatin1().constData(), "2");
    }

    BlockPlugin found;
    const bool held = Probe::cacheEntryHolds(entry, file, language, &found);
    // Unset before the comparison, which on failure would return and leave the variable to later
    // tests.
    if (variable)
        qunsetenv(change.toLatin1().constData());
    QCOMPARE(held, holds);
    // found means something only when the entry holds. The plug-in it was made from had no cached
    // mark; the check sets it.
    if (holds) {
        QCOMPARE(found.typeKey, plugin.typeKey);
        QCOMPARE(found.sourceLanguage, plugin.sourceLanguage);
        QVERIFY(found.cached);
    }
    qunsetenv("FBD_TRANSLATION_PATH");
}

void FbdviewCoreTest::cachePath_data()
{
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QString>("path");

    // @ is a scratch folder that holds a folder "cache", a folder "bare" without a .cache, a
    // file "file", and a folder .cache of its own.
    QTest::newRow("named") << texts("FBD_PROBE_CACHE=/c/probes.json|HOME=@") << "/c/probes.json";
    // Set but empty is not the same as unset: it turns the cache off, and HOME is not tried in its
    // place.
    QTest::newRow("named empty: off") << texts("FBD_PROBE_CACHE=|HOME=@") << "";
    QTest::newRow("named relative") << texts("FBD_PROBE_CACHE=probes.json|HOME=@") << "";
    QTest::newRow("cache home") << texts("XDG_CACHE_HOME=@/cache|HOME=@")
                                << "@/cache/fbdview/probes.json";
    QTest::newRow("cache home relative") << texts("XDG_CACHE_HOME=cache|HOME=@") << "";
    // A cache home that is named but of no use does not lead back to HOME, although @/.cache
    // exists here. The same goes for the relative one and the file.
    QTest::newRow("cache home missing") << texts("XDG_CACHE_HOME=@/missing|HOME=@") << "";
    QTest::newRow("cache home a file") << texts("XDG_CACHE_HOME=@/file|HOME=@") << "";
    // /dev is an existing folder with an absolute path, so the checks for these do not catch it;
    // it has to be refused for what it is.
    QTest::newRow("cache home of devices") << texts("XDG_CACHE_HOME=/dev|HOME=@") << "";
    QTest::newRow("cache home of the kernel") << texts("XDG_CACHE_HOME=/proc|HOME=@") << "";
    QTest::newRow("cache home of kernel objects")
            << texts("XDG_CACHE_HOME=/sys/fs/cgroup|HOME=@") << "";
    QTest::newRow("cache home of control groups")
            << texts("XDG_CACHE_HOME=/sys/fs/cgroup/pids|HOME=@") << "";
    QTest::newRow("home") << texts("HOME=@") << "@/.cache/fbdview/probes.json";
    QTest::newRow("home without .cache") << texts("HOME=@/bare") << "";
    QTest::newRow("home missing") << texts("HOME=@/missing") << "";
    QTest::newRow("home the root") << texts("HOME=/") << "";
    QTest::newRow("no home") << QStringList() << "";
}

void FbdviewCoreTest::cachePath()
{
    QFETCH(QStringList, environment);
    QFETCH(QString, path);

    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QDir dir(scratch.path());
    for (const char *folder : {"cache", "bare", ".cache"})
        QVERIFY(dir.mkdir(QLatin1String(folder)));
    QFile file(dir.filePath(QStringLiteral("file")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // Hidden entries are listed too, as .cache would otherwise be missing from both lists.
    const QStringList before
            = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);

    const char *const names[] = {"FBD_PROBE_CACHE", "XDG_CACHE_HOME", "HOME"};
    QByteArray saved[3];
    for (int i = 0; i < 3; ++i) {
        // The three variables are cleared first, so that a row sees only what it sets and not the
        // settings of whoever runs the test.
        saved[i] = qgetenv(names[i]);
        qunsetenv(names[i]);
    }
    for (QString setting : environment) {
        setting.replace(QLatin1Char('@'), scratch.path());
        // Splits at the first "=" and keeps all that follows as the value. "FBD_PROBE_CACHE="
        // gives an empty value, and so a variable that is set but empty.
        qputenv(setting.section(QLatin1Char('='), 0, 0).toLatin1().constData(),
                setting.section(QLatin1Char('='), 1).toUtf8());
    }
    const QString got = ProbeCache::defaultPath();
    for (int i = 0; i < 3; ++i) {
        // Null means that the variable was not set, as opposed to set and empty, so it is removed
        // again and not set to "".
        if (saved[i].isNull())
            qunsetenv(names[i]);
        else
            qputenv(names[i], saved[i]);
    }
    QCOMPARE(got, QString(path).replace(QLatin1Char('@'), scratch.path()));
    // Finding the path makes no folder.
    QCOMPARE(dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
}

void FbdviewCoreTest::cacheFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("written");

    QTest::newRow("no file yet") << "none" << true;
    QTest::newRow("a probe cache") << "cache" << true;
    QTest::newRow("an empty file") << "empty" << true;
    QTest::newRow("another file") << "file" << false;
    QTest::newRow("a symbolic link") << "link" << false;
    QTest::newRow("a FIFO") << "fifo" << false;
    QTest::newRow("a folder") << "folder" << false;
    QTest::newRow("in a linked folder") << "linked folder" << false;
    QTest::newRow("in a folder of another user") << "foreign folder" << false;
    QTest::newRow("in a folder that all may write to") << "open folder" << false;
}

namespace {
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Puts at path what a row of cacheFile names: a probe cache, an empty file, another file (a
// copy of target), a link to target, a FIFO or a folder; or, in a folder that is a link,
// another user's or one that all may write to, a cache with an entry "key".
bool prepareCacheFile(const QString &kind, const QString &path, const QString &target)
{
    const QByteArray encodedPath = QFile::encodeName(path);
    const QByteArray folder = QFile::encodeName(QFileInfo(path).path());
    // Holds an entry "key", the very one that cacheFile() looks up first. Should a cache in a
    // folder not to be relied on be read after all, the lookup finds it and the test fails.
    const QByteArray planted
            = R"({"key":{"build":"0.9/5.15.2","type":"forged"},"old":{"build":"0.9/5.15.2"}})";
    if (kind == QLatin1String("cache"))
        return writeBytes(path, R"({"old":{"build":"0.9/5.15.2"}})");
    if (kind == QLatin1String("empty"))
        return writeBytes(path, QByteArray());
    if (kind == QLatin1String("file"))
        return QFile::copy(target, path);
    if (kind == QLatin1String("link"))
        return QFile::link(target, path);
    // Opening this for reading would block, so the cache has to see what it is before it opens it
    // for good.
    if (kind == QLatin1String("fifo"))
        return ::mkfifo(encodedPath.constData(), 0600) == 0;
    if (kind == QLatin1String("folder"))
        return QDir().mkpath(path);
    if (kind == QLatin1String("linked folder"))
        return writeBytes(path, planted);
    if (kind == QLatin1String("foreign folder"))
        return writeBytes(path, planted) && ::chown(encodedPath.constData(), 65534, 65534) == 0
               && ::chown(folder.constData(), 65534, 65534) == 0
               && ::chmod(folder.constData(), 0777) == 0;
    // The file stays the test's own. It is the mode of the folder, which lets other users replace
    // files in it, that has to put the cache off.
    if (kind == QLatin1String("open folder"))
        return writeBytes(path, planted) && ::chmod(folder.constData(), 0777) == 0;
    // "none" has nothing to prepare. A kind that no branch knows gives false, so a misspelt row
    // fails and does not pass untested.
    return kind == QLatin1String("none");
}
} // namespace

void FbdviewCoreTest::cacheFile()
{
    QFETCH(QString, kind);
    QFETCH(bool, written);

    // A cache of another's is neither read nor written; nor is anything that is not a cache.
    if (kind == QLatin1String("foreign folder") && ::geteuid() != 0)
        QSKIP("giving a folder to another user needs root");
    const QString folder = m_scratch.filePath(QStringLiteral("file-") + kind);
    const QString cacheFolder = folder + QStringLiteral("/cache");
    const QString elsewhere = folder + QStringLiteral("/elsewhere");
    QVERIFY(QDir().mkpath(elsewhere));
    // The link has to stand in the place of the cache's folder before prepareCacheFile() writes
    // through it into elsewhere.
    if (kind == QLatin1String("linked folder"))
        QVERIFY(QFile::link(elsewhere, cacheFolder));
    else
        QVERIFY(QDir().mkpath(cacheFolder));
    const QString path = cacheFolder + QStringLiteral("/probes.json");
    const QString target = folder + QStringLiteral("/target");
    QVERIFY(writeBytes(target, "precious"));
    QVERIFY(prepareCacheFile(kind, path, target));
    QFile before(path);
    // Only a regular file is read, since a FIFO would block here as well. isFile() follows links,
    // so in the row "link" these are the bytes of the target.
    const QByteArray bytesBefore = QFileInfo(path).isFile() && before.open(QIODevice::ReadOnly)
                                           ? before.readAll()
                                           : QByteArray();
    before.close();

    {
        // Reading a FIFO would wait for a writer that never comes.
        ProbeCache cache(path);
        QVERIFY(cache.find(QStringLiteral("key")).isEmpty());
        cache.insert(QStringLiteral("key"),
                     QJsonObject{{QStringLiteral("build"), QStringLiteral("1.0/5.15.2")},
                                 {QStringLiteral("type"), QStringLiteral("t")}});
        // The result has to say whether the file was written; a refusal is told to the caller by
        // false.
        QCOMPARE(cache.save(), written);
    }
    // Had the cache written through the link, the change would show in the target and not at path.
    QFile kept(target);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("precious"));
    // No file is left beside the cache, written or not.
    QCOMPARE(QDir(cacheFolder).entryList(QDir::Files | QDir::Hidden | QDir::System).size(),
             QFileInfo(path).isFile() || kind == QLatin1String("fifo") ? 1 : 0);
    // A second cache reads what the first left on the disk, so the entry found below comes from
    // the file and not from memory.
    ProbeCache again(path);
    if (written) {
        QCOMPARE(again.find(QStringLiteral("key")).value(QStringLiteral("type")).toString(),
                 QStringLiteral("t"));
        // Saving adds to what was there: the entry "old" exists in the row "cache" alone and has
        // to survive, though its build is not that of the new entry.
        QCOMPARE(again.find(QStringLiteral("old")).isEmpty(), kind != QLatin1String("cache"));
    } else if (QFileInfo(path).isFile()) {
        QFile after(path);
        QCOMPARE(after.open(QIODevice::ReadOnly) ? after.readAll() : QByteArray(), bytesBefore);
    }
}

void FbdviewCoreTest::cacheWriteFails()
{
    // A write cut short, as on a full disk, leaves the cache as it was.
    const QString folder = m_scratch.filePath(QStringLiteral("write-fails"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/probes.json");
    {
        ProbeCache cache(path);
        cache.insert(QStringLiteral("old"), QJsonObject{{QStringLiteral("build"), 1}});
        QVERIFY(cache.save());
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray old = file.readAll();
    file.close();

    struct rlimit limit;
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    // Only the soft limit is lowered. The hard limit stays, as a process without privileges could
    // not raise it again.
    const struct rlimit small = {4096, limit.rlim_max};
    // A write past the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets
    // the write fail with an error that save() can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    bool saved = true;
    {
        ProbeCache cache(path);
        // A hundred entries with 100 characters each come to more than 10000 bytes, well past the
        // 4096 allowed.
        for (int i = 0; i < 100; ++i)
            cache.insert(QString::number(i),
                         QJsonObject{{QStringLiteral("build"), QString(100, QLatin1Char('x'))}});
        // The limit holds for every file this process writes, a log of the test included, so it is
        // in force for the one call only.
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        saved = cache.save();
        // The limit is lifted before the cache is destroyed. A cache writes its changes when it
        // goes, as cacheEviction() relies on, so the checks below also hold it to leaving the file
        // alone after a failed save().
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    std::signal(SIGXFSZ, oldHandler);
    QVERIFY(!saved);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), old);
    // What was written of the new cache before the failure has to be gone too.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("probes.json")});
}

void FbdviewCoreTest::cacheFound_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("type");

    QTest::newRow("none") << QString() << QStringLiteral("first");
    // What a run learns of a key is looked up again, never the entry found before.
    QTest::newRow("inserted") << QStringLiteral("insert") << QStringLiteral("second");
    QTest::newRow("removed") << QStringLiteral("remove") << QString();
}

void FbdviewCoreTest::cacheFound()
{
    QFETCH(QString, change);
    QFETCH(QString, type);

    ProbeCache cache(m_scratch.filePath(QStringLiteral("found-%1.json").arg(change)));
    const QString key = QStringLiteral("key");
    cache.insert(key, QJsonObject{{QStringLiteral("type"), QStringLiteral("first")}});
    int lookups = 0;
    // Counts how often the cache asks for the key, which is how the test tells a remembered answer
    // from a new lookup.
    auto keyOf = [&lookups, &key] {
        ++lookups;
        return key;
    };
    // Taken by reference, so that the mark set below lands in what the cache remembers for this
    // file.
    ProbeCache::Found &first = cache.found(QStringLiteral("file"), keyOf);
    QCOMPARE(first.entry.value(QLatin1String("type")).toString(), QStringLiteral("first"));
    first.current = 1;
    if (change == QLatin1String("insert"))
        cache.insert(key, QJsonObject{{QStringLiteral("type"), QStringLiteral("second")}});
    else if (change == QLatin1String("remove"))
        cache.remove(key);
    // Asks for the same file again. first is not used from here on, since insert() and remove()
    // may have dropped what it refers to.
    const ProbeCache::Found &found = cache.found(QStringLiteral("file"), keyOf);
    QCOMPARE(found.entry.value(QLatin1String("type")).toString(), type);
    // 1 is the mark set through first and shows that the same record came back; -1 is what a newly
    // made record holds.
    QCOMPARE(found.current, change.isEmpty() ? 1 : -1);
    QCOMPARE(lookups, change.isEmpty() ? 1 : 2);
}

void FbdviewCoreTest::cacheEviction_data()
{
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("used");
    QTest::addColumn<int>("kept");

    // Each run adds one entry.
    QTest::newRow("under the limit") << 500 << 0 << 501;
    QTest::newRow("over, none used") << 600 << 0 << ProbeCache::kMostEntries;
    QTest::newRow("over, the oldest used") << 600 << 100 << ProbeCache::kMostEntries;
    // A run that uses more than the limit keeps all it used: a warm run probes nothing.
    QTest::newRow("all used") << 600 << 600 << 601;
}

void FbdviewCoreTest::cacheEviction()
{
    QFETCH(int, entries);
    QFETCH(int, used);
    QFETCH(int, kept);

    // Entry i was last used i hours ago, so the first ones are the most recent.
    const QString path
            = m_scratch.filePath(QStringLiteral("eviction-%1-%2.json").arg(entries).arg(used));
    QJsonObject all;
    // Times are milliseconds since the epoch, kept as a double because JSON numbers are; 3.6e6 of
    // them make an hour.
    const double now = double(QDateTime::currentMSecsSinceEpoch());
    for (int i = 0; i < entries; ++i)
        all.insert(QString::number(i),
                   QJsonObject{{QStringLiteral("build"), QStringLiteral("1.0/5.15.2")},
                               {QStringLiteral("used"), now - i * 3.6e6}});
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(all).toJson());
    file.close();

    {
        ProbeCache cache(path);
        // The oldest entries are the ones used now.
        for (int i = entries - used; i < entries; ++i)
            QVERIFY(!cache.find(QString::number(i)).isEmpty());
        // There is no call of save(): the cache writes itself when the block ends, and the file
        // read next shows the result. Looking entries up above has marked them as used now.
        cache.insert(QStringLiteral("new"), QJsonObject{{QStringLiteral("type"), 1}});
    }
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject left = QJsonDocument::fromJson(file.readAll()).object();
    QCOMPARE(left.size(), kept);
    QVERIFY(left.contains(QStringLiteral("new")));
    // With 600 entries and 100 used these are 500 to 599, the oldest by their stored time. They
    // stay only because finding them counted as use.
    for (int i = entries - used; i < entries; ++i)
        QVERIFY2(left.contains(QString::number(i)), qPrintable(QString::number(i)));
    // What goes is what was used longest ago, of what this run did not use.
    if (left.size() < entries + 1 && used < entries)
        QVERIFY(left.contains(QStringLiteral("0")));
}

void FbdviewCoreTest::discovery()
{
    // A plug-in reached by two names, in a folder named twice, is one candidate.
    const QString folder = m_scratch.filePath(QStringLiteral("plugins"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QFile::copy(QStringLiteral(ALARMDELAY_PLUGIN_PATH),
                        folder + QStringLiteral("/libalarmdelay.so.1.0.0")));
    // The target has no folder, so it is taken relative to the folder of the link.
    QVERIFY(QFile::link(QStringLiteral("libalarmdelay.so.1.0.0"),
                        folder + QStringLiteral("/libalarmdelay.so")));
    // A plug-in of the other Qt that is no block is passed over by its identifier.
    const bool otherQt = QFile::exists(QStringLiteral(OTHER_QT_IMAGE_PLUGIN));
    if (otherQt)
        QVERIFY(QFile::copy(QStringLiteral(OTHER_QT_IMAGE_PLUGIN),
                            folder + QStringLiteral("/libqgif.so")));
    // The folder is named twice on purpose: a second pass meets the same names again.
    qputenv("FBD_PLUGIN_PATH", QFile::encodeName(folder + QLatin1Char(':') + folder));
    QStringList skipped;
    const QStringList files = Discovery::candidates(&skipped);
    // Removed before the checks, so that a failure does not leave the folder set for later tests.
    qunsetenv("FBD_PLUGIN_PATH");

    // Of the two names for the file, the link is the one kept, under its own path and not the
    // resolved one.
    QCOMPARE(files, QStringList{folder + QStringLiteral("/libalarmdelay.so")});
    const QString same
            = QStringLiteral(": the same file as ") + folder + QStringLiteral("/libalarmdelay.so");
    QVERIFY2(skipped.contains(folder + QStringLiteral("/libalarmdelay.so.1.0.0") + same),
             qPrintable(skipped.join(QLatin1Char('\n'))));
    // The name that was kept turns up again in the second pass and is then reported as the same
    // file as itself.
    QVERIFY2(skipped.contains(folder + QStringLiteral("/libalarmdelay.so") + same),
             qPrintable(skipped.join(QLatin1Char('\n'))));
    if (otherQt) {
        bool passedOver = false;
        // The reason has to belong to this very file and also name the interface found in it,
        // which shows that the identifier decided and not a failed load.
        for (const QString &reason : qAsConst(skipped))
            passedOver = passedOver
                         || (reason.startsWith(folder + QStringLiteral("/libqgif.so: "))
                             && reason.contains(QStringLiteral("QImageIOHandlerFactoryInterface")));
        QVERIFY2(passedOver, qPrintable(skipped.join(QLatin1Char('\n'))));
    } else {
        // Skipped only at the end, so that the checks before have run and would have failed the
        // test.
        QSKIP("the rest passed; a plug-in of the other Qt was not tried: " OTHER_QT_MISSING);
    }
}

void FbdviewCoreTest::narrowNumbers()
{
    QCOMPARE(jsonValue(QVariant::fromValue(short(-5))), QJsonValue(-5));
    QCOMPARE(jsonValue(QVariant::fromValue(uchar(200))), QJsonValue(200));
    // A char is a number in Qt's variant, so it has to come out as 65 and not as the text "A".
    QCOMPARE(jsonValue(QVariant::fromValue(char('A'))), QJsonValue(65));
    // 2 to the power of 63 is one more than a signed 64-bit number can hold; taken as signed it
    // would come out negative. As a power of two it is exact as a double, so the comparison needs
    // no tolerance.
    QCOMPARE(jsonValue(QVariant::fromValue(qulonglong(1) << 63)),
             QJsonValue(9223372036854775808.0));
    QCOMPARE(jsonValue(QVariant(QStringLiteral("x"))), QJsonValue(QStringLiteral("x")));
}

void FbdviewCoreTest::nullInstance()
{
    // A class whose newInstance() gives null makes a batch refuse the line, not crash.
    QPluginLoader loader;
    LoadedPlugin plugin;
    QString error;
    QVERIFY2(loadPlugin(&loader,
                        QStringLiteral(HOSTILE_PLUGIN_DIR "/libnullinstanceblock.so"),
                        &plugin,
                        &error),
             qPrintable(error));
    // The plug-in itself loads without an error; the null shows only when the checker asks the
    // class for an instance.
    BatchChecker checker(plugin);
    QByteArray answer;
    // 7 is a line number picked at will. The answer has to repeat it, so that a refusal can be
    // matched to its line.
    QVERIFY(!checker.check(7, R"({"Level":1})", &answer));
    QVERIFY2(answer.contains("newInstance() returned null") && answer.contains("\"line\":7"),
             answer.constData());
}

void FbdviewCoreTest::usableCores_data()
{
    QTest::addColumn<int>("cores");

    QTest::newRow("one") << 1;
    QTest::newRow("two") << 2;
    // 0 stands for as many as the process has.
    QTest::newRow("all") << 0;
}

void FbdviewCoreTest::usableCores()
{
    QFETCH(int, cores);

    // As taskset -c leaves a process: the first cores it had, or all of them.
    cpu_set_t all;
    QCOMPARE(::sched_getaffinity(0, sizeof all, &all), 0);
    const int total = CPU_COUNT(&all);
    if (cores > total)
        QSKIP("fewer cores than the row needs");
    cpu_set_t some;
    // The set is not initialised by its declaration; without this, stray bits would allow other
    // cores.
    CPU_ZERO(&some);
    int kept = 0;
    // Core numbers may have gaps, so this walks through all of them and counts those the process
    // has. With cores 2 and 5 allowed, the row "two" keeps both and not 0 and 1.
    for (int cpu = 0; cpu < CPU_SETSIZE && kept < (cores ? cores : total); ++cpu) {
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &some);
            ++kept;
        }
    }
    QCOMPARE(::sched_setaffinity(0, sizeof some, &some), 0);
    // The colons reach the free function, which the slot of the same name would otherwise hide.
    const int got = ::usableCores();
    // Given back before the comparison, so that a failure does not leave the later tests on fewer
    // cores.
    QCOMPARE(::sched_setaffinity(0, sizeof all, &all), 0);
    QCOMPARE(got, kept);
}

// Makes main(), which runs the slots. It needs no more than the declaration of the class, so
// members may still be defined below it.
QTEST_MAIN(FbdviewCoreTest)
void FbdviewCoreTest::probeAgain_data()
{
    QTest::addColumn<QStringList>("plugins");
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("one");
    QTest::addColumn<QStringList>("again");

    // Each plug-in is "file:type key", with ":cached" when its entry came from the cache.
    QTest::newRow("one, found") << texts("a:x:cached") << "x" << true << QStringList();
    // An empty type asks for the one plug-in there is, and that answer is taken from the cache as
    // it stands.
    QTest::newRow("one, the only one") << texts("a:x:cached") << "" << true << QStringList();
    // The cached type key may be out of date, so before a miss is reported the file behind it is
    // probed again.
    QTest::newRow("one, a miss on the only one")
            << texts("a:x:cached") << "y" << true << texts("a");
    // a and c come from the cache and may be out of date; b was probed in this run, and asking it
    // again would tell nothing new.
    QTest::newRow("one, a miss") << texts("a:x:cached|b:z|c:w:cached") << "y" << true
                                 << texts("a|c");
    // The x of a fits exactly. The X of b differs in case and is no second match, so there is
    // nothing to settle.
    QTest::newRow("one, a miss by letter case")
            << texts("a:x:cached|b:X") << "x" << true << QStringList();
    QTest::newRow("one, a miss on fresh probes")
            << texts("a:x|b:z") << "y" << true << QStringList();
    // Only the cached one of the two that claim x is asked again. c is cached too, but its w has
    // no part in the ambiguity.
    QTest::newRow("one, an ambiguity")
            << texts("a:x:cached|b:x|c:w:cached") << "x" << true << texts("a");
    QTest::newRow("one, an ambiguity of fresh probes")
            << texts("a:x|b:x|c:w:cached") << "x" << true << QStringList();
    // Without a type there have to be exactly one kind of block to choose; as there are two, the
    // cached a is probed again in case its entry is what makes the second.
    QTest::newRow("one, several types") << texts("a:x:cached|b:w") << "" << true << texts("a");
    QTest::newRow("one, nothing found") << QStringList() << "x" << true << QStringList();
    QTest::newRow("matching, found")
            << texts("a:x:cached|b:w:cached") << "w" << false << QStringList();
    // Asked for all that match an empty type, several plug-ins are a full answer and not an
    // ambiguity, unlike in the rows for one.
    QTest::newRow("matching, all")
            << texts("a:x:cached|b:w:cached") << "" << false << QStringList();
    QTest::newRow("matching, a miss")
            << texts("a:x:cached|b:w|c:v:cached") << "y" << false << texts("a|c");
}

void FbdviewCoreTest::probeAgain()
{
    QFETCH(QStringList, plugins);
    QFETCH(QString, type);
    QFETCH(bool, one);
    QFETCH(QStringList, again);

    QVector<BlockPlugin> found;
    for (const QString &text : qAsConst(plugins)) {
        BlockPlugin plugin;
        // "a:x:cached" gives the file a and the type key x. The files do not exist; the choice is
        // made from the list alone.
        plugin.file = text.section(QLatin1Char(':'), 0, 0);
        plugin.className = QStringLiteral("Block");
        plugin.typeKey = text.section(QLatin1Char(':'), 1, 1);
        plugin.cached = text.endsWith(QLatin1String(":cached"));
        found.append(plugin);
    }
    // The files have to come in the order of the list, as the lists are compared item by item.
    QCOMPARE(filesToProbeAgain(found, type, one ? Pick::One : Pick::Matching), again);
}

#include "tst_fbdviewcore.moc"
