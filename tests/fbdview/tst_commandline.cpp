/*
 * Feeds argument lists to setUpParser() and readCommandLine() without starting fbdview, and looks
 * at the error text or at the options that come out. The command tests go through read(), which
 * puts the parser's own errors and those of readCommandLine() into one string. The last two tests
 * leave the parser aside and take ChildRequest alone: one turns a request into arguments and back
 * and compares the fields, the other gives fromArguments() lists that it must refuse without
 * touching its output.
 */
#include "childrequest.h"
#include "commandline.h"
#include "commands.h"

#include <QCommandLineParser>
#include <QTest>

// fbdview's command line read into each command's options, in this process: the defaults,
// the values, every check with its message, and the request a child reads back.
class CommandLineTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs a slot with the slot of the same name plus _data, and runs it once for each
    // row added there; a slot without such a partner runs once.
    void refused_data();
    void refused();
    void check_data();
    void check();
    void otherCommands();
    void childRequest_data();
    void childRequest();
    void foreignRequest_data();
    void foreignRequest();

private:
    // Reads arguments (without the program) as fbdview does; empty error on success.
    static CommandOptions read(const QStringList &arguments, QString *error)
    {
        // parse() reports an error through its return value, where process() would print it and
        // end the test program.
        QCommandLineParser parser;
        setUpParser(&parser);
        CommandOptions command;
        if (!parser.parse(QStringList{QStringLiteral("fbdview")} + arguments))
            *error = parser.errorText();
        else if (readCommandLine(parser, &command, error))
            error->clear();
        // After an error the options may be half filled, so callers look at the error before they
        // use them.
        return command;
    }
};

void CommandLineTest::refused_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");

    // Splits at each single space, so a row cannot hold an argument that contains a space or is
    // empty. The expected text is compared whole, so a changed message needs its row changed too.
    const auto row = [](const char *name, const QString &arguments, const char *error) {
        QTest::newRow(name) << arguments.split(QLatin1Char(' ')) << QString::fromUtf8(error);
    };
    row("unknown command",
        QStringLiteral("show"),
        "unknown command \"show\"; the commands are list, describe, check, edit, render and "
        "conform");
    // This wording is QCommandLineParser's own, so the refusal comes from parse(). The option
    // --lines belongs to the arguments of a child, and the user's parser does not know it.
    row("internal option", QStringLiteral("check --lines 0"), "Unknown option 'lines'.");
    row("option of another command",
        QStringLiteral("list --strict"),
        "--strict does not apply to list");
    row("argument", QStringLiteral("describe x"), "describe takes no argument \"x\"");
    row("second parameter",
        QStringLiteral("edit DelayTime Filter"),
        "edit takes no argument \"Filter\"");
    // Zero and 86401 lie just outside the range of one day, 24 * 3600 = 86400 seconds;
    // otherCommands() shows that 86400 itself is taken.
    row("timeout zero",
        QStringLiteral("list --timeout 0"),
        "--timeout \"0\": give a whole number of seconds from 1 to 86400");
    row("timeout above a day",
        QStringLiteral("conform --timeout 86401"),
        "--timeout \"86401\": give a whole number of seconds from 1 to 86400");
    // A number with a unit is refused, not read as 5. The --out x gives render the folder it
    // needs, so the timeout is the one thing wrong here.
    row("timeout not a number",
        QStringLiteral("render --out x --timeout 5s"),
        "--timeout \"5s\": give a whole number of seconds from 1 to 86400");
    // No command is given, so the message speaks of describe, the default.
    row("describe format",
        QStringLiteral("--format xml"),
        "--format \"xml\": describe writes text, json, markdown");
    row("check format",
        QStringLiteral("check --format markdown"),
        "--format \"markdown\": check writes text, json");
    row("pages without Markdown",
        QStringLiteral("describe --out x"),
        "describe --out DIR writes Markdown pages; add --format markdown");
    row("batch with set",
        QStringLiteral("check --batch - --set DelayTime=1"),
        "--batch writes JSON Lines and takes its values from the file, so it goes with neither "
        "--set nor --format");
    row("batch with format",
        QStringLiteral("check --batch - --format json"),
        "--batch writes JSON Lines and takes its values from the file, so it goes with neither "
        "--set nor --format");
    // The value 2 is valid in itself; what is refused is the option without --batch.
    row("jobs without batch", QStringLiteral("check --jobs 2"), "--jobs goes with --batch");
    row("line bytes without batch",
        QStringLiteral("check --max-line-bytes 10"),
        "--max-line-bytes goes with --batch");
    // The limit is 2 to the power of 30, so this row and the next one lie just outside both ends,
    // and the row "bounds" of check_data() takes the limit itself.
    row("line bytes zero",
        QStringLiteral("check --batch - --max-line-bytes 0"),
        "--max-line-bytes \"0\": give a whole number of bytes from 1 to 1073741824");
    row("line bytes above 1 GiB",
        QStringLiteral("check --batch - --max-line-bytes 1073741825"),
        "--max-line-bytes \"1073741825\": give a whole number of bytes from 1 to 1073741824");
    // The -1 is read as the value of --jobs, not as an option of its own, so the range check is
    // what reports it.
    row("jobs negative",
        QStringLiteral("check --batch - --jobs -1"),
        "--jobs \"-1\": give a number of worker processes from 0 (one per core) to 1024");
    row("jobs above 1024",
        QStringLiteral("check --batch - --jobs 1025"),
        "--jobs \"1025\": give a number of worker processes from 0 (one per core) to 1024");
    row("render without folder", QStringLiteral("render"), "render needs --out DIR");
    row("conform files twice",
        QStringLiteral("conform a.so --plugin b.so"),
        "conform takes the files either as arguments or with --plugin");
}

