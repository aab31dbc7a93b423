/*
 * Runs the built fbdview program as a child process and compares its exit code, standard output
 * and standard error with what each case expects. Slots ending in _data fill a table of rows, and
 * the slot of the same name without that ending fetches the columns by name and runs once for each
 * row. The slots share one scratch folder, where each group of cases keeps to its own file or
 * folder names. Where a search for plug-ins is tested, the child's environment is a changed copy
 * of this process's own. The picture test also loads the plug-in into this process, to measure the
 * dialogs that the pictures have to match.
 */
#include "fbdviewprocess.h"
#include <modaldialoghelper.h>

#include <cblock.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QPluginLoader>
#include <QTemporaryDir>
#include <QThread>
#include <QTranslator>

#include <memory>

#include <sys/resource.h>

// fbdview as people use it: what it prints, the exit codes, and the pictures it writes.
class FbdviewTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls the private slots in the order they are declared, with initTestCase before all
    // others. A _data slot is tied to its test by name alone, so renaming one of the pair without
    // the other leaves the test without its rows.
    void initTestCase();

    void describeJson_data();
    void describeJson();
    void describeMarkdown_data();
    void describeMarkdown();
    void check_data();
    void check();
    void batch_data();
    void batch();
    void silentChange_data();
    void silentChange();
    void batchFile();
    void batchStreams();
    void batchJobs();
    void hostileInput_data();
    void hostileInput();
    void failedOutput_data();
    void failedOutput();
    void usageErrors_data();
    void usageErrors();
    void pluginFolders();
    void blockCatalogues();
    void probeCache();
    void manyProbes();
    void otherQt_data();
    void otherQt();
    void referencePages();
    void render_data();
    void render();

private:
    // The list is taken by value, so the append changes a copy and a caller's list can be used
    // again. The option goes at the end: {"check", "--batch", "-"} becomes check --batch -
    // --plugin PATH. The list passed in must therefore not end with an option that still waits for
    // its value, or that option would swallow --plugin.
    QStringList withPlugin(QStringList arguments) const
    {
        return arguments << QStringLiteral("--plugin") << QStringLiteral(ALARMDELAY_PLUGIN_PATH);
    }
    // Deleted with all its contents when the test object goes. The folder lasts for the whole run,
    // not for one slot, so a new test needs a name of its own in it, and a test that runs once per
    // row needs a name per row or has to clear what the row before it left.
    QTemporaryDir m_scratch;
};

void FbdviewTest::initTestCase()
{
    // A failure here makes Qt Test skip every other slot, so none of them has to ask again whether
    // the scratch folder exists.
    QVERIFY(m_scratch.isValid());
}

// Both rows describe the same block, and the columns hold the texts that differ by language. What
// has to stay the same in each language, such as port names, data types and the default of 120, is
// written once in describeJson.
void FbdviewTest::describeJson_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("alarm");
    QTest::addColumn<QString>("enable");
    QTest::addColumn<QString>("delayLabel");
    QTest::addColumn<QString>("filterLabel");
    QTest::addColumn<QString>("check");

    QTest::newRow("source texts") << "zh"
                                  << "告警延迟"
                                  << "告警"
                                  << "使能"
                                  << "延迟时间(s)"
                                  << "过滤配置"
                                  << "过滤配置不能为空";
    QTest::newRow("english") << "en"
                             << "Alarm Delay"
                             << "Alarm"
                             << "Enable"
                             << "Delay time (s)"
                             << "Alarm filter"
                             << "The alarm filter is not set";
}

void FbdviewTest::describeJson()
{
    QFETCH(QString, language);
    QFETCH(QString, name);
    QFETCH(QString, alarm);
    QFETCH(QString, enable);
    QFETCH(QString, delayLabel);
    QFETCH(QString, filterLabel);
    QFETCH(QString, check);

    // Options stand before and after the command alike.
    const FbdviewRun run = runFbdview(withPlugin({QStringLiteral("--lang"),
                                                  language,
                                                  QStringLiteral("describe"),
                                                  QStringLiteral("--format"),
                                                  QStringLiteral("json")}));
    QCOMPARE(run.exitCode, 0);
    const QJsonObject d = run.json();

    QCOMPARE(d[QStringLiteral("type")].toString(), QStringLiteral("alarmdelay"));
    QCOMPARE(d[QStringLiteral("name")].toString(), name);
    QCOMPARE(d[QStringLiteral("class")].toString(), QStringLiteral("AlarmDelayPlugin"));
    QCOMPARE(d[QStringLiteral("plugin")].toString(), QStringLiteral(ALARMDELAY_PLUGIN_PATH));
    // The whole object is compared, so a missing key and an additional one both fail, while the
    // order of the keys in the output does not matter.
    QCOMPARE(d[QStringLiteral("icon")].toObject(),
             (QJsonObject{{QStringLiteral("width"), 30}, {QStringLiteral("height"), 30}}));
    // Builds the expected entry of one port. The entries go into arrays, where order counts: I1
    // has to come before IL, and O1 before OL.
    auto port = [](const QString &portName, int dataType, const QString &label) {
        return QJsonObject{{QStringLiteral("name"), portName},
                           {QStringLiteral("dataType"), dataType},
                           {QStringLiteral("label"), label}};
    };
    QCOMPARE(d[QStringLiteral("inputs")].toArray(),
             (QJsonArray{port(QStringLiteral("I1"), 4, alarm),
                         port(QStringLiteral("IL"), 2, enable)}));
    QCOMPARE(d[QStringLiteral("outputs")].toArray(),
             (QJsonArray{port(QStringLiteral("O1"), 4, alarm),
                         port(QStringLiteral("OL"), 2, enable)}));
    // The value has to arrive as a JSON number for the int parameter and as a string for the text
    // one; "120" in quotes would not compare equal to 120.
    const QJsonArray parameters{QJsonObject{{QStringLiteral("name"), QStringLiteral("DelayTime")},
                                            {QStringLiteral("label"), delayLabel},
                                            {QStringLiteral("type"), QStringLiteral("int")},
                                            {QStringLiteral("value"), 120},
                                            {QStringLiteral("editor"), 1}},
                                QJsonObject{{QStringLiteral("name"), QStringLiteral("Filter")},
                                            {QStringLiteral("label"), filterLabel},
                                            {QStringLiteral("type"), QStringLiteral("QString")},
                                            {QStringLiteral("value"), QString()},
                                            {QStringLiteral("editor"), 6}}};
    QCOMPARE(d[QStringLiteral("parameters")].toArray(), parameters);
    // The editor kinds show up twice in the output, here under _ValueEditType_ and the parameter's
    // name, and as "editor" in the parameters above. Both have to say 1 for DelayTime and 6 for
    // Filter. A dynamic property added to the block fails this comparison until it is listed here.
    QCOMPARE(d[QStringLiteral("dynamicProperties")].toObject(),
             (QJsonObject{{QStringLiteral("_ShowName"), name},
                          {QStringLiteral("_ValueEditType_DelayTime"), 1},
                          {QStringLiteral("_ValueEditType_Filter"), 6}}));
    QCOMPARE(d[QStringLiteral("check")].toString(), check);
}

void FbdviewTest::describeMarkdown_data()
{
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<QString>("language");
    // A sample of the page's lines, not the page: lines that are not named here may change without
    // failing the test.
    QTest::addColumn<QStringList>("lines");

    const QStringList sourceTexts{
            QStringLiteral("# 告警延迟"),
            QStringLiteral("## 参数"),
            QStringLiteral("| `I1` | 4 | 告警 |"),
            QStringLiteral("| `DelayTime` | 延迟时间(s) | `int` | `120` | 1 |"),
            QStringLiteral("新块报告：过滤配置不能为空")};
    QTest::newRow("source texts") << QStringList{QStringLiteral("describe")} << "zh" << sourceTexts;
    // describe is the default command, with fbdview's own headings translated the same way.
    QTest::newRow("no command word") << QStringList{} << "zh" << sourceTexts;
    QTest::newRow("english")
            << QStringList{QStringLiteral("describe")} << "en"
            << QStringList{QStringLiteral("# Alarm Delay"),
                           QStringLiteral("## Parameters"),
                           QStringLiteral("| `I1` | 4 | Alarm |"),
                           QStringLiteral("| `DelayTime` | Delay time (s) | `int` | `120` | 1 |"),
                           QStringLiteral("A new block reports: The alarm filter is not set")};
}