void CommandLineTest::refused()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);

    QString found;
    read(arguments, &found);
    // An accepted line leaves found empty, so a check that no longer refuses its row fails here
    // too.
    QCOMPARE(found, error);
}

void CommandLineTest::check_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("batch");
    QTest::addColumn<QString>("input");
    QTest::addColumn<qint64>("maxLineBytes");
    QTest::addColumn<int>("jobs");
    QTest::addColumn<QStringList>("sets");

    const auto line = [](const char *arguments) {
        return QString::fromUtf8(arguments).split(QLatin1Char(' '));
    };
    // The default line length is 1024 * 1024 = 1048576 bytes, and one job is the default, not one
    // per core.
    QTest::newRow("defaults") << line("check") << false << QString() << qint64(1048576) << 1
                              << QStringList();
    // A repeated --set adds to the list; a later value of the same parameter does not replace the
    // earlier one. The order must stay as typed, because check writes the values in that order.
    QTest::newRow("sets in order")
            << line("check --set DelayTime=-1 --set DelayTime=5") << false << QString()
            << qint64(1048576) << 1
            << QStringList{QStringLiteral("DelayTime=-1"), QStringLiteral("DelayTime=5")};
    // An empty file name is still a batch, which then fails to read it.
    QTest::newRow("batch of an empty name") << (line("check --batch") << QString()) << true
                                            << QString() << qint64(1048576) << 1 << QStringList();
    // Both limits are taken as they are: 1 shifted left by 30 is 1073741824, and jobs stays 0
    // here, without being turned into a number of cores.
    QTest::newRow("bounds") << line("check --batch - --max-line-bytes 1073741824 --jobs 0") << true
                            << QStringLiteral("-") << (qint64(1) << 30) << 0 << QStringList();
}

void CommandLineTest::check()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, batch);
    QFETCH(QString, input);
    QFETCH(qint64, maxLineBytes);
    QFETCH(int, jobs);
    QFETCH(QStringList, sets);

    QString error;
    const CommandOptions command = read(arguments, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const CheckOptions &options = std::get<CheckOptions>(command);
    QCOMPARE(options.batch, batch);
    QCOMPARE(options.input, input);
    QCOMPARE(options.maxLineBytes, maxLineBytes);
    QCOMPARE(options.jobs, jobs);
    QCOMPARE(options.sets, sets);
    // No row passes --lang or --timeout, so these two are the defaults.
    QCOMPARE(options.blocks.language, QStringLiteral("zh"));
    QCOMPARE(options.blocks.timeoutSeconds, 10);
    // The batch flag must also reach the request that goes to the child, not only the options.
    QCOMPARE(options.request().batch, batch);
}