void FbdviewTest::describeMarkdown()
{
    QFETCH(QStringList, command);
    QFETCH(QString, language);
    QFETCH(QStringList, lines);

    // The command comes first and may be an empty list, in which case the arguments start with
    // --format and fbdview has to choose the command by itself.
    const FbdviewRun run = runFbdview(withPlugin(command
                                                 + QStringList{QStringLiteral("--format"),
                                                               QStringLiteral("markdown"),
                                                               QStringLiteral("--lang"),
                                                               language}));
    QCOMPARE(run.exitCode, 0);
    // The page is searched as a list of lines, so an expected line has to match one from its first
    // to its last character. A table row with one more column would not be found.
    const QStringList page = run.outLines();
    for (const QString &line : lines)
        QVERIFY2(page.contains(line), qPrintable(line));
}

// Each row gives the writes in the order they are made, then what must be left after the last of
// them: the refusals, the stored DelayTime and the block's own check text. A row is valid, with
// exit code 0, when there is neither a refusal nor a check text.
void FbdviewTest::check_data()
{
    QTest::addColumn<QStringList>("sets");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("errors");
    QTest::addColumn<int>("delayTime");
    QTest::addColumn<QString>("check");

    // A block without a filter fails its own check, so the rows about DelayTime set this first.
    // Otherwise their result would be invalid whatever DelayTime did.
    const QString filter = QStringLiteral("Filter={\"filter_confirm\":1,\"filter_return\":0}");
    QTest::newRow("valid") << QStringList{filter, QStringLiteral("DelayTime=300")} << 0
                           << QByteArray("[]") << 300 << "";
    // 14400 and 0 are the ends of the accepted range. Both writes go to one block, so an empty
    // error list shows that both were taken, and the stored value is that of the second, 0.
    QTest::newRow("both bounds") << QStringList{filter,
                                                QStringLiteral("DelayTime=14400"),
                                                QStringLiteral("DelayTime=0")}
                                 << 0 << QByteArray("[]") << 0 << "";
    // Nothing is written, so nothing is refused, and yet the exit code is 1: the block's own check
    // text is enough to make the result invalid.
    QTest::newRow("new block") << QStringList{} << 1 << QByteArray("[]") << 120
                               << "过滤配置不能为空";
    // 14401 is one above the limit. The refused write leaves the earlier value in place, which on
    // this block is the default of 120, and the filter being set keeps the check text empty, so
    // the refusal alone causes exit code 1.
    QTest::newRow("above the range")
            << QStringList{filter, QStringLiteral("DelayTime=14401")} << 1
            << QByteArray(
                       R"([{"parameter":"DelayTime","value":14401,"message":"最大值为14400！！！"}])")
            << 120 << "";
    // Each refusal is kept with its own write, in order, and the later valid write still counts.
    QTest::newRow("refusals in order")
            << QStringList{QStringLiteral("DelayTime=-1"),
                           QStringLiteral("DelayTime=99999"),
                           QStringLiteral("DelayTime=7")}
            << 1
            << QByteArray(
                       R"([{"parameter":"DelayTime","value":-1,"message":"最小值为0！！！"},)"
                       R"({"parameter":"DelayTime","value":99999,"message":"最大值为14400！！！"}])")
            << 7 << "过滤配置不能为空";
}

void FbdviewTest::check()
{
    QFETCH(QStringList, sets);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, errors);
    QFETCH(int, delayTime);
    QFETCH(QString, check);

    QStringList arguments{
            QStringLiteral("check"), QStringLiteral("--format"), QStringLiteral("json")};
    // One --set for each write, since the order of the options is the order of the writes that the
    // rows rely on.
    for (const QString &set : sets)
        arguments << QStringLiteral("--set") << set;
    const FbdviewRun run = runFbdview(withPlugin(arguments));
    QCOMPARE(run.exitCode, exitCode);
    const QJsonObject result = run.json();
    // Both sides are compared as parsed JSON: the order of the refusals counts, the order of the
    // keys within one does not.
    QCOMPARE(result[QStringLiteral("errors")].toArray(), QJsonDocument::fromJson(errors).array());
    QCOMPARE(result[QStringLiteral("parameters")][QStringLiteral("DelayTime")].toInt(), delayTime);
    QCOMPARE(result[QStringLiteral("check")].toString(), check);
    // Ties the two verdicts together, so that a script reading the exit code and one reading the
    // JSON come to the same conclusion.
    QCOMPARE(result[QStringLiteral("valid")].toBool(), exitCode == 0);
}

// Each row is one line of input and the full answer to it. A line whose values could be handed to
// the block is answered with "errors" and "check"; a line that fails before that is answered with
// a single "error" in their place.
void FbdviewTest::batch_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("valid") << QByteArray(R"({"DelayTime":14400,"Filter":"x"})")
                           << QByteArray(R"({"line":1,"valid":true,"errors":[],"check":""})");
    // 3e2 is 300, a whole number within the range. What counts is the value, not how the number is
    // written.
    QTest::newRow("whole number written as decimal")
            << QByteArray(R"({"DelayTime":3e2,"Filter":"x"})")
            << QByteArray(R"({"line":1,"valid":true,"errors":[],"check":""})");
    QTest::newRow("refused")
            << QByteArray(R"({"DelayTime":-5})")
            << QByteArray(
                       R"({"line":1,"valid":false,"check":"过滤配置不能为空",)"
                       R"("errors":[{"parameter":"DelayTime","value":-5,"message":"最小值为0！！！"}]})");
    // The known DelayTime on the same line does not rescue it: one unknown name turns the whole
    // line into an error, with no "errors" or "check" in the answer.
    QTest::newRow("unknown parameter")
            << QByteArray(R"({"DelayTime":5,"Delay":5})")
            << QByteArray(R"({"line":1,"valid":false,"error":"unknown parameter \"Delay\"; )"
                          R"(the parameters of AlarmDelayPlugin are DelayTime, Filter"})");
    // Qt's own conversion would wrap these to 100 and 4; they must be refused as they stand.
    QTest::newRow("too large for int")
            << QByteArray(R"({"DelayTime":4294967396})")
            << QByteArray(R"({"line":1,"valid":false,"error":"DelayTime takes a whole number from )"
                          R"(-2147483648 to 2147483647 (int), not 4294967396"})");
    // A JSON string is refused even where its text is a number. The message shows the quotes, so
    // "4" can be told from 4.
    QTest::newRow("number as text")
            << QByteArray(R"({"DelayTime":"4"})")
            << QByteArray(R"({"line":1,"valid":false,"error":"DelayTime takes a whole number from )"
                          R"(-2147483648 to 2147483647 (int), not \"4\""})");
    // A fraction is refused and not rounded, since the block would otherwise be tested with a
    // value that nobody wrote.
    QTest::newRow("fraction")
            << QByteArray(R"({"DelayTime":2.5})")
            << QByteArray(R"({"line":1,"valid":false,"error":"DelayTime takes a whole number from )"
                          R"(-2147483648 to 2147483647 (int), not 2.5"})");
    // The rule holds in the other direction too: a number is not turned into text for a text
    // parameter.
    QTest::newRow("text parameter given a number")
            << QByteArray(R"({"Filter":1})")
            << QByteArray(R"({"line":1,"valid":false,"error":"Filter takes a text, not 1"})");
    // The object inside the array would be a valid set, but a line has to be one object by itself;
    // the array is not unpacked.
    QTest::newRow("not an object")
            << QByteArray(R"([{"DelayTime":5}])")
            << QByteArray(R"({"line":1,"valid":false,"error":"not a JSON object"})");
    QTest::newRow("malformed")
            << QByteArray(R"({"DelayTime":5,})")
            << QByteArray(
                       R"({"line":1,"valid":false,"error":"not JSON: object is missing after a comma at character 17"})");
}

void FbdviewTest::batch()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, expected);

    const FbdviewRun run = runFbdview(
            withPlugin({QStringLiteral("check"), QStringLiteral("--batch"), QStringLiteral("-")}),
            line + '\n');
    const QJsonObject result = QJsonDocument::fromJson(expected).object();
    // The row's own "valid" decides the exit code, so the two cannot be given in contradiction.
    // With a single line of input, one invalid line is enough for 1.
    QCOMPARE(run.exitCode, result[QStringLiteral("valid")].toBool() ? 0 : 1);
    QCOMPARE(run.outLines().size(), 1);
    // Compared as an object, so the rows may list the keys in any order. An additional key in the
    // answer still fails.
    QCOMPARE(run.json(), result);
}

void FbdviewTest::silentChange_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("answer");

    // The block stores 100 for 500 and says nothing: the answer names the change.
    const QString changed
            = QStringLiteral(R"("changed":[{"parameter":"Gain","stored":100,"value":500}],)");
    // These rows hold the answer as text. A QJsonObject writes its keys in sorted order, so
    // "changed" leads, followed by "check", "errors", "parameters" and "valid". The exit code is 1
    // even though the block refused nothing and its check passed: 500 was asked for and 100 is
    // what it holds.
    QTest::newRow("--set") << QStringList{QStringLiteral("--format"),
                                          QStringLiteral("json"),
                                          QStringLiteral("--set"),
                                          QStringLiteral("Gain=500")}
                           << QByteArray() << 1
                           << QStringList{QLatin1Char('{') + changed
                                          + QStringLiteral(R"("check":"","errors":[],)"
                                                           R"("parameters":{"Gain":100,"Level":0},)"
                                                           R"("valid":false})")};
    // The same result in words. "check passed" stands beside "invalid" because the check is the
    // block's opinion, while the verdict also counts the change that the block kept quiet about.
    QTest::newRow("--set, as text")
            << QStringList{QStringLiteral("--set"), QStringLiteral("Gain=500")} << QByteArray() << 1
            << QStringList{QStringLiteral("parameter Gain = 100"),
                           QStringLiteral("parameter Level = 0"),
                           QStringLiteral("changed Gain = 500: stored 100 without a message"),
                           QStringLiteral("check passed"),
                           QStringLiteral("invalid")};
    // 100 written and 100 stored is no change, so the "changed" key is missing altogether, not
    // present with an empty list.
    QTest::newRow("--set, stored as written")
            << QStringList{QStringLiteral("--format"),
                           QStringLiteral("json"),
                           QStringLiteral("--set"),
                           QStringLiteral("Gain=100")}
            << QByteArray() << 0
            << QStringList{QStringLiteral(
                       R"({"check":"","errors":[],"parameters":{"Gain":100,"Level":0},"valid":true})")};
    QTest::newRow("--batch")
            << QStringList{QStringLiteral("--batch"), QStringLiteral("-")}
            << QByteArray("{\"Gain\":500}\n{\"Gain\":100}\n{\"Level\":3,\"Gain\":500}\n") << 1
            << QStringList{QLatin1Char('{') + changed
                                   + QStringLiteral(
                                           R"("check":"","errors":[],"line":1,"valid":false})"),
                           QStringLiteral(R"({"check":"","errors":[],"line":2,"valid":true})"),
                           QLatin1Char('{') + changed
                                   + QStringLiteral(
                                           R"("check":"","errors":[],"line":3,"valid":false})")};
}

void FbdviewTest::silentChange()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(int, exitCode);
    QFETCH(QStringList, answer);

    // The rows' arguments follow the plug-in here, so a row may end with --batch and its file.
    // Rows that use --set leave the input empty.
    const FbdviewRun run = runFbdview(QStringList{QStringLiteral("check"),
                                                  QStringLiteral("--plugin"),
                                                  brokenPlugin("clampingblock")}
                                              + arguments,
                                      input);
    QCOMPARE(run.exitCode, exitCode);
    // Compared as text, unlike in batch(): an additional key or another order of keys fails.
    QCOMPARE(run.outLines(), answer);
}

void FbdviewTest::batchFile()
{
    const QString path = m_scratch.filePath(QStringLiteral("batch.jsonl"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("{\"Filter\":\"x\"}\n"
               "\n"
               "   \r\n"
               "{\"DelayTime\":99999,\"Filter\":\"x\"}\r\n"
               "{\"Filter\":\"x\"}"); // no line break at the end
    file.close();

    const FbdviewRun run
            = runFbdview(withPlugin({QStringLiteral("check"), QStringLiteral("--batch"), path}));
    QCOMPARE(run.exitCode, 1);
    const QStringList lines = run.outLines();
    QCOMPARE(lines.size(), 3);
    QVector<int> numbers;
    QVector<bool> valid;
    for (const QString &line : lines) {
        const QJsonObject result = QJsonDocument::fromJson(line.toUtf8()).object();
        numbers.append(result[QStringLiteral("line")].toInt());
        valid.append(result[QStringLiteral("valid")].toBool());
    }
    // Blank lines are skipped but still counted, so the numbers point into the file.
    QCOMPARE(numbers, (QVector<int>{1, 4, 5}));
    QCOMPARE(valid, (QVector<bool>{true, false, true}));
}

void FbdviewTest::batchStreams()
{
    // Each answer comes before the next line is written: nothing waits for the end of the input.
    QProcess process;
    // The process is driven by hand, because the test has to read an answer between two writes.
    process.start(
            QStringLiteral(FBDVIEW_PATH),
            withPlugin({QStringLiteral("check"), QStringLiteral("--batch"), QStringLiteral("-")}));
    QVERIFY(process.waitForStarted());
    for (int line = 1; line <= 3; ++line) {
        process.write("{\"DelayTime\":5,\"Filter\":\"x\"}\n");
        // Data may arrive in pieces, so one readyRead does not promise a whole line; the loop
        // waits until there is one. If fbdview kept its answers until the end of the input, no
        // data would come, and the wait would fail after ten seconds instead of hanging.
        while (!process.canReadLine())
            QVERIFY(process.waitForReadyRead(10000));
        QCOMPARE(QJsonDocument::fromJson(process.readLine())
                         .object()[QStringLiteral("line")]
                         .toInt(),
                 line);
    }
    // Closing the channel is what tells fbdview that the input has ended. Without it the batch
    // would go on waiting for a line, and waitForFinished would run into its limit.
    process.closeWriteChannel();
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitCode(), 0);
}

void FbdviewTest::batchJobs()
{
    // Split across workers, the answers are the same bytes in the same order, with the same
    // exit code, whatever the lines: refused, too long, blank, and the last without a newline.
    QByteArray input;
    // Six kinds of line take turns, 50 of each. Neighbouring lines therefore get different
    // answers, or none, and any swap or loss where the work is split shows up in the output.
    for (int i = 0; i < 300; ++i) {
        switch (i % 6) {
        case 0:
            // i runs through 0, 6, 12 and so on to 294, so the values go from 0 to 17640. Up to i
            // = 240 they are at most 14400 and accepted; the last nine, from 14760 on, are
            // refused. One kind of line thus gives both verdicts.
            input += "{\"DelayTime\":" + QByteArray::number(i * 60) + ",\"Filter\":\"x\"}\n";
            break;
        case 1:
            input += "{\"Delay\":1}\n";
            break;
        case 2:
            // 200 bytes, against the limit of 100 that --max-line-bytes sets below. The other
            // kinds of line stay well under it.
            input += QByteArray(200, 'x') + '\n';
            break;
        case 3:
            // A blank line gets no answer but still counts, so the line numbers after it depend on
            // how many blanks came before, in whichever part of the input they were.
            input += "\n";
            break;
        case 4:
            input += "[1]\n";
            break;
        default:
            input += "{\"DelayTime\":-" + QByteArray::number(i) + "}\n";
            break;
        }
    }
    input += "{\"DelayTime\":5,\"Filter\":\"x\"}";
    const QString file = m_scratch.filePath(QStringLiteral("jobs.jsonl"));
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(input);
    out.close();

    // The list ends with --batch, so whatever is appended has to start with that option's value:
    // the file, or "-" for standard input.
    const QStringList batch{QStringLiteral("check"),
                            QStringLiteral("--max-line-bytes"),
                            QStringLiteral("100"),
                            QStringLiteral("--batch")};
    // The run without --jobs is the reference for the others. Its answers are not checked one by
    // one here, just counted: 301 lines less the 50 blank ones make 251.
    const FbdviewRun one = runFbdview(withPlugin(batch + QStringList{file}));
    QCOMPARE(one.exitCode, 1);
    QCOMPARE(one.outLines().size(), 251);
    for (const char *jobs : {"2", "7", "0"}) {
        const FbdviewRun split = runFbdview(withPlugin(
                batch + QStringList{file, QStringLiteral("--jobs"), QLatin1String(jobs)}));
        QCOMPARE(split.exitCode, one.exitCode);
        // Raw bytes are compared, so line numbers, order and line ends all have to agree with the
        // run that was not split.
        QCOMPARE(split.out, one.out);
    }
    // The same bytes through standard input, whose length cannot be known beforehand the way a
    // file's can.
    const FbdviewRun piped = runFbdview(withPlugin(batch
                                                   + QStringList{QStringLiteral("-"),
                                                                 QStringLiteral("--jobs"),
                                                                 QStringLiteral("3")}),
                                        input);
    QCOMPARE(piped.exitCode, one.exitCode);
    QCOMPARE(piped.out, one.out);
}

#ifndef FBD_SANITIZED
namespace {
// The largest resident size of any child process that has ended, in MiB.
long peakChildMiB()
{
    // Linux gives ru_maxrss in KiB, so 51200 becomes 50. It is the highest mark of the children
    // waited for so far, not a sum, and it does not go down again: a reading after one row also
    // covers the children of earlier rows and earlier slots.
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_maxrss / 1024;
}
} // namespace
#endif

// Each row is a shell script, so that pipes, closed descriptors and endless sources can be written
// as a user would. $FBDVIEW and $PLUGIN are left for the shell to expand.
void FbdviewTest::hostileInput_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("error");

    // The quotes around the variables keep a path with spaces in one piece.
    const QString batch = QStringLiteral("\"$FBDVIEW\" check --batch - --plugin \"$PLUGIN\"");
    const QString fine = QStringLiteral(R"j({"check":"","errors":[],"line":%1,"valid":true})j");
    const QString config = QStringLiteral(R"j(printf '\n{"DelayTime":5,"Filter":"x"}\n')j");
    // A 300 MiB line is refused without being held, and the next line is still read.
    QTest::newRow("300 MiB line")
            << QStringLiteral("(head -c 314572800 /dev/zero; %1) | %2").arg(config, batch) << 1
            << QStringList{QStringLiteral(R"j({"error":"the line is longer than 1048576 bytes )j"
                                          R"j((--max-line-bytes)","line":1,"valid":false})j"),
                           fine.arg(2)}
            << QString();
    // Line numbers count on past 2 GiB of input.
    QTest::newRow("past 2 GiB")
            << QStringLiteral("(head -c 2200000000 /dev/zero; printf '\\n'; %1) | %2")
                       .arg(config, batch)
            << 1
            << QStringList{QStringLiteral(R"j({"error":"the line is longer than 1048576 bytes )j"
                                          R"j((--max-line-bytes)","line":1,"valid":false})j"),
                           fine.arg(3)}
            << QString();
    QTest::newRow("no newline at the end")
            << QStringLiteral(R"j(printf '{"DelayTime":5,"Filter":"x"}' | %1)j").arg(batch) << 0
            << QStringList{fine.arg(1)} << QString();
    // Qt's reader would keep every repeated container; these lines never reach it.
    QTest::newRow("repeated keys, 100000 lines")
            << QStringLiteral(
                       R"j(yes '{"Filter":[1],"Filter":[1]}' | head -n 100000 | %1 | cut -d, -f1 | sort -u)j")
                       .arg(batch)
            << 0
            << QStringList{QStringLiteral(R"j({"error":"the key \"Filter\" appears twice in one )j"
                                          R"j(object")j")}
            << QString();
    // <&- starts fbdview without a descriptor 0. That is a failure to read, with exit code 2, and
    // must not pass for an empty input with nothing to complain about.
    QTest::newRow("closed standard input")
            << QStringLiteral("%1 <&-").arg(batch) << 2 << QStringList()
            << QStringLiteral("fbdview: cannot read standard input: it is closed");
    // The smallest positive double is about 4.9e-324, so 1e-400 cannot be held except as zero. The
    // line is refused as malformed, so that no zero is stored in place of the number written.
    QTest::newRow("number Qt cannot read")
            << QStringLiteral(R"j(echo '{"DelayTime":-1e-400}' | %1)j").arg(batch) << 1
            << QStringList{QStringLiteral(R"j({"error":"not JSON: illegal number at character 21 )j"
                                          R"j((a number must be one that a double holds: neither )j"
                                          R"j(as large as 1e400 nor as close to zero as )j"
                                          R"j(1e-400)","line":1,"valid":false})j")}
            << QString();
    // The failure is told twice: as a JSON object on standard output for the program that asked
    // for JSON, and as a plain line on standard error. The exit code is 2, since no value reached
    // the block to be judged.
    QTest::newRow("conversion error as JSON")
            << QStringLiteral("\"$FBDVIEW\" check --format json --set DelayTime=1e400 "
                              "--plugin \"$PLUGIN\"")
            << 2
            << QStringList{QStringLiteral(R"j({"error":"--set: DelayTime takes a whole number )j"
                                          R"j(from -2147483648 to 2147483647 (int), not )j"
                                          R"j(\"1e400\"","valid":false})j")}
            << QStringLiteral("fbdview: --set: DelayTime takes a whole number from -2147483648 "
                              "to 2147483647 (int), not \"1e400\"");
    // A wrong name is answered with the list of the right ones, in the same words that check uses.
    QTest::newRow("edit of a parameter the block lacks")
            << QStringLiteral("\"$FBDVIEW\" edit Nope --plugin \"$PLUGIN\"") << 2 << QStringList()
            << QStringLiteral("fbdview: edit: unknown parameter \"Nope\"; the parameters of "
                              "AlarmDelayPlugin are DelayTime, Filter");
}