void CommandLineTest::otherCommands()
{
    const auto readLine = [](const char *line, QString *error) {
        return read(QString::fromUtf8(line).split(QLatin1Char(' ')), error);
    };
    QString error;
    // describe is the default command; its Markdown needs fbdview's own catalogue.
    CommandOptions command = readLine("--format markdown --lang en", &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // Copied, since command is assigned anew for the next command line while error is used again.
    const DescribeOptions describe = std::get<DescribeOptions>(command);
    QVERIFY(describe.blocks.markdown);
    // Pages come with --out, which is not given, so Markdown alone does not set the flag.
    QVERIFY(!describe.pages);
    QCOMPARE(describe.request().language, QStringLiteral("en"));
    QVERIFY(describe.request().markdown);

    command = readLine("edit Filter --timeout 86400", &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(std::get<EditOptions>(command).parameter, QStringLiteral("Filter"));
    QCOMPARE(std::get<EditOptions>(command).blocks.timeoutSeconds, 86400);

    command = readLine("conform --plugin a.so --strict", &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // The file given with --plugin lands in the same list as files given as arguments, which is
    // why refused() has a row against using both at once.
    QCOMPARE(std::get<ConformOptions>(command).files, QStringList{QStringLiteral("a.so")});
    QVERIFY(std::get<ConformOptions>(command).strict);
}

void CommandLineTest::childRequest_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("sets");
    QTest::addColumn<QString>("parameter");
    QTest::addColumn<bool>("batch");

    QTest::newRow("describe") << QStringLiteral("describe") << QStringList() << QString() << false;
    // Values that look like options stay values.
    QTest::newRow("values with dashes") << QStringLiteral("check")
                                        << QStringList{QStringLiteral("--plugin=x"),
                                                       QStringLiteral("-"),
                                                       QStringLiteral("a=b=c")}
                                        << QString() << false;
    // Here the parameter itself looks like an option and must still come back as the parameter's
    // name.
    QTest::newRow("edit") << QStringLiteral("edit") << QStringList{QStringLiteral("DelayTime=1")}
                          << QStringLiteral("--lang") << false;
    QTest::newRow("batch") << QStringLiteral("check") << QStringList() << QString() << true;
}

void CommandLineTest::childRequest()
{
    QFETCH(QString, command);
    QFETCH(QStringList, sets);
    QFETCH(QString, parameter);
    QFETCH(bool, batch);

    // The fields get values that a lossy conversion would change: a path with a space and a dash,
    // and others that depend on the row.
    ChildRequest sent;
    sent.command = command;
    sent.plugin = QStringLiteral("/a b/lib-x.so");
    sent.expectedType = QStringLiteral("alarmdelay");
    sent.language = QStringLiteral("en");
    sent.markdown = true;
    sent.format = QStringLiteral("json");
    sent.sets = sets;
    sent.parameter = parameter;
    sent.batch = batch;
    // A batch needs a length, as the last row of foreignRequest_data() shows, so these fields
    // follow the batch flag: 77 and 5 in a batch, 0 and -1 otherwise.
    sent.maxLineBytes = batch ? 77 : 0;
    sent.answerEachLine = batch;
    sent.lines = batch ? 5 : -1;
    // Descriptor 0 is a valid number and must come back as 0, not be taken for an unset one.
    // Nothing is opened here; the numbers only travel.
    sent.progress = 0;

    ChildRequest read;
    QString error;
    QVERIFY2(ChildRequest::fromArguments(sent.toArguments(), &read, &error), qPrintable(error));
    // Compared field by field, so a new field of ChildRequest needs a value above and a line here,
    // or its loss on the way goes unnoticed.
    QCOMPARE(read.command, sent.command);
    QCOMPARE(read.plugin, sent.plugin);
    QCOMPARE(read.expectedType, sent.expectedType);
    QCOMPARE(read.language, sent.language);
    QCOMPARE(read.markdown, sent.markdown);
    QCOMPARE(read.format, sent.format);
    QCOMPARE(read.sets, sent.sets);
    QCOMPARE(read.parameter, sent.parameter);
    QCOMPARE(read.batch, sent.batch);
    QCOMPARE(read.maxLineBytes, sent.maxLineBytes);
    QCOMPARE(read.answerEachLine, sent.answerEachLine);
    QCOMPARE(read.lines, sent.lines);
    QCOMPARE(read.progress, sent.progress);
}

void CommandLineTest::foreignRequest_data()
{
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("nothing") << QStringList();
    QTest::newRow("no plug-in") << QStringList{QStringLiteral("describe")};
    QTest::newRow("two commands") << QStringList{
            QStringLiteral("describe"), QStringLiteral("check"), QStringLiteral("--plugin=x")};
    // --timeout is valid on the user's command line but not among a child's arguments, so the two
    // sets of options must stay apart.
    QTest::newRow("user's option") << QStringList{QStringLiteral("describe"),
                                                  QStringLiteral("--plugin=x"),
                                                  QStringLiteral("--timeout=5")};
    QTest::newRow("descriptor not a number") << QStringList{
            QStringLiteral("check"), QStringLiteral("--plugin=x"), QStringLiteral("--lines=x")};
    // A number that parses can still be no descriptor: -2 is refused although it is a whole
    // number.
    QTest::newRow("negative descriptor") << QStringList{
            QStringLiteral("check"), QStringLiteral("--plugin=x"), QStringLiteral("--progress=-2")};
    QTest::newRow("batch without a length") << QStringList{
            QStringLiteral("check"), QStringLiteral("--plugin=x"), QStringLiteral("--batch")};
}

void CommandLineTest::foreignRequest()
{
    QFETCH(QStringList, arguments);

    ChildRequest request;
    // A marker that shows whether a refused list wrote to the request: fromArguments() must leave
    // its output alone unless it succeeds.
    request.command = QStringLiteral("unchanged");
    QString error;
    QVERIFY(!ChildRequest::fromArguments(arguments, &request, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(request.command, QStringLiteral("unchanged"));
}

QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_commandline.moc"