void FbdviewTest::hostileInput()
{
    QFETCH(QString, script);
    QFETCH(int, exitCode);
    QFETCH(QStringList, lines);
    QFETCH(QString, error);

    const FbdviewRun run = runShell(script);
    QVERIFY(!run.crashed);
    // A pipeline has the status of its last command. In most rows that is fbdview; in the row with
    // repeated keys it is sort, which is why that row expects 0 although every line of it is
    // refused.
    QCOMPARE(run.exitCode, exitCode);
    const QStringList out = run.outLines();
    QCOMPARE(out.size(), lines.size());
    // An expected line needs to be just the beginning of the real one. The row with repeated keys
    // gets a single line out of 100000 answers: cut keeps what stands before the first comma,
    // which drops the line number, and sort -u folds the equal rest into one.
    for (int i = 0; i < lines.size(); ++i)
        QVERIFY2(out.at(i).startsWith(lines.at(i)), qPrintable(out.at(i)));
    QCOMPARE(run.errorLines(), error.isEmpty() ? QStringList() : QStringList{error});
    // Memory stays flat whatever the input; a sanitizer's own bookkeeping is not fbdview's.
#ifndef FBD_SANITIZED
    QVERIFY2(peakChildMiB() < 100, qPrintable(QString::number(peakChildMiB())));
#endif
}

void FbdviewTest::failedOutput_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("error");

    const QString plugin = QStringLiteral("--plugin \"$PLUGIN\"");
    // /dev/full can be opened, but each write to it fails for lack of space. The error may come as
    // late as the last flush, so fbdview has to look at the result there too, or it would exit 0
    // with its output lost.
    QTest::newRow("describe into a full device")
            << QStringLiteral("\"$FBDVIEW\" describe %1 >/dev/full").arg(plugin)
            << QStringLiteral("fbdview: cannot write standard output: No space left on device");
    // The input line by itself would lead to a verdict. The lost answer has to win over it, with
    // exit code 2.
    QTest::newRow("batch into a full device")
            << QStringLiteral(R"j(echo '{}' | "$FBDVIEW" check --batch - %1 >/dev/full)j")
                       .arg(plugin)
            << QStringLiteral("fbdview: cannot write standard output: No space left on device");
    // >&- starts fbdview without a descriptor 1, so the write fails with EBADF, whose text is the
    // end of the message.
    QTest::newRow("closed standard output")
            << QStringLiteral("\"$FBDVIEW\" list >&-")
            << QStringLiteral("fbdview: cannot write standard output: Bad file descriptor");
    // A picture is written whole or not at all, and never through a link planted in the folder.
    const QString folder = m_scratch.filePath(QStringLiteral("failed-render"));
    // ulimit -f 1 allows files of a single block, which is too little for the picture. Linux sends
    // SIGXFSZ when the limit is passed, and its default action ends the process; the expected
    // message can appear only if fbdview survives that and sees the failed write. The folder is
    // made anew, so nothing from an earlier row is left in it.
    QTest::newRow("render past the file size limit")
            << QStringLiteral("rm -rf '%1' && mkdir '%1' && ulimit -f 1 && \"$FBDVIEW\" render "
                              "--out '%1' %2")
                       .arg(folder, plugin)
            << QStringLiteral("fbdview: cannot write %1/alarmdelay-icon.png: File too large")
                       .arg(folder);
    // The link has the very name that render gives its first picture. Opening that name for
    // writing in the ordinary way would follow the link and write into its target.
    QTest::newRow("render onto a planted link")
            << QStringLiteral("rm -rf '%1' && mkdir '%1' && ln -s /etc/hostname "
                              "'%1/alarmdelay-icon.png' && \"$FBDVIEW\" render --out '%1' %2")
                       .arg(folder, plugin)
            << QStringLiteral("fbdview: %1/alarmdelay-icon.png is a symbolic link; not writing "
                              "through it")
                       .arg(folder);
}

void FbdviewTest::failedOutput()
{
    QFETCH(QString, script);
    QFETCH(QString, error);

    const FbdviewRun run = runShell(script);
    QVERIFY(!run.crashed);
    // All rows expect 2, whatever the command would have returned had its output gone through.
    QCOMPARE(run.exitCode, 2);
    QCOMPARE(run.errorLines(), QStringList{error});
    // Nothing half-written is left, and what a link pointed to is untouched.
    const QDir folder(m_scratch.filePath(QStringLiteral("failed-render")));
    // The rows before the first render row leave no such folder, so there is nothing to look at
    // for them.
    if (folder.exists()) {
        // Hidden files are listed because a temporary file may have a name that starts with a dot,
        // and QDir::System adds what is not a regular file, including links that lead nowhere.
        const QStringList left = folder.entryList(QDir::Files | QDir::System | QDir::Hidden);
        QVERIFY2(left.isEmpty() || left == QStringList{QStringLiteral("alarmdelay-icon.png")},
                 qPrintable(left.join(QLatin1Char(' '))));
        // The one entry allowed to remain is the link that the script made. A regular file under
        // the same name would be a picture left behind, so the name alone does not settle it.
        if (!left.isEmpty())
            QVERIFY(QFileInfo(folder.filePath(left.first())).isSymLink());
    }
}

// Each row is a command line that fbdview cannot carry out. The message column holds a piece of
// the one line expected on standard error, chosen to tell this failure from the others.
void FbdviewTest::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    const QString plugin = QStringLiteral(ALARMDELAY_PLUGIN_PATH);
    // fbdview's own program file serves twice: as a file that exists but is no plug-in, and, in
    // the row that renders into a file, as something that cannot have a folder below it.
    const QString notAPlugin = QStringLiteral(FBDVIEW_PATH);
    QTest::newRow("unknown parameter") << QStringList{QStringLiteral("check"),
                                                      QStringLiteral("--set"),
                                                      QStringLiteral("Delay=5"),
                                                      QStringLiteral("--plugin"),
                                                      plugin}
                                       << "unknown parameter \"Delay\"";
    // 4294967396 is 2^32 + 100, so cutting it down to 32 bits would give 100, a value the block
    // accepts. The value comes from the command line as text, hence the quotes in the message,
    // which the number in a batch line does not have.
    QTest::newRow("wrapping number")
            << QStringList{QStringLiteral("check"),
                           QStringLiteral("--set"),
                           QStringLiteral("DelayTime=4294967396"),
                           QStringLiteral("--plugin"),
                           plugin}
            << "DelayTime takes a whole number from -2147483648 to 2147483647 (int), not "
               "\"4294967396\"";
    // The whole text has to be a number; reading the digits and dropping the rest would store 12.
    QTest::newRow("not a number") << QStringList{QStringLiteral("check"),
                                                 QStringLiteral("--set"),
                                                 QStringLiteral("DelayTime=12s"),
                                                 QStringLiteral("--plugin"),
                                                 plugin}
                                  << "not \"12s\"";
    QTest::newRow("no value") << QStringList{QStringLiteral("check"),
                                             QStringLiteral("--set"),
                                             QStringLiteral("DelayTime"),
                                             QStringLiteral("--plugin"),
                                             plugin}
                              << "expected NAME=VALUE";
    QTest::newRow("missing batch file") << QStringList{QStringLiteral("check"),
                                                       QStringLiteral("--batch"),
                                                       QStringLiteral("/nonexistent/sets.jsonl"),
                                                       QStringLiteral("--plugin"),
                                                       plugin}
                                        << "cannot read /nonexistent/sets.jsonl";
    QTest::newRow("missing plug-in") << QStringList{QStringLiteral("describe"),
                                                    QStringLiteral("--plugin"),
                                                    QStringLiteral("/nonexistent/libblock.so")}
                                     << "/nonexistent/libblock.so: no such file";
    QTest::newRow("not a plug-in")
            << QStringList{QStringLiteral("describe"), QStringLiteral("--plugin"), notAPlugin}
            << notAPlugin + QStringLiteral(": not a Qt plug-in");
    // The file is a Qt plug-in, but its identifier names another version of the interface. The
    // message gives both, so the reader sees which side is out of date.
    QTest::newRow("wrong identifier")
            << QStringList{QStringLiteral("describe"),
                           QStringLiteral("--plugin"),
                           brokenPlugin("wrongidentifierblock")}
            << "the plug-in identifier is \"FBD Interface/0.9\", not \"FBD Interface/1.0\"";
    QTest::newRow("type not in the file") << QStringList{QStringLiteral("describe"),
                                                         QStringLiteral("--type"),
                                                         QStringLiteral("other"),
                                                         QStringLiteral("--plugin"),
                                                         plugin}
                                          << "the type key is \"alarmdelay\", not \"other\"";
    QTest::newRow("unknown command")
            << QStringList{QStringLiteral("show")} << "unknown command \"show\"";
    QTest::newRow("option of another command")
            << QStringList{QStringLiteral("list"), QStringLiteral("--out"), QStringLiteral("x")}
            << "--out does not apply to list";
    QTest::newRow("pages not in Markdown")
            << QStringList{QStringLiteral("describe"), QStringLiteral("--out"), QStringLiteral("x")}
            << "describe --out DIR writes Markdown pages";
    QTest::newRow("format") << QStringList{QStringLiteral("check"),
                                           QStringLiteral("--format"),
                                           QStringLiteral("markdown")}
                            << "--format \"markdown\": check writes text, json";
    // This text does not have the form of a language at all. It gets another message than "de" in
    // the next row, which is a language but has no catalogue.
    QTest::newRow("unknown language") << QStringList{QStringLiteral("describe"),
                                                     QStringLiteral("--lang"),
                                                     QStringLiteral("../../etc"),
                                                     QStringLiteral("--plugin"),
                                                     plugin}
                                      << "\"../../etc\" is not a language";
    QTest::newRow("language without catalogue") << QStringList{QStringLiteral("describe"),
                                                               QStringLiteral("--lang"),
                                                               QStringLiteral("de"),
                                                               QStringLiteral("--plugin"),
                                                               plugin}
                                                << "no catalogue for the language \"de\"";
    // The refusal expected here holds as long as the child runs on the offscreen platform, so this
    // row depends on the environment the test is started in.
    QTest::newRow("edit offscreen")
            << QStringList{QStringLiteral("edit"), QStringLiteral("--plugin"), plugin}
            << "edit needs a display, not the offscreen platform";
    QTest::newRow("render into a file") << QStringList{QStringLiteral("render"),
                                                       QStringLiteral("--out"),
                                                       notAPlugin + QStringLiteral("/pictures"),
                                                       QStringLiteral("--plugin"),
                                                       plugin}
                                        << QStringLiteral("cannot create the folder ") + notAPlugin
                                                   + QStringLiteral("/pictures");
    QTest::newRow("render without folder")
            << QStringList{QStringLiteral("render")} << "render needs --out DIR";
    QTest::newRow("unknown option")
            << QStringList{QStringLiteral("describe"), QStringLiteral("--colour")}
            << "Unknown option 'colour'";
}

void FbdviewTest::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);

    const FbdviewRun run = runFbdview(arguments);
    QVERIFY(!run.crashed);
    QCOMPARE(run.exitCode, 2);
    // Nothing may reach standard output when the command line is wrong, so that a program reading
    // it does not take a complaint for a result.
    QVERIFY2(run.out.isEmpty(), run.out.constData());
    const QStringList errors = run.errorLines();
    // Exactly one line: neither a help text nor a second message that follows from the first.
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().contains(message), qPrintable(errors.first()));
}

void FbdviewTest::pluginFolders()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();

    // Without FBD_PLUGIN_PATH the program in the build tree uses the build tree's plug-ins.
    environment.remove(QStringLiteral("FBD_PLUGIN_PATH"));
    FbdviewRun run = runFbdview({QStringLiteral("list")}, QByteArray(), environment);
    QCOMPARE(run.exitCode, 0);
    // A line of the list has four fields separated by tabs: file, class, type key and name.
    QCOMPARE(run.outLines(),
             QStringList{QStringLiteral(ALARMDELAY_PLUGIN_PATH
                                        "\tAlarmDelayPlugin\talarmdelay\t告警延迟")});

    // The folders of FBD_PLUGIN_PATH are searched in order; files with another identifier
    // are not block plug-ins and are passed over, which --verbose tells.
    const QString pluginDir = QFileInfo(QStringLiteral(ALARMDELAY_PLUGIN_PATH)).path();
    // The two colons leave an empty entry between the folders. It has to be passed over, since the
    // plug-ins expected below come from the two named folders and no other.
    environment.insert(QStringLiteral("FBD_PLUGIN_PATH"),
                       QStringLiteral(BROKEN_PLUGIN_DIR "::") + pluginDir);
    run = runFbdview({QStringLiteral("list"),
                      QStringLiteral("--lang"),
                      QStringLiteral("en"),
                      QStringLiteral("--verbose")},
                     QByteArray(),
                     environment);
    // Plug-ins that crash, exit or fault as they unload are skipped, each with one line, and
    // the rest still work; list then exits 1.
    QCOMPARE(run.exitCode, 1);
    // Fields 1 to 3 are kept and field 0, the file, is dropped, which leaves for example
    // ClampingBlock, sample and Sample. The order of the lines is still checked: the blocks of the
    // first folder come first, and AlarmDelayPlugin, from the second folder, comes last.
    QStringList keys;
    const QStringList lines = run.outLines();
    for (const QString &line : lines)
        keys.append(line.section(QLatin1Char('\t'), 1, 3));
    QCOMPARE(keys,
             (QStringList{QStringLiteral("ClampingBlock\tsample\tSample"),
                          QStringLiteral("CrashingBlock\tsample\tSample"),
                          QStringLiteral("CrashingDestructorBlock\tsample\tSample"),
                          QStringLiteral("CrashingEditorBlock\tsample\tSample"),
                          QStringLiteral("ForeignPortBlock\tsample\tSample"),
                          QStringLiteral("ForgingConformBlock\tsample\tSample"),
                          QStringLiteral("GrowingTypeBlock\tsample\tSample"),
                          QStringLiteral("HangingBlock\tsample\tSample"),
                          QStringLiteral("NoConstructorBlock\tsample\tSample"),
                          QStringLiteral("NoEditorKindBlock\tsample\tSample"),
                          QStringLiteral("NoIconBlock\tsample\tSample"),
                          QStringLiteral("OrderedBlock\tsample\tSample"),
                          QStringLiteral("OverflowingBlock\tsample\tSample"),
                          QStringLiteral("SharedStateBlock\tsample\tSample"),
                          QStringLiteral("StrayEditorKindBlock\tsample\tSample"),
                          QStringLiteral("TranslatorBlock\tsample\tSample"),
                          QStringLiteral("TranslatorLoadBlock\tsample\tSample"),
                          QStringLiteral("TwinPortBlock\tsample\tSample"),
                          QStringLiteral("UnnamedPortBlock\tsample\tSample"),
                          QStringLiteral("AlarmDelayPlugin\talarmdelay\tAlarm Delay")}));
    const QString errors = run.errorLines().join(QLatin1Char('\n'));
    QVERIFY2(errors.contains(QStringLiteral("skipped ") + brokenPlugin("wrongidentifierblock")
                             + QStringLiteral(": the plug-in identifier is \"FBD Interface/0.9\"")),
             qPrintable(errors));
    // Each entry gives the probe's step in which the plug-in failed. The first one loads without
    // trouble and crashes on being unloaded, which is enough to leave it out; the third ends the
    // process with exit code 0, which must not be mistaken for a successful probe.
    const QStringList unusable{
            brokenPlugin("abortingrootblock")
                    + QStringLiteral(": crashed (aborted) (in the probe's step unload)"),
            brokenPlugin("crashingloadblock")
                    + QStringLiteral(": crashed (segmentation fault) (in the probe's step load)"),
            brokenPlugin("exitingblock")
                    + QStringLiteral(": called exit(0) (in the probe's step load)")};
    for (const QString &line : unusable)
        QVERIFY2(errors.contains(QStringLiteral("fbdview: skipped ") + line), qPrintable(errors));
    // Several files declare one type key; each command says so once.
    QVERIFY2(errors.contains(QStringLiteral("warning: the type key \"sample\" is declared by ")
                             + brokenPlugin("clampingblock") + QStringLiteral(", ")),
             qPrintable(errors));

    // Without --type the block has to be the only one found. With several, fbdview asks instead of
    // taking the first.
    run = runFbdview({QStringLiteral("describe")}, QByteArray(), environment);
    QCOMPARE(run.exitCode, 2);
    // The message that counts comes last; lines about skipped files or shared type keys may stand
    // before it.
    QVERIFY(run.errorLines().constLast().contains(QStringLiteral("several block types")));
    run = runFbdview(
            {QStringLiteral("describe"), QStringLiteral("--type"), QStringLiteral("sample")},
            QByteArray(),
            environment);
    // Naming the type does not help when several files declare it, so this is 2 as well, with a
    // message of its own.
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.errorLines().constLast().contains(
                     QStringLiteral("the type key \"sample\" is ambiguous")),
             qPrintable(run.errorLines().constLast()));

    run = runFbdview({QStringLiteral("describe"),
                      QStringLiteral("--type"),
                      QStringLiteral("alarmdelay"),
                      QStringLiteral("--format"),
                      QStringLiteral("json")},
                     QByteArray(),
                     environment);
    // A type key that a single file declares is found in spite of the faulty plug-ins around it,
    // and the exit code is 0, where list over the same folders gives 1.
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.json()[QStringLiteral("plugin")].toString(),
             QStringLiteral(ALARMDELAY_PLUGIN_PATH));

    // The variable is set, but every entry in it is empty. This is an error and not the same as
    // unset: falling back to the build tree's folder would hide a mistake in the setting.
    environment.insert(QStringLiteral("FBD_PLUGIN_PATH"), QStringLiteral("::"));
    run = runFbdview({QStringLiteral("list")}, QByteArray(), environment);
    QCOMPARE(run.exitCode, 2);
    QCOMPARE(run.errorLines(),
             QStringList{QStringLiteral(
                     "fbdview: FBD_PLUGIN_PATH is set but names no folder; give one, or "
                     "unset it to use the plug-in folder beside fbdview")});
}

void FbdviewTest::otherQt_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QString>("needs");

    // The start of a plug-in's metadata record, as each Qt writes it: format version, Qt major
    // and minor, architecture needs; after "QTMETADATA !" on Qt 5, in a "qt-project!" note on 6.
    const QByteArray qt5 = QByteArrayLiteral("QTMETADATA !");
    // The text has eleven characters; the length of 12 takes in the zero byte that ends the
    // literal, which is part of the marker.
    const QByteArray qt6 = QByteArray("qt-project!", 12);
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    // The length has to be given, since the first byte is zero and would otherwise end the text at
    // once. The bytes are format version 0, major 5, minor 15 and the architecture byte 0, which
    // is where "Qt 5.15" in the message comes from.
    QTest::newRow("Qt 5") << qt5 + QByteArray("\x00\x05\x0f\x00", 4)
                          << QStringLiteral("built with Qt 5.15, but this fbdview runs Qt ");
    const QByteArray same = qt6;
    const char version = 1;
#else
    // Format version 1, major 6, minor 4 and the architecture byte 1. This row is built when the
    // tests run on Qt 5, so the other major version is tested on either side.
    QTest::newRow("Qt 6") << qt6 + QByteArray("\x01\x06\x04\x01", 4)
                          << QStringLiteral("built with Qt 6.4, but this fbdview runs Qt ");
    const QByteArray same = qt5;
    const char version = 0;
#endif
    // The casts to char append single bytes. On Qt 5.15, for example, the record ends in 0, 5, 16,
    // 0 and the message has to say 5.16. The marker and the format version are those of the
    // running Qt, so the minor version is the one thing that does not fit.
    const QByteArray newer
            = same + version + char(QT_VERSION_MAJOR) + char(QT_VERSION_MINOR + 1) + char(0);
    QTest::newRow("newer minor") << newer
                                 << QStringLiteral("built with Qt %1.%2, but this fbdview runs Qt ")
                                            .arg(QT_VERSION_MAJOR)
                                            .arg(QT_VERSION_MINOR + 1);
}

void FbdviewTest::otherQt()
{
    QFETCH(QByteArray, record);
    QFETCH(QString, needs);

    // A plug-in of another Qt is named as one, never as "not a Qt plug-in".
    const QString folder = m_scratch.filePath(QStringLiteral("other-qt-")
                                              + QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/libblock.so");
    QFile library(file);
    QVERIFY(library.open(QIODevice::WriteOnly));
    // The file is filler, the record and some zero bytes, not a library that could be loaded. The
    // Qt version can therefore be learned just by reading the file, and the record has to be found
    // behind 4096 bytes of other content.
    library.write(QByteArray(4096, '\x7f') + record + QByteArray(64, '\0'));
    library.close();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("FBD_PLUGIN_PATH"), folder);
    const QString message = file + QStringLiteral(": ") + needs;
    FbdviewRun run = runFbdview({QStringLiteral("list")}, QByteArray(), environment);
    // The folder holds no other plug-in, so nothing is left to list and the exit code is 2, not
    // the 1 of a list that merely skipped some.
    QCOMPARE(run.exitCode, 2);
    // Just the beginning is compared, because the expected text stops before the version of the
    // running Qt, which depends on the machine.
    QVERIFY2(run.errorLines().value(0).startsWith(QStringLiteral("fbdview: skipped ") + message),
             run.err.constData());
    run = runFbdview({QStringLiteral("describe"), QStringLiteral("--plugin"), file});
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.errorLines().value(0).startsWith(QStringLiteral("fbdview: ") + message),
             run.err.constData());
    // conform treats the same file as a finding about the plug-in: exit code 1, and the text on
    // standard output behind FAIL instead of on standard error.
    run = runFbdview({QStringLiteral("conform"), file});
    QCOMPARE(run.exitCode, 1);
    const QByteArray finding = "FAIL loads: " + needs.toUtf8();
    QVERIFY2(run.out.contains(finding), run.out.constData());
}

void FbdviewTest::probeCache()
{
    // A search remembers what a probe found, but a file that changes is probed again.
    const QString folder = m_scratch.filePath(QStringLiteral("cached"));
    QVERIFY(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/libblock.so");
    // QFile::copy does not overwrite, so a file already there would make the copy fail.
    QFile::remove(file);
    QVERIFY(QFile::copy(QStringLiteral(ALARMDELAY_PLUGIN_PATH), file));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("FBD_PLUGIN_PATH"), folder);
    // The cache lies beside the searched folder and not in it, so it does not turn up among the
    // files to be probed.
    environment.insert(QStringLiteral("FBD_PROBE_CACHE"), folder + QStringLiteral(".json"));
    const QString listed = file + QStringLiteral("\tAlarmDelayPlugin\talarmdelay\t告警延迟");
    // The first run has to probe, and the second may answer from the cache; nobody must be able to
    // tell from the output which of them it was.
    for (int run = 0; run < 2; ++run) {
        const FbdviewRun list = runFbdview({QStringLiteral("list")}, QByteArray(), environment);
        QCOMPARE(list.exitCode, 0);
        QCOMPARE(list.outLines(), QStringList{listed});
    }
    QVERIFY(QFileInfo::exists(folder + QStringLiteral(".json")));

    // An entry that says another type key makes no verdict: a miss on it is probed again.
    for (const QStringList &command :
         {QStringList{
                  QStringLiteral("describe"), QStringLiteral("--format"), QStringLiteral("json")},
          QStringList{QStringLiteral("list")}}) {
        QFile cache(folder + QStringLiteral(".json"));
        QVERIFY(cache.open(QIODevice::ReadWrite));
        // Changes the remembered type key so that a search for alarmdelay finds no match in the
        // cache.
        const QByteArray damaged
                = cache.readAll().replace("\"type\":\"alarmdelay\"", "\"type\":\"other\"");
        // Makes sure that there is a changed entry. If the cache were written in another form, the
        // replacement would find nothing, and the run below would pass without having tested
        // anything.
        QVERIFY(damaged.contains("\"other\""));
        // The file is emptied first: the new text is shorter than the old, and the old end would
        // otherwise remain behind it.
        QVERIFY(cache.resize(0) && cache.write(damaged) == damaged.size());
        cache.close();
        const FbdviewRun run = runFbdview(
                command + QStringList{QStringLiteral("--type"), QStringLiteral("alarmdelay")},
                QByteArray(),
                environment);
        QCOMPARE(run.exitCode, 0);
        // The second probe is made silently; a stale cache is no reason to warn the user.
        QVERIFY2(run.err.isEmpty(), run.err.constData());
    }

    QVERIFY(QFile::remove(file));
    // Another plug-in now lies under the same path. Answering from the cache would list
    // AlarmDelayPlugin again, but the expected result is the crash of the new file, and exit code
    // 2 because no usable plug-in is left.
    QVERIFY(QFile::copy(brokenPlugin("crashingloadblock"), file));
    const FbdviewRun list = runFbdview({QStringLiteral("list")}, QByteArray(), environment);
    QCOMPARE(list.exitCode, 2);
    QVERIFY2(list.err.contains("crashed (segmentation fault)"), list.err.constData());
}

void FbdviewTest::manyProbes()
{
    // Each probing child probes several files in turn: four for each core here. A crash, an
    // exit or a hang is told of the file that caused it alone, as a child of its own would
    // tell it, and the files after it are probed all the same; a crash as the child ends,
    // after all its files, is found by probing each of them alone.
    const QString folder = m_scratch.filePath(QStringLiteral("many"));
    QVERIFY(QDir().mkpath(folder));
    // The number of files grows with the machine: 8 cores give 32 copies. With one file for each
    // core a child might never get a second one, and the sharing would go untested.
    const int copies = 4 * QThread::idealThreadCount();
    QStringList listed;
    // The numbers are padded to three digits, as in libblock007.so, so that the order of the names
    // is also the order of the numbers and the expected list can be built in the loop.
    for (int i = 0; i < copies; ++i) {
        const QString file
                = folder + QStringLiteral("/libblock%1.so").arg(i, 3, 10, QLatin1Char('0'));
        QVERIFY(QFile::copy(QStringLiteral(ALARMDELAY_PLUGIN_PATH), file));
        listed.append(file + QStringLiteral("\tAlarmDelayPlugin\talarmdelay\t告警延迟"));
    }
    // The names sort between the good copies: libblock001a.so comes after libblock001.so and
    // before libblock002.so. Faulty files are thus mixed with good ones, and a fault that took its
    // neighbours along would leave gaps in the list. The table is in the order of the names, which
    // is the order the messages are expected in.
    const struct
    {
        QString from;
        const char *name;
        const char *told;
    } faults[] = {
            {brokenPlugin("crashingloadblock"),
             "libblock001a.so",
             ": crashed (segmentation fault) (in the probe's step load)"},
            {brokenPlugin("exitingblock"),
             "libblock002a.so",
             ": called exit(0) (in the probe's step load)"},
            {brokenPlugin("abortingrootblock"),
             "libblock003a.so",
             ": crashed (aborted) (in the probe's step unload)"},
            {QStringLiteral(HOSTILE_PLUGIN_DIR "/libstallingloadblock.so"),
             "libblock004a.so",
             ": did not return within 2 s (in the probe's step load)"},
            {QStringLiteral(HOSTILE_PLUGIN_DIR "/libcrashingexitblock.so"),
             "libblock005a.so",
             ": crashed (segmentation fault) (in the probe's step exit)"},
    };
    QStringList told;
    for (const auto &fault : faults) {
        const QString file = folder + QLatin1Char('/') + QLatin1String(fault.name);
        QVERIFY(QFile::copy(fault.from, file));
        told.append(QStringLiteral("fbdview: skipped ") + file + QLatin1String(fault.told));
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("FBD_PLUGIN_PATH"), folder);
    environment.insert(QStringLiteral("FBD_PROBE_CACHE"), QString());
    environment.insert(QStringLiteral("STALL_AT_LOAD"), QStringLiteral("1"));
    environment.insert(QStringLiteral("CRASH_AT_EXIT"), QStringLiteral("1"));
    // The two seconds given here are the ones named in the message for the stalling plug-in;
    // change both together.
    const FbdviewRun run
            = runFbdview({QStringLiteral("list"), QStringLiteral("--timeout"), QStringLiteral("2")},
                         QByteArray(),
                         environment);
    QCOMPARE(run.exitCode, 1);
    // Every good copy is listed, in order, including those that may have shared a child with a
    // faulty file.
    QCOMPARE(run.outLines(), listed);
    QStringList errors;
    const QStringList lines = run.errorLines();
    for (const QString &line : lines) {
        // All the good copies declare the same type key, so the warning about that is expected and
        // is taken out before the comparison. Any other line stays in and has to be one of the
        // five messages.
        if (!line.contains(QLatin1String("warning: the type key")))
            errors.append(line);
    }
    QCOMPARE(errors, told);
}

void FbdviewTest::blockCatalogues()
{
    // A plug-in outside any share/fbd/translations finds its catalogue through
    // FBD_TRANSLATION_PATH.
    const QString folder = m_scratch.filePath(QStringLiteral("alone"));
    QVERIFY(QDir().mkpath(folder));
    const QString copy = folder + QStringLiteral("/libalarmdelay.so");
    // Clears a copy left by an earlier call, since QFile::copy would fail on an existing file.
    QFile::remove(copy);
    QVERIFY(QFile::copy(QStringLiteral(ALARMDELAY_PLUGIN_PATH), copy));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("FBD_PLUGIN_PATH"), folder);
    // A value inherited from the environment of the test could supply the catalogue and spoil the
    // first half, which needs to fail.
    environment.remove(QStringLiteral("FBD_TRANSLATION_PATH"));
    FbdviewRun run
            = runFbdview({QStringLiteral("list"), QStringLiteral("--lang"), QStringLiteral("en")},
                         QByteArray(),
                         environment);
    // The English name cannot be given, and this is an error: showing the source texts to somebody
    // who asked for English would look like a success.
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.errorLines().value(0).contains(
                     QStringLiteral("no catalogue for the language \"en\"")),
             run.err.constData());

    // The folder that does not exist comes first, so the search has to go on past it to the one
    // that holds the catalogue.
    environment.insert(QStringLiteral("FBD_TRANSLATION_PATH"),
                       QStringLiteral("/nonexistent:") + QStringLiteral(TRANSLATIONS_DIR));
    run = runFbdview({QStringLiteral("list"), QStringLiteral("--lang"), QStringLiteral("en")},
                     QByteArray(),
                     environment);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.outLines(),
             QStringList{copy + QStringLiteral("\tAlarmDelayPlugin\talarmdelay\tAlarm Delay")});
}

void FbdviewTest::referencePages()
{
    const QString folder = m_scratch.filePath(QStringLiteral("reference"));
    const FbdviewRun run = runFbdview(withPlugin({QStringLiteral("describe"),
                                                  QStringLiteral("--format"),
                                                  QStringLiteral("markdown"),
                                                  QStringLiteral("--lang"),
                                                  QStringLiteral("en"),
                                                  QStringLiteral("--out"),
                                                  folder}));
    QCOMPARE(run.exitCode, 0);
    // With --out the standard output carries the paths of the files written, the block's page
    // first and the index after it, so a script can pick them up.
    QCOMPARE(run.outLines(),
             (QStringList{folder + QStringLiteral("/alarmdelay.md"),
                          folder + QStringLiteral("/index.md")}));

    QFile page(folder + QStringLiteral("/alarmdelay.md"));
    QVERIFY(page.open(QIODevice::ReadOnly));
    // The page is what describe prints, in the language asked for.
    const FbdviewRun printed = runFbdview(withPlugin({QStringLiteral("describe"),
                                                      QStringLiteral("--format"),
                                                      QStringLiteral("markdown"),
                                                      QStringLiteral("--lang"),
                                                      QStringLiteral("en")}));
    // Compared byte by byte. The file is opened without QIODevice::Text, so line ends are not
    // converted on the way.
    QCOMPARE(page.readAll(), printed.out);

    QFile index(folder + QStringLiteral("/index.md"));
    QVERIFY(index.open(QIODevice::ReadOnly));
    // The index links to the page by its bare file name and gives the library without its folder,
    // so the pages can be moved together and do not depend on where they were made.
    const QString text = QString::fromUtf8(index.readAll());
    QVERIFY2(text.startsWith(QStringLiteral("# Block reference\n")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral(
                     "| [Alarm Delay](alarmdelay.md) | `alarmdelay` | `libalarmdelay.so` |")),
             qPrintable(text));
}

void FbdviewTest::render_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("source texts") << "zh";
    QTest::newRow("english") << "en";
}

void FbdviewTest::render()
{
    QFETCH(QString, language);

    // Neither the folder for the language nor "new" below it exists yet, so render has to create
    // both levels. The language in the name keeps the two rows apart.
    const QString folder
            = m_scratch.filePath(QStringLiteral("render-") + language + QStringLiteral("/new"));
    const FbdviewRun run = runFbdview(withPlugin({QStringLiteral("render"),
                                                  QStringLiteral("--lang"),
                                                  language,
                                                  QStringLiteral("--out"),
                                                  folder}));
    QCOMPARE(run.exitCode, 0);
    // The position in this list has a meaning further down: 0 is the icon, 1 the dialog for the
    // whole block, and from 2 on the dialog of one parameter, whose name is taken out of the file
    // name.
    const QStringList names{QStringLiteral("alarmdelay-icon.png"),
                            QStringLiteral("alarmdelay-edit.png"),
                            QStringLiteral("alarmdelay-edit-DelayTime.png"),
                            QStringLiteral("alarmdelay-edit-Filter.png")};
    QStringList expected;
    for (const QString &name : names)
        expected.append(folder + QLatin1Char('/') + name);
    QCOMPARE(run.outLines(), expected);

    const QImage icon(expected[0]);
    QCOMPARE(icon.size(), QSize(30, 30));

    // Each picture has the size of the dialog as a host shows it, in the same language.
    QTranslator translator;
    // Loaded before any block or dialog is made in this process, since the size of a dialog
    // depends on its texts. For zh no translator is installed, so the source texts are measured.
    if (language == QLatin1String("en")) {
        QVERIFY(translator.load(QStringLiteral("alarmdelay_en"), QStringLiteral(TRANSLATIONS_DIR)));
        QCoreApplication::installTranslator(&translator);
    }
    QPluginLoader loader(QStringLiteral(ALARMDELAY_PLUGIN_PATH));
    // This instance belongs to the plug-in and must not be deleted here. It is used for its
    // meta-object, which makes the blocks that are edited below.
    auto *root = qobject_cast<CBlock *>(loader.instance());
    QVERIFY(root);
    for (int i = 1; i < names.size(); ++i) {
        // A new block for each picture, so that no dialog shows what an earlier one changed.
        // newInstance gives a QObject that the caller owns, hence the unique_ptr.
        std::unique_ptr<CBlock> block(qobject_cast<CBlock *>(root->metaObject()->newInstance()));
        QSize shown;
        // editParam does not return while its dialog is open, so the measuring is done from this
        // callback. It notes the size and then rejects the dialog, which lets editParam come back.
        ModalDialogHelper helper([&shown](QDialog *dialog) {
            shown = dialog->size();
            dialog->reject();
        });
        // Has to come before editParam: once the dialog is open, this function does not go on
        // until something closes it.
        helper.arm();
        // For "alarmdelay-edit-DelayTime.png" the part from the second dash on is "DelayTime.png",
        // and without its last four characters it is "DelayTime". The picture at position 1 has no
        // such part, so the empty name is passed for it.
        block->editParam(i == 1 ? QString() : names[i].section(QLatin1Char('-'), 2).chopped(4));
        // Checked before the size is used: without a dialog, shown would still be the invalid size
        // it started with, and the comparison below would say nothing about the cause.
        QVERIFY(helper.succeeded());

        const QImage picture(expected[i]);
        QCOMPARE(picture.size(), shown);
        // A dialog drawn with its widgets has many colours, a blank one only its background.
        QSet<QRgb> colours;
        // Every pixel is read, because the few colours that widgets add can be anywhere in the
        // picture. More than 16 different ones are taken as proof that something was drawn.
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x)
                colours.insert(picture.pixel(x, y));
        }
        QVERIFY2(colours.size() > 16, qPrintable(names[i]));
    }
    // The translator is a local variable and the application keeps just a pointer to it, so it is
    // taken out before it goes. For zh it was not installed, and the call changes nothing.
    QCoreApplication::removeTranslator(&translator);
}

// Not the GUILESS variant: render() opens real dialogs in this process, and widgets need a
// QApplication.
QTEST_MAIN(FbdviewTest)
#include "tst_fbdview.moc"
