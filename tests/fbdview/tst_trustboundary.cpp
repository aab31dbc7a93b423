/*
 * Runs the fbdview program against plug-ins that exit, crash, hang, stop, print, forge messages or
 * start processes, and checks its exit code, output and error lines. Many tests build a shell
 * script and pass it to runScript(); those that watch the process through /proc start a QProcess
 * themselves. initTestCase() has to run first, since it writes the 4,000 input lines that m_lines
 * names. Files under m_scratch stay for the whole run, so tests use names of their own or replace
 * what they reuse.
 */
#include "fbdviewprocess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <QElapsedTimer>

#include <csignal>
#include <memory>
#include <vector>

#include <sched.h>

// The process that owns fbdview's output, its files and its exit status runs no plug-in
// code: whatever a plug-in does in the child that runs it, fbdview tells the truth.
class TrustBoundaryTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs initTestCase() before the other slots and feeds a slot from the one of the same
    // name with _data at its end. A renamed slot therefore needs its partner renamed too.
    void initTestCase();
    void hostilePlugins_data();
    void hostilePlugins();
    void batchInput_data();
    void batchInput();
    void batchJobs_data();
    void batchJobs();
    void deadlines_data();
    void deadlines();
    void deadlineClock_data();
    void deadlineClock();
    void jobCounts_data();
    void jobCounts();
    void heldStandardError_data();
    void heldStandardError();
    void defaultTimeout();
    void hangsBetweenLines_data();
    void hangsBetweenLines();
    void slowInput();
    void failureByJobs();
    void smallLineLimit_data();
    void smallLineLimit();
    void answersBound();
    void longValueEchoed();
    void faultExitCodes_data();
    void faultExitCodes();
    void leftBehind_data();
    void leftBehind();
    void jobsBound_data();
    void jobsBound();
    void concurrentColdRuns();
    void boundedInput();
    void forgedTexts();
    void endedFromOutside_data();
    void endedFromOutside();
    void probesSideBySide_data();
    void probesSideBySide();
    void staleCache();
    void loaderChanges_data();
    void loaderChanges();
    void cacheFiles_data();
    void cacheFiles();
    void helpAndVersion_data();
    void helpAndVersion();

private:
    // Scripts run in this folder or in one below it, so relative names such as pictures or
    // levels-200.jsonl land here and go when the test object is destroyed.
    QTemporaryDir m_scratch;
    // Path of the file that initTestCase() writes. Tests that need other input write a file of
    // their own and pass that to runScript() in its place.
    QString m_lines;
};

namespace {
QString hostilePlugin(const char *name)
{
    // The folder is a string macro joined to the literal at compile time, so name is the bare
    // library name: "slowblock" gives libslowblock.so in that folder.
    return QStringLiteral(HOSTILE_PLUGIN_DIR "/lib%1.so").arg(QLatin1String(name));
}

// The first count cores that this process may run on, as taskset -c leaves them; all of
// them for 0.
cpu_set_t firstCores(int count)
{
    // Filled with the mask of the calling thread, which is what pid 0 means, so cores that were
    // taken from the test itself are not counted.
    cpu_set_t all;
    CPU_ZERO(&all);
    ::sched_getaffinity(0, sizeof all, &all);
    if (count == 0)
        return all;
    cpu_set_t some;
    CPU_ZERO(&some);
    // Core numbers may have gaps: with cores 2, 5 and 7 allowed and a count of 2, the loop sets 2
    // and 5. If fewer than count are allowed it returns those there are, so callers compare the
    // size of the full set with the count they want.
    for (int cpu = 0, kept = 0; cpu < CPU_SETSIZE && kept < count; ++cpu) {
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &some);
            ++kept;
        }
    }
    return some;
}

// Runs script under sh in folder, with $HOSTILE (the fixture folder) and $LINES (a file of
// 4,000 lines {"Level":N}) set too.
FbdviewRun runScript(const QString &script,
                     const QString &folder,
                     const QString &lines,
                     QProcessEnvironment environment = QProcessEnvironment::systemEnvironment())
{
    // environment is a copy, so these entries reach this run and not the caller's object. Being
    // inserted last, they replace entries of the same names that the caller passed.
    environment.insert(QStringLiteral("HOSTILE"), QStringLiteral(HOSTILE_PLUGIN_DIR));
    environment.insert(QStringLiteral("LINES"), lines);
    return runShell(script, environment, folder);
}

// fbdview's error lines are none when error is empty, and else one line that contains it.
void verifyError(const FbdviewRun &run, const QString &error)
{
    // A failed check returns from this function alone: the failure is recorded, but the calling
    // test goes on. The count is checked before first() is read, so first() does not meet an empty
    // list.
    const QStringList errors = run.errorLines();
    if (error.isEmpty()) {
        QVERIFY2(errors.isEmpty(), run.err.constData());
    } else {
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().contains(error), qPrintable(errors.first()));
    }
}
} // namespace

// If a check fails here, Qt Test does not run the other tests, so none of them meets a missing
// input file.
void TrustBoundaryTest::initTestCase()
{
    QVERIFY(m_scratch.isValid());
    m_lines = m_scratch.filePath(QStringLiteral("levels.jsonl"));
    QFile file(m_lines);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Level and line number agree from 1 to 4000, so a plug-in that acts on a certain level acts
    // at a known line. The file is closed, and its buffer written out, as it goes out of scope.
    for (int i = 1; i <= 4000; ++i)
        file.write("{\"Level\":" + QByteArray::number(i) + "}\n");
}

// Pairs a shell script with its exit code, the starts of its output lines and a piece of the error
// line. In these rows exit code 2 goes with an error line, and 0 or 1 with none. The 1 comes from
// refused input or, where a script ends in grep, from grep itself when it counts no line.
void TrustBoundaryTest::hostilePlugins_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("exitCode");
    // Each line of standard output starts with one of these, in order; "*" repeats the last.
    QTest::addColumn<QStringList>("out");
    QTest::addColumn<QString>("error");

    // Ends with --batch and a space because a row goes on with the input, either "-" or a file
    // name.
    const QString batch = QStringLiteral("\"$FBDVIEW\" check --batch ");
    QTest::newRow("exit(0) in a setter, mid-batch")
            << batch
                       + QStringLiteral(
                               "- --plugin \"$HOSTILE/libexitingsetterblock.so\" <\"$LINES\"")
            << 2
            << QStringList{QStringLiteral("{\"check\":\"\",\"errors\":[],\"line\":"),
                           QStringLiteral("*")}
            << QStringLiteral("libexitingsetterblock.so: called exit(0) (in a property write at "
                              "line 3500)");
    // The same failure with several workers. The answers that got out must still be in order and
    // the same line named, but their number is not fixed.
    QTest::newRow("exit(0) in a setter, one of 4 jobs")
            << batch
                       + QStringLiteral("\"$LINES\" --jobs 4 --plugin "
                                        "\"$HOSTILE/libexitingsetterblock.so\"")
            << 2
            << QStringList{QStringLiteral("{\"check\":\"\",\"errors\":[],\"line\":"),
                           QStringLiteral("*")}
            << QStringLiteral("libexitingsetterblock.so: called exit(0) (in a property write at "
                              "line 3500)");
    // A plug-in can forge its child's messages; what it cannot forge is the count of what
    // got out.
    QTest::newRow("a forged end of the work")
            << batch
                       + QStringLiteral(
                               "- --plugin \"$HOSTILE/libforgingchannelblock.so\" <\"$LINES\"")
            << 2 << QStringList()
            << QStringLiteral("libforgingchannelblock.so: no answer to line 1 of standard input: a "
                              "worker ended before it answered every line it was handed");
    // The expected text begins after the place, so the row holds whichever unanswered line is
    // reported.
    QTest::newRow("a forged end of the work, one of 4 jobs")
            << batch
                       + QStringLiteral("\"$LINES\" --jobs 4 --plugin "
                                        "\"$HOSTILE/libforgingchannelblock.so\"")
            << 2 << QStringList()
            << QStringLiteral(": a worker ended before it answered every line it was handed");
    // A plug-in that reads the lines handed to its worker takes them from its own answers.
    QTest::newRow("reads the lines handed over")
            << QStringLiteral("seq 20000 | sed 's/.*/{\"Level\":&}/' | FBD_TEST_STEAL=1 ") + batch
                       + QStringLiteral("- --plugin \"$HOSTILE/libreadingblock.so\"")
            << 2 << QStringList{QStringLiteral("{\""), QStringLiteral("*")}
            << QStringLiteral("of standard input: a worker ended before it answered every line "
                              "it was handed");
    // The same when its pipe is empty as it reads: the lines that come next are taken.
    QTest::newRow("reads the lines handed over after a pause")
            << QStringLiteral("S='s/.*/{\"Level\":&}/'; { seq 1000 | sed \"$S\"; sleep 1; "
                              "seq 1001 20000 | sed \"$S\"; } | FBD_TEST_STEAL=1 ")
                       + batch + QStringLiteral("- --plugin \"$HOSTILE/libreadingblock.so\"")
            << 2 << QStringList{QStringLiteral("{\""), QStringLiteral("*")}
            << QStringLiteral("of standard input: a worker ended before it answered every line "
                              "it was handed");
    // Without its channel the child cannot tell that it finished. It answers on after it
    // closed them; one worker that takes its place finds the line, not one for each line
    // answered after it.
    QTest::newRow("closes the descriptors it was given")
            << QStringLiteral("rm -f loads; FBD_TEST_CLOSE=1 FBD_TEST_LOAD_LOG=\"$PWD/loads\" ")
                       + batch
                       + QStringLiteral(
                               "\"$LINES\" --jobs 2 --plugin \"$HOSTILE/libreadingblock.so\"; "
                               "status=$?; loads=$(wc -l <loads); [ \"$loads\" -le 3 ] || "
                               "echo \"fbdview: $loads loads\" >&2; exit $status")
            << 2
            << QStringList{QStringLiteral("{\"check\":\"\",\"errors\":[],\"line\":"),
                           QStringLiteral("*")}
            << QStringLiteral("libreadingblock.so: called exit(2) (in check at line ");
    // describe calls checkParams() too, so the exit ends the command although no parameter was
    // written.
    QTest::newRow("exit(0) in checkParams")
            << QStringLiteral("\"$FBDVIEW\" describe --plugin \"$HOSTILE/libexitingcheckblock.so\"")
            << 2 << QStringList()
            << QStringLiteral("libexitingcheckblock.so: called exit(0) (in checkParams)");
    // FBD_PLUGIN_PATH is relative here and resolves against the scratch folder in which the script
    // runs. The search finds one plug-in, and that one exits.
    QTest::newRow("exit(0) in checkParams, in a search")
            << QStringLiteral(
                       "mkdir -p exiting && cp \"$HOSTILE/libexitingcheckblock.so\" exiting/ "
                       "&& FBD_PLUGIN_PATH=exiting \"$FBDVIEW\" check --set Level=1")
            << 2 << QStringList()
            << QStringLiteral("libexitingcheckblock.so: called exit(0) (in checkParams)");
    // What the plug-in prints goes to standard error; the JSON stays whole.
    QTest::newRow("printing to standard output")
            << QStringLiteral("\"$FBDVIEW\" check --format json --set Level=3 "
                              "--plugin \"$HOSTILE/libprintingblock.so\"")
            << 0
            << QStringList{QStringLiteral(
                       R"({"check":"","errors":[],"parameters":{"Level":3},"valid":true})")}
            << QString();
    // The pages land in the folder fbdview was started in, wherever the block's process went.
    QTest::newRow("chdir(\"/\") in the block")
            << QStringLiteral("rm -rf pages && \"$FBDVIEW\" describe --format markdown --out pages "
                              "--plugin \"$HOSTILE/libchdirblock.so\" && test -f pages/sample.md "
                              "&& test -f pages/index.md && echo found")
            << 0
            << QStringList{QStringLiteral("pages/sample.md"),
                           QStringLiteral("pages/index.md"),
                           QStringLiteral("found")}
            << QString();
    // The error has to name the class and come before an answer is printed: out is empty, so a
    // single line on standard output fails the row.
    QTest::newRow("newInstance() gives null, batch")
            << QStringLiteral("echo '{\"Level\":1}' | ") + batch
                       + QStringLiteral("- --plugin \"$HOSTILE/libnullinstanceblock.so\"")
            << 2 << QStringList()
            << QStringLiteral("the class NullInstanceBlock made no block (newInstance() returned "
                              "null)");
    QTest::newRow("newInstance() gives null, describe")
            << QStringLiteral("\"$FBDVIEW\" describe --plugin \"$HOSTILE/libnullinstanceblock.so\"")
            << 2 << QStringList()
            << QStringLiteral("the class NullInstanceBlock made no block (newInstance() returned "
                              "null)");
    // A repeated key that is, or decodes to, the empty text is refused like any other.
    QTest::newRow("repeated empty key")
            << QStringLiteral(R"(printf '{"":1,"":2}\n{"\u0041":1,"A":2}\n{"Level":1}\n' | )")
                       + batch + QStringLiteral("- --plugin \"$PLUGIN\"")
            << 1
            << QStringList{QStringLiteral(
                                   R"({"error":"the key \"\" appears twice in one object","line":1,)"),
                           QStringLiteral(
                                   R"({"error":"the key \"A\" appears twice in one object","line":2,)"),
                           QStringLiteral(R"({"error":"unknown parameter \"Level\")")}
            << QString();
    // The page a child marks its calls in cannot be shrunk under fbdview's reading of it.
    const QString truncating = QStringLiteral(" --plugin \"$HOSTILE/libwatchtruncatingblock.so\"");
    // Shared by the two batch rows below: the start of an answer without errors, repeated for as
    // many lines as come.
    const QStringList answers{QStringLiteral("{\"check\":\"\",\"errors\":[],\"line\":"),
                              QStringLiteral("*")};
    QTest::newRow("the watch page truncated, batch")
            << batch + QStringLiteral("\"$LINES\"") + truncating << 0 << answers << QString();
    QTest::newRow("the watch page truncated, one of 3 jobs")
            << batch + QStringLiteral("\"$LINES\" --jobs 3") + truncating << 0 << answers
            << QString();
    // check --set prints text lines here rather than JSON. There is no "*", so exactly these three
    // lines must come.
    QTest::newRow("the watch page truncated, check --set")
            << QStringLiteral("\"$FBDVIEW\" check --set Level=2") + truncating << 0
            << QStringList{QStringLiteral("parameter Level = 2"),
                           QStringLiteral("check passed"),
                           QStringLiteral("valid")}
            << QString();
    // Without memfd_create() the calls of a batch still have their deadlines.
    const QString preload
            = QStringLiteral("ASAN_OPTIONS=\"$ASAN_OPTIONS:verify_asan_link_order=0\" "
                             "LD_PRELOAD=\"$HOSTILE/libsystemshim.so\" ");
    // timeout bounds the run from outside: should the deadline of 1 s fail, the run is killed
    // after 30 s and its status differs from the expected 2, so the row fails rather than blocking
    // the tests.
    const QString stalling = QStringLiteral(
            " timeout -s KILL 30 \"$FBDVIEW\" --timeout 1 check --batch \"$LINES\" "
            "--plugin \"$HOSTILE/libstallingblock.so\"");
    // The shim is given ENOSYS here and EPERM in the next row. A system without the call and one
    // that refuses it must both leave the deadline of a call in force.
    QTest::newRow("no memfd_create, a hang in a batch")
            << preload + QStringLiteral("FBD_SHIM_MEMFD=ENOSYS FBD_TEST_HANG=checkParams")
                       + stalling
            << 2 << QStringList()
            << QStringLiteral("libstallingblock.so: checkParams: did not return within 1 s "
                              "(at line 1)");
    // The option is appended behind the plug-in's path, with which stalling ends. The expected
    // text stops before the line number, which the row leaves open.
    QTest::newRow("memfd_create refused, a hang in one of 3 jobs")
            << preload + QStringLiteral("FBD_SHIM_MEMFD=EPERM FBD_TEST_HANG=write") + stalling
                       + QStringLiteral(" --jobs 3")
            << 2 << QStringList()
            << QStringLiteral("libstallingblock.so: a property write: did not return within 1 s "
                              "(at line ");
    // Ended while it writes a picture, on a file system without O_TMPFILE: what is left is
    // whole pictures, no temporary file.
    QTest::newRow("SIGTERM while render writes, no O_TMPFILE")
            << QStringLiteral("rm -rf pictures && mkdir pictures && ") + preload
                       + QStringLiteral("FBD_SHIM_NO_TMPFILE=1 FBD_SHIM_TERM_IN=\"$PWD/pictures\" "
                                        "\"$FBDVIEW\" render --out \"$PWD/pictures\" --plugin "
                                        "\"$PLUGIN\"; echo \"status $?\"; ls -A pictures | grep -c "
                                        "-v '\\.png$'")
            << 1 << QStringList{QStringLiteral("status 143"), QStringLiteral("0")} << QString();
    // The child says that it cannot run without a display, and nothing blames the plug-in.
    QTest::newRow("edit without a display")
            << QStringLiteral("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \"$FBDVIEW\" "
                              "edit --plugin \"$PLUGIN\"")
            << 2 << QStringList()
            << QStringLiteral("edit needs a display, and neither DISPLAY nor WAYLAND_DISPLAY is "
                              "set");
    // The values come back as numbers, so Letter gives 66 and not a character. Level was not set
    // and is shown with 0, and the keys are in alphabetical order.
    QTest::newRow("narrow whole numbers")
            << QStringLiteral("\"$FBDVIEW\" check --format json --set Small=-7 --set Byte=255 "
                              "--set Letter=66 --plugin \"$HOSTILE/libnarrowblock.so\"")
            << 0
            << QStringList{QStringLiteral(R"({"check":"","errors":[],"parameters":{"Byte":255,)"
                                          R"("Letter":66,"Level":0,"Small":-7},"valid":true})")}
            << QString();
}

void TrustBoundaryTest::hostilePlugins()
{
    QFETCH(QString, script);
    QFETCH(int, exitCode);
    QFETCH(QStringList, out);
    QFETCH(QString, error);

    const FbdviewRun run = runScript(script, m_scratch.path(), m_lines);
    QVERIFY(!run.crashed);
    QCOMPARE(run.exitCode, exitCode);
    const QStringList lines = run.outLines();
    // value() gives an empty text for an index that does not exist. An empty out, with index -1,
    // thus counts as not repeating, and the size check then demands no output at all.
    const bool repeats = out.value(out.size() - 1) == QLatin1String("*");
    // With the "*" gone, the last entry is the start that repeats. Without a "*" the number of
    // lines has to match, so a missing or an extra line fails the row.
    if (repeats)
        out.removeLast();
    else
        QCOMPARE(lines.size(), out.size());
    for (int i = 0; i < lines.size(); ++i) {
        const QString &expected = out.value(qMin(i, out.size() - 1));
        QVERIFY2(lines.at(i).startsWith(expected), qPrintable(lines.at(i)));
    }
    // Whatever got out before a child ended is answers to the lines before, in order.
    if (repeats) {
        // The answers count from 1 while i counts from 0. A gap, a repeat or a swapped pair shows
        // as a mismatch, and so does a line that is not JSON, because its number then reads as 0.
        for (int i = 0; i < lines.size(); ++i)
            QCOMPARE(QJsonDocument::fromJson(lines.at(i).toUtf8())[QStringLiteral("line")].toInt(),
                     i + 1);
        // The rows that feed 20,000 lines must have lost some of the answers. Rows on the 4,000
        // lines meet this bound by their size.
        QVERIFY(lines.size() < 20000);
        // One child, which ended by exit(): every answer it made got out first.
        if (QByteArray(QTest::currentDataTag()).endsWith("mid-batch"))
            QCOMPARE(lines.size(), 3499);
    }
    verifyError(run, error);
}

void TrustBoundaryTest::batchInput_data()
{
    QTest::addColumn<QString>("script");

    // However the lines come, every job count answers all of them, and nothing else; %1 is
    // the check command.
    QTest::newRow("standard input from a file") << QStringLiteral("%1 - <\"$LINES\"");
    // On Linux, opening /dev/stdin for a regular file makes a new open file with an offset of its
    // own, unlike a read from descriptor 0. The answers have to be the same either way.
    QTest::newRow("/dev/stdin from a file") << QStringLiteral("%1 /dev/stdin <\"$LINES\"");
    QTest::newRow("standard input from a pipe") << QStringLiteral("cat \"$LINES\" | %1 -");
    QTest::newRow("/dev/stdin from a pipe") << QStringLiteral("cat \"$LINES\" | %1 /dev/stdin");
    // python3 sets O_NONBLOCK on the pipe and then turns into fbdview through execv(), so a read
    // from an empty pipe fails at once in place of waiting. The sleep of 0.3 s makes it likely
    // that fbdview meets the pipe empty.
    QTest::newRow("input that does not block")
            << QStringLiteral("(sleep 0.3; cat \"$LINES\") | python3 -c 'import fcntl, os, sys; "
                              "fcntl.fcntl(0, fcntl.F_SETFL, os.O_NONBLOCK); "
                              "os.execv(sys.argv[1], sys.argv[1:])' %1 -");
}

// Takes one run on the plain file as the reference, then runs the row's script with 1, 3 and 8
// jobs and wants the same exit code and the same bytes from each.
void TrustBoundaryTest::batchInput()
{
    QFETCH(QString, script);

    // A file called "-" in the working folder is never what standard input means.
    const QString folder = m_scratch.filePath(QStringLiteral("input"));
    // The scripts run in this folder, so a run that took "-" for a file name would open the decoy
    // below and print one answer instead of 4,000.
    QVERIFY(QDir().mkpath(folder));
    QFile decoy(folder + QStringLiteral("/-"));
    QVERIFY(decoy.open(QIODevice::WriteOnly));
    decoy.write("{\"Filter\":\"decoy\"}\n");
    // Closed before the runs, so that the text is in the file and not still in QFile's buffer.
    decoy.close();

    const FbdviewRun reference = runScript(
            QStringLiteral("\"$FBDVIEW\" check --batch \"$LINES\" --plugin \"$PLUGIN\""),
            folder,
            m_lines);
    // Exit code 1 is right here: the lines set Level, which the block in $PLUGIN does not have, so
    // each is answered with an error. The count shows that the batch went on after the first of
    // them.
    QCOMPARE(reference.exitCode, 1);
    QCOMPARE(reference.outLines().size(), 4000);
    for (const char *jobs : {"1", "3", "8"}) {
        // --batch stands last because the row puts its input directly behind %1.
        const QString check
                = QStringLiteral("\"$FBDVIEW\" check --jobs %1 --plugin \"$PLUGIN\" --batch")
                          .arg(QLatin1String(jobs));
        const FbdviewRun run = runScript(script.arg(check), folder, m_lines);
        QVERIFY2(run.exitCode == reference.exitCode, run.err.constData());
        // Compares bytes rather than parsed lines, so the order of the answers and the form of the
        // JSON count too.
        QVERIFY2(run.out == reference.out, jobs);
    }
}

void TrustBoundaryTest::batchJobs_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("answers");

    // %1 is the check command; every job count gives what one job gives, and answers (-1:
    // some) lines.
    QTest::newRow("a /proc file, whose size reads 0")
            << QStringLiteral("%1 /proc/self/mountinfo") << -1;
    // The shell takes the first line from the same open file, which leaves 3999 of the 4000 for
    // fbdview.
    QTest::newRow("standard input read from before")
            << QStringLiteral("{ read -r first; %1 -; } <\"$LINES\"") << 3999;
    // %1 already names a plug-in, and the row adds a second. All 4000 lines must still be
    // answered, so what the plug-in reads while it loads must not come out of the batch.
    QTest::newRow("a plug-in that reads its standard input while it loads")
            << QStringLiteral("%1 - --plugin \"$HOSTILE/libreadingblock.so\" <\"$LINES\"") << 4000;
}

// Needs no reference file: the run with one job is checked by itself, then kept in one as the
// measure for 3 and 8 jobs. The "1" must therefore stay first in the list.
void TrustBoundaryTest::batchJobs()
{
    QFETCH(QString, script);
    QFETCH(int, answers);

    FbdviewRun one;
    for (const char *jobs : {"1", "3", "8"}) {
        const QString check
                = QStringLiteral("\"$FBDVIEW\" check --plugin \"$PLUGIN\" --jobs %1 --batch")
                          .arg(QLatin1String(jobs));
        const FbdviewRun run = runScript(script.arg(check), m_scratch.path(), m_lines);
        // A batch gives 1 if a line had errors and 0 if not. Which of the two applies is left to
        // the row's input, and the other job counts then have to match it.
        QVERIFY2(run.exitCode == 0 || run.exitCode == 1, run.err.constData());
        if (qstrcmp(jobs, "1") == 0) {
            one = run;
            QVERIFY(!run.outLines().isEmpty());
            if (answers >= 0)
                QCOMPARE(run.outLines().size(), answers);
            QVERIFY2(run.outLines().constFirst().contains(QLatin1String("\"line\":1,")),
                     run.out.left(200).constData());
            continue;
        }
        QCOMPARE(run.exitCode, one.exitCode);
        QVERIFY2(run.out == one.out, jobs);
    }
}

void TrustBoundaryTest::deadlines_data()
{
    QTest::addColumn<QString>("command");
    // Becomes the value of FBD_TEST_HANG: the call that does not return, with ":stop" behind it in
    // the rows whose names say that the process is stopped there.
    QTest::addColumn<QString>("hang");
    QTest::addColumn<QString>("error");

    // Every call into a plug-in, after loading too, has --timeout: exit 2 and one line
    // naming the call.
    const QString describe = QStringLiteral("describe");
    const QString check = QStringLiteral("check --set Level=2");
    // The redirection works because deadlines() pastes the command into a shell script; as an
    // argument of a process it would be plain text.
    const QString batch = QStringLiteral("check --batch - <\"$LINES\"");
    const QString jobs = QStringLiteral("check --batch - --jobs 3 <\"$LINES\"");
    const QString render = QStringLiteral("render --out pictures");
    QTest::newRow("describe, checkParams") << describe << "checkParams"
                                           << "checkParams: did not return within 1 s";
    QTest::newRow("describe, stopped in checkParams") << describe << "checkParams:stop"
                                                      << "checkParams: did not return within 1 s";
    QTest::newRow("describe, a read") << describe << "read"
                                      << "a property read: did not return within 1 s";
    QTest::newRow("describe, blockIcon") << describe << "blockIcon"
                                         << "blockIcon: did not return within 1 s";
    QTest::newRow("describe, destructor") << describe << "destructor"
                                          << "the destructor: did not return within 1 s";
    QTest::newRow("check, a write") << check << "write"
                                    << "a property write: did not return within 1 s";
    QTest::newRow("check, a read") << check << "read"
                                   << "a property read: did not return within 1 s";
    QTest::newRow("check, stopped in checkParams") << check << "checkParams:stop"
                                                   << "checkParams: did not return within 1 s";
    QTest::newRow("batch, checkParams") << batch << "checkParams"
                                        << "checkParams: did not return within 1 s (at line 1)";
    QTest::newRow("batch, stopped in a write")
            << batch << "write:stop"
            << "a property write: did not return within 1 s (at line 1)";
    QTest::newRow("batch, destructor") << batch << "destructor"
                                       << "the destructor: did not return within 1 s";
    // The text is cut before the number, so the row accepts whichever line the error names.
    QTest::newRow("3 jobs, checkParams") << jobs << "checkParams"
                                         << "checkParams: did not return within 1 s (at line";
    QTest::newRow("3 jobs, stopped in a write")
            << jobs << "write:stop"
            << "a property write: did not return within 1 s (at line";
    QTest::newRow("render, blockIcon") << render << "blockIcon"
                                       << "blockIcon: did not return within 1 s";
    // The call named is the one that hangs.
    QTest::newRow("render, destructor") << render << "destructor"
                                        << "the destructor: did not return within 1 s";
    QTest::newRow("describe, paramShowName") << describe << "paramShowName"
                                             << "paramShowName: did not return within 1 s";
    // QObject::connect() calls the sender's virtual connectNotify(), so plug-in code runs as soon
    // as something connects to a signal of the block. That call has to have a deadline like the
    // others.
    QTest::newRow("check, connectNotify") << check << "connectNotify"
                                          << "connectNotify: did not return within 1 s";
    QTest::newRow("batch, connectNotify") << batch << "connectNotify"
                                          << "connectNotify: did not return within 1 s (at line 1)";
}

void TrustBoundaryTest::deadlines()
{
    QFETCH(QString, command);
    QFETCH(QString, hang);
    QFETCH(QString, error);

    // Bounded from outside too, so that a hang fails the test rather than stopping it.
    const QString script
            = QStringLiteral("FBD_TEST_HANG=%1 timeout -s KILL 30 \"$FBDVIEW\" --timeout 1 "
                             "--plugin \"$HOSTILE/libstallingblock.so\" %2")
                      .arg(hang, command);
    // Measures the whole script. The bound of 20 s leaves room for a slow machine, yet lies under
    // the 30 s of timeout, so a run that had to be killed cannot meet it.
    QElapsedTimer clock;
    clock.start();
    const FbdviewRun run = runScript(script, m_scratch.path(), m_lines);
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(clock.elapsed() < 20000, qPrintable(QString::number(clock.elapsed())));
    // The prefix ties the error to the plug-in's file, so a message that named the call alone
    // would fail.
    verifyError(run, QLatin1String("libstallingblock.so: ") + error);
}

// Rows about what counts as time for a call. Three writes of 0.5 s take 1.5 s together and still
// pass with --timeout 1, because the limit starts anew with each call. In the row that stops
// fbdview, the pause of 2 s is twice the limit, and wait hands its exit code on to the script.
void TrustBoundaryTest::deadlineClock_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("error");

    // Begins and ends with a space, so that a setting of the environment can stand directly before
    // it and a command directly behind it.
    const QString stalling = QStringLiteral(" timeout -s KILL 30 \"$FBDVIEW\" --timeout 1 --plugin "
                                            "\"$HOSTILE/libstallingblock.so\" ");
    // Each call has the whole limit, however many a step makes.
    QTest::newRow("three writes of 0.5 s, --timeout 1")
            << QStringLiteral("FBD_TEST_HANG=write:500") + stalling
                       + QStringLiteral("check --set Level=1 --set Level=2 --set Level=3")
            << 0 << QString();
    // While fbdview itself is stopped, its children's time does not run out, though a child
    // that prints waits for fbdview to pass its text on.
    QTest::newRow("fbdview stopped past the deadline, then continued")
            << QStringLiteral("FBD_TEST_HANG=checkParams:noisy \"$FBDVIEW\" --timeout 1 --plugin "
                              "\"$HOSTILE/libstallingblock.so\" describe >/dev/null 2>&1 & "
                              "sleep 0.3; kill -STOP $!; sleep 2; kill -CONT $!; wait $!")
            << 0 << QString();
    // A background process that writes to a terminal with tostop set is stopped by SIGTTOU.
    QTest::newRow("stopped by the terminal in a write")
            << QStringLiteral("FBD_TEST_HANG=write:tty") + stalling
                       + QStringLiteral("check --set Level=2")
            << 2
            << QStringLiteral("libstallingblock.so: a property write: was stopped by the "
                              "terminal (SIGTTOU)");
    // A worker that a thread of the plug-in stops between lines is one that hangs.
    QTest::newRow("a worker stopped between lines")
            << QStringLiteral("(echo '{\"Level\":1}'; sleep 1; echo '{\"Level\":2}') | "
                              "timeout -s KILL 30 \"$FBDVIEW\" --timeout 1 check --batch - "
                              "--plugin \"$HOSTILE/libstoppingthreadblock.so\"")
            << 2 << QStringLiteral("libstoppingthreadblock.so: ");
    // The same stop as with check --set above, but in a batch the message has to give the line as
    // well.
    QTest::newRow("stopped by the terminal in a batch")
            << QStringLiteral("FBD_TEST_HANG=write:tty") + stalling
                       + QStringLiteral("check --batch \"$LINES\"")
            << 2
            << QStringLiteral("libstallingblock.so: a property write: was stopped by the "
                              "terminal (SIGTTOU) (at line 1)");
}

void TrustBoundaryTest::deadlineClock()
{
    QFETCH(QString, script);
    QFETCH(int, exitCode);
    QFETCH(QString, error);

    const FbdviewRun run = runScript(script, m_scratch.path(), m_lines);
    QCOMPARE(run.exitCode, exitCode);
    verifyError(run, error);
}

void TrustBoundaryTest::jobCounts_data()
{
    QTest::addColumn<QString>("script");

    // %1 is the job count. Whatever a plug-in does to its workers, fbdview prints the same
    // bytes and errors, and exits the same, with one job as with eight.
    const QString lines = QStringLiteral(
            "seq 200 | sed 's/.*/{\"Level\":&}/; 109s/.*/{\"Level\":-1}/' >levels-200.jsonl; ");
    // Reads the file that the first part of each script writes into the scratch folder. The
    // leading space lets an assignment such as FBD_TEST_HANG=write stand directly before it and so
    // reach fbdview through timeout.
    const QString batch = QStringLiteral(" timeout -s KILL 30 \"$FBDVIEW\" --timeout 1 check "
                                         "--batch levels-200.jsonl --jobs %1 --plugin ");
    QTest::newRow("a crash at line 109")
            << lines + batch + QStringLiteral("\"$HOSTILE/libcrashinglineblock.so\"");
    // One worker fails at line 37, another, later, past it at line 57.
    QTest::newRow("crashes at lines 37 and 57")
            << QStringLiteral("seq 200 | sed 's/.*/{\"Level\":&}/; 37s/.*/{\"Level\":-1}/; "
                              "57s/.*/{\"Level\":-1}/' >levels-200.jsonl; ")
                       + batch + QStringLiteral("\"$HOSTILE/libcrashinglineblock.so\"");
    QTest::newRow("a hang in every write")
            << lines + QStringLiteral("FBD_TEST_HANG=write") + batch
                       + QStringLiteral("\"$HOSTILE/libstallingblock.so\"");
    QTest::newRow("stopped by the terminal in checkParams")
            << lines + QStringLiteral("FBD_TEST_HANG=checkParams:tty") + batch
                       + QStringLiteral("\"$HOSTILE/libstallingblock.so\"");
    QTest::newRow("the watch page truncated")
            << lines + batch + QStringLiteral("\"$HOSTILE/libwatchtruncatingblock.so\"");
}

void TrustBoundaryTest::jobCounts()
{
    QFETCH(QString, script);

    // The script is text with %1 for the job count, so both runs differ in that number alone. Each
    // script writes its input again, and the second run thus starts from the same file.
    const FbdviewRun one = runScript(script.arg(1), m_scratch.path(), m_lines);
    const FbdviewRun eight = runScript(script.arg(8), m_scratch.path(), m_lines);
    // 137 is 128 + 9, the status left when timeout has ended a run with SIGKILL. Without this
    // check, two runs that both hung would compare as equal.
    QVERIFY(one.exitCode != 137);
    QCOMPARE(eight.exitCode, one.exitCode);
    QCOMPARE(eight.errorLines(), one.errorLines());
    QCOMPARE(eight.out, one.out);
}

void TrustBoundaryTest::heldStandardError_data()
{
    QTest::addColumn<QString>("script");
    // Texts that the whole output, both streams, holds in this order.
    QTest::addColumn<QStringList>("shown");

    // A daemon that a plug-in starts keeps the standard error it was given, which is
    // fbdview's own and closed once the work ends: the caller's streams are not held.
    QTest::newRow("check --set, captured with its standard error")
            << QStringLiteral("out=$(\"$FBDVIEW\" check --set Level=1 --plugin \"$DAEMONISING\" "
                              "2>&1); echo \"$out\"")
            << QStringList{QStringLiteral("\nvalid\n")};
    // tee ends when the last holder of the pipe's write end has closed it. A daemon that had kept
    // fbdview's streams would hold the pipeline open for as long as it lives.
    QTest::newRow("describe, through tee") << QStringLiteral(
            "\"$FBDVIEW\" describe --plugin \"$DAEMONISING\" 2>&1 | tee /dev/null")
                                           << QStringList{QStringLiteral("type: sample\n")};
    QTest::newRow("a batch of 2 jobs, captured with its standard error")
            << QStringLiteral("out=$(\"$FBDVIEW\" check --batch \"$LINES\" --jobs 2 --plugin "
                              "\"$DAEMONISING\" 2>&1); echo \"$out\" | tail -n 1")
            << QStringList{QStringLiteral("\"line\":4000,\"valid\":true}\n")};
    // What a plug-in prints still arrives, in the order printed. It goes to standard error,
    // the answer to standard output: fbdview's lines may come between the plug-in's.
    QTest::newRow("what a plug-in prints")
            << QStringLiteral("\"$FBDVIEW\" check --set Level=1 --plugin "
                              "\"$HOSTILE/libprintingblock.so\" 2>&1 | tee /dev/null")
            << QStringList{QStringLiteral("{\"valid\":true}\n"),
                           QStringLiteral("{\"valid\":true}\n"),
                           QStringLiteral("checking\n")};
}

void TrustBoundaryTest::heldStandardError()
{
    QFETCH(QString, script);
    QFETCH(QStringList, shown);

    const QString log = m_scratch.filePath(QStringLiteral("daemons"));
    // The loop below sends SIGKILL to whatever ids the log holds. Ids left from an earlier row
    // could by then belong to other processes.
    QFile::remove(log);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("FBD_TEST_FORK_LOG"), log);
    // Twice the 10 s that are allowed below, so a run that waited for the daemon to end would be
    // noticed.
    environment.insert(QStringLiteral("FBD_TEST_DAEMON_SECONDS"), QStringLiteral("20"));
    environment.insert(QStringLiteral("DAEMONISING"), hostilePlugin("daemonisingblock"));
    QElapsedTimer clock;
    clock.start();
    const FbdviewRun run = runScript(script, m_scratch.path(), m_lines, environment);
    // Read before the log is opened, so that ending the daemons does not count as time of the run.
    const qint64 elapsed = clock.elapsed();
    // The daemons go before anything is checked, so that a failure leaves none behind.
    QFile file(log);
    // A missing log is accepted, because a row need not start a daemon.
    if (file.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> pids = file.readAll().split('\n');
        for (const QByteArray &pid : pids) {
            // toInt() gives 0 for the empty piece after the last line break, and kill() with 0
            // would signal the test's own process group. A negative number would reach a whole
            // group as well.
            if (pid.toInt() > 0)
                ::kill(pid.toInt(), SIGKILL);
        }
    }
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(elapsed < 10000, qPrintable(QString::number(elapsed)));
    int from = 0;
    for (const QString &text : qAsConst(shown)) {
        // Searches on from the end of the match before, so the texts must come in this order, and
        // two equal entries need two occurrences.
        const int at = run.out.indexOf(text.toUtf8(), from);
        QVERIFY2(at >= 0, run.out.constData());
        // Counted in bytes of UTF-8, since run.out holds bytes; a count of characters would be too
        // small for text beyond ASCII.
        from = at + text.toUtf8().size();
    }
}

// Waits out the whole default limit, so this test takes at least 10 s. The kill after 60 s bounds
// it should the default not apply.
void TrustBoundaryTest::defaultTimeout()
{
    // Without --timeout a call has 10 s.
    const FbdviewRun run = runScript(
            QStringLiteral("FBD_TEST_HANG=checkParams timeout -s KILL 60 \"$FBDVIEW\" describe "
                           "--plugin \"$HOSTILE/libstallingblock.so\""),
            m_scratch.path(),
            m_lines);
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains("checkParams: did not return within 10 s"), run.err.constData());
}

void TrustBoundaryTest::hangsBetweenLines_data()
{
    QTest::addColumn<QString>("environment");
    QTest::addColumn<QString>("jobs");
    // What happens to the workers once they answered the first line, before the others come.
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<QString>("error");

    // The children files under task list what each thread of fbdview has started. SIGSTOP cannot
    // be caught or ignored, so the workers stand still whatever the plug-in has set up.
    const QString stop = QStringLiteral(
            "for worker in $(cat /proc/$pid/task/*/children); do kill -STOP $worker; done");
    // No call of the plug-in is under way between two lines, so the error says "stopped by a
    // signal" where other rows name a call.
    QTest::newRow("stopped from outside")
            << QString() << "1" << stop << "stopped by a signal: did not return within 1 s";
    QTest::newRow("stopped from outside, 2 jobs")
            << QString() << "2" << stop << "stopped by a signal: did not return within 1 s";
    QTest::newRow("a signal handler that never returns")
            << "FBD_TEST_HANG=idle"
            << "1"
            << "true"
            << "between lines: did not return within 1 s (at line 2)";
    QTest::newRow("a signal handler that never returns, 2 jobs")
            << "FBD_TEST_HANG=idle"
            << "2"
            << "true"
            << "between lines: did not return within 1 s";
}

void TrustBoundaryTest::hangsBetweenLines()
{
    QFETCH(QString, environment);
    QFETCH(QString, jobs);
    QFETCH(QString, meanwhile);
    QFETCH(QString, error);

    // A worker that holds lines and does not move on for --timeout hangs, wherever it is;
    // the input stays open, and a guard ends a hang of fbdview.
    const QString folder = m_scratch.filePath(QStringLiteral("between"));
    QVERIFY(QDir().mkpath(folder));
    const QString script
            = QStringLiteral(
                      "rm -f lines; mkfifo lines; %1 \"$FBDVIEW\" --timeout 1 check --batch lines "
                      "--jobs %2 --plugin \"$HOSTILE/libstallingblock.so\" & pid=$!; "
                      "(sleep 20; kill -KILL $pid) >/dev/null 2>&1 & guard=$!; "
                      "exec 3>lines; echo '{\"Level\":1}' >&3; sleep 2; %3; "
                      "seq 2 40 | sed 's/.*/{\"Level\":&}/' >&3; "
                      "wait $pid; code=$?; kill $guard; exit $code")
                      .arg(environment, jobs, meanwhile);
    const FbdviewRun run = runScript(script, folder, m_lines);
    // 2 stands for the failure of the plug-in; after a kill by the guard the code would be 137.
    QVERIFY2(run.exitCode == 2, run.err.constData());
    // An answer must exist, which shows that the hang came after a line had been worked on and not
    // at the start.
    QVERIFY2(!run.outLines().isEmpty(), run.err.constData());
    QVERIFY2(run.outLines().constFirst().contains(QLatin1String("\"line\":1,")),
             run.out.constData());
    verifyError(run, QLatin1String("libstallingblock.so: ") + error);
}

void TrustBoundaryTest::slowInput()
{
    // Waiting for the input has no deadline, however long it takes.
    const FbdviewRun run = runScript(
            QStringLiteral("{ echo '{\"Level\":1}'; sleep 2.5; echo '{\"Level\":2}'; } | "
                           "\"$FBDVIEW\" --timeout 1 check --batch - --plugin \"$PLUGIN\""),
            m_scratch.path(),
            m_lines);
    // 1 and not 2: both lines are answered with an error about Level, which this block lacks, and
    // the pause of 2.5 s ends nothing although it is longer than --timeout 1.
    QVERIFY2(run.exitCode == 1, run.err.constData());
    QCOMPARE(run.outLines().size(), 2);
}

void TrustBoundaryTest::failureByJobs()
{
    // A crash at line 3001 of 5001: every job count prints the answers to the 3000 lines
    // before, and names that line, though the answers a crashed worker had made were lost.
    const QString lines = m_scratch.filePath(QStringLiteral("levels-5001.jsonl"));
    QFile file(lines);
    QVERIFY(file.open(QIODevice::WriteOnly));
    for (int i = 1; i <= 5001; ++i)
        file.write("{\"Level\":" + QByteArray::number(i) + "}\n");
    // Closed here so that the last lines are in the file before the first run opens it.
    file.close();
    FbdviewRun one;
    for (const char *jobs : {"1", "2", "4", "8"}) {
        const FbdviewRun run
                = runScript(QStringLiteral("\"$FBDVIEW\" check --batch \"$LINES\" --jobs %1 "
                                           "--plugin \"$HOSTILE/libcrashingsetterblock.so\"")
                                    .arg(QLatin1String(jobs)),
                            m_scratch.path(),
                            lines);
        QCOMPARE(run.exitCode, 2);
        if (qstrcmp(jobs, "1") == 0) {
            one = run;
            // The output ends with the last line before the crash. With several workers, answers
            // to lines after 3001 may exist by then and must be held back.
            QCOMPARE(run.outLines().size(), 3000);
            QVERIFY2(run.err.contains("crashed (segmentation fault) (in a property write at line "
                                      "3001)"),
                     run.err.constData());
            continue;
        }
        QVERIFY2(run.out == one.out, jobs);
        // The whole error text has to be the same, though with 8 jobs other workers may have been
        // at later lines when the crash came.
        QCOMPARE(run.err, one.err);
    }
}

void TrustBoundaryTest::smallLineLimit_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("jobs");

    // The tags fbdview adds to the lines it hands over count against no limit of the user's.
    QTest::newRow("40 lines, 2 jobs") << QByteArray("{}\n").repeated(40) << "2";
    QTest::newRow("line 10 after a blank line")
            << QByteArray("{}\n").repeated(9) + "\n" + QByteArray("{}\n").repeated(30) << "1";
}

void TrustBoundaryTest::smallLineLimit()
{
    QFETCH(QByteArray, input);
    QFETCH(QString, jobs);

    const QString lines = m_scratch.filePath(QStringLiteral("small.jsonl"));
    QFile file(lines);
    // Both rows use the same file name; opening with WriteOnly empties the file, so nothing of the
    // row before is left in it.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(input);
    file.close();
    // The limit of 1 byte is below the 2 bytes of {}, so these lines must be refused, and the
    // message must give the user's limit and not one enlarged by the tags.
    const FbdviewRun run = runScript(
            QStringLiteral("\"$FBDVIEW\" check --batch \"$LINES\" --max-line-bytes 1 --jobs %1 "
                           "--plugin \"$PLUGIN\"")
                    .arg(jobs),
            m_scratch.path(),
            lines);
    QVERIFY2(run.exitCode == 1, run.err.constData());
    const QStringList answers = run.outLines();
    // The blank line gets no answer: the second row has 9 + 30 = 39 lines with {} and one empty
    // line, and expects 39 answers.
    QCOMPARE(answers.size(), input.count("{}"));
    for (const QString &answer : answers)
        QVERIFY2(answer.contains(QLatin1String("longer than 1 bytes")), qPrintable(answer));
}

void TrustBoundaryTest::answersBound()
{
    // Answers of 2 KB that wait behind a line that takes 3 s: fbdview stops reading the
    // workers that are ahead, and stays small.
    const QString lines = m_scratch.filePath(QStringLiteral("chatty.jsonl"));
    QFile file(lines);
    QVERIFY(file.open(QIODevice::WriteOnly));
    for (int i = 1; i <= 100000; ++i)
        file.write(i == 1 ? "{\"Level\":1}\n" : "{\"Level\":2}\n");
    file.close();
    // Started directly rather than through runScript(), because its process id is needed to read
    // /proc while it runs.
    QProcess process;
    // 100,000 answers of 2 KB are about 200 MB, which would otherwise gather in the buffer of this
    // QProcess.
    process.setStandardOutputFile(QProcess::nullDevice());
    // Under AddressSanitizer, freed memory waits in a quarantine of 256 MiB before it is
    // reused: that is the sanitizer's, not fbdview's, so it is turned off here.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString sanitizer = environment.value(QStringLiteral("ASAN_OPTIONS"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       sanitizer + QStringLiteral(":quarantine_size_mb=0"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(FBDVIEW_PATH),
                  {QStringLiteral("check"),
                   QStringLiteral("--batch"),
                   lines,
                   QStringLiteral("--jobs"),
                   QStringLiteral("8"),
                   QStringLiteral("--plugin"),
                   hostilePlugin("chattyblock")});
    QVERIFY(process.waitForStarted());
    // The high-water mark, as last read before fbdview ended.
    qint64 peakKiB = 0;
    // waitForFinished(50) returns false while fbdview runs, so the status is read about every 50
    // ms. It has to be read during the run, because the entry in /proc goes with the process.
    while (!process.waitForFinished(50)) {
        QFile status(QStringLiteral("/proc/%1/status").arg(process.processId()));
        // fbdview may end between the wait and the opening of the file; the next round then finds
        // it finished and leaves the loop.
        if (!status.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> fields = status.readAll().split('\n');
        for (const QByteArray &line : fields) {
            // For a line such as "VmHWM:  51200 kB", mid(6) cuts off the label and the first word
            // is the number, 51200. The mark does not fall, so the last reading is the highest. A
            // process that has ended but is not yet collected has no such line, and the earlier
            // reading stays.
            if (line.startsWith("VmHWM:"))
                peakKiB = line.mid(6).trimmed().split(' ').value(0).toLongLong();
        }
    }
    QCOMPARE(process.exitCode(), 1);
    // 0 means that no reading succeeded; it would pass the upper bound below unnoticed.
    QVERIFY(peakKiB > 0);
    // 100 MiB is about half of what the answers amount to together, so a run that kept all of them
    // would exceed it.
    QVERIFY2(peakKiB < 100 * 1024, qPrintable(QString::number(peakKiB)));
}

void TrustBoundaryTest::longValueEchoed()
{
    // A message that names a value shows its start: a long one is not copied into the answer.
    const QString lines = m_scratch.filePath(QStringLiteral("long-value.jsonl"));
    QFile file(lines);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // One line has a long value and the next a long key. Both stay under the 2000000 bytes allowed
    // below, so it is not their length as lines that is refused.
    file.write("{\"DelayTime\":\"" + QByteArray(1000000, 'x') + "\"}\n");
    file.write("{\"" + QByteArray(1000000, 'k') + "\":1}\n");
    file.close();
    const FbdviewRun run = runScript(
            QStringLiteral("\"$FBDVIEW\" check --batch \"$LINES\" --max-line-bytes 2000000 "
                           "--plugin \"$PLUGIN\""),
            m_scratch.path(),
            lines);
    QCOMPARE(run.exitCode, 1);
    const QStringList answers = run.outLines();
    QCOMPARE(answers.size(), 2);
    for (const QString &answer : answers) {
        // An answer that repeated the text would have more than a million characters. The number
        // in the message is the full length of the text, not that of the part shown.
        QVERIFY2(answer.size() < 1000, qPrintable(answer.left(200)));
        QVERIFY2(answer.contains(QStringLiteral("\u2026 (1000000 characters)")),
                 qPrintable(answer));
    }
}

void TrustBoundaryTest::faultExitCodes_data()
{
    QTest::addColumn<QString>("faulty");
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("search");
    QTest::addColumn<int>("exitCode");

    // A plug-in that crashes or hangs as it loads, given with --plugin or found in a search
    // beside a usable block: each command's exit status, as --help and the manual page say.
    const struct
    {
        // Pasted into a shell script, so it may hold quotes and variables such as $LINES.
        const char *command;
        // Exit status when --plugin names the faulty file, so that there is no other block to work
        // on.
        int alone;
        // -1: the command works on one block, which --plugin names.
        int inSearch;
    } commands[] = {
            {"list", 2, 1},
            {"describe --type alarmdelay", 2, 0},
            {"check --set Level=2", 2, -1},
            {"check --batch \"$LINES\"", 2, -1},
            {"edit", 2, -1},
            {"render --out pictures", 2, -1},
            {"conform", 1, 1},
    };
    const QPair<const char *, QString> faults[] = {
            {"crashing", QStringLiteral(BROKEN_PLUGIN_DIR "/libcrashingloadblock.so")},
            {"hanging", hostilePlugin("stallingloadblock")},
    };
    // Seven commands with two faults make 14 rows, and the three commands with a status for a
    // search add 6. The tag is built from both names, as in "list, crashing in a search", which
    // keeps the rows apart.
    for (const auto &command : commands) {
        for (const auto &fault : faults) {
            QTest::addRow("%s, %s", command.command, fault.first)
                    << fault.second << QString::fromUtf8(command.command) << false << command.alone;
            if (command.inSearch >= 0)
                QTest::addRow("%s, %s in a search", command.command, fault.first)
                        << fault.second << QString::fromUtf8(command.command) << true
                        << command.inSearch;
        }
    }
}

void TrustBoundaryTest::faultExitCodes()
{
    QFETCH(QString, faulty);
    QFETCH(QString, command);
    QFETCH(bool, search);
    QFETCH(int, exitCode);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("STALL_AT_LOAD"), QStringLiteral("1"));
    // The path travels in the environment, so the script can quote it as "$FAULTY" whatever
    // characters it holds.
    environment.insert(QStringLiteral("FAULTY"), faulty);
    // A folder for this row alone, removed at its end. A search thus sees exactly two files, the
    // faulty plug-in and a usable one.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    if (search) {
        QVERIFY(QFile::copy(faulty, folder.filePath(QFileInfo(faulty).fileName())));
        QVERIFY(QFile::copy(QStringLiteral(ALARMDELAY_PLUGIN_PATH),
                            folder.filePath(QStringLiteral("libalarmdelay.so"))));
        environment.insert(QStringLiteral("FBD_PLUGIN_PATH"), folder.path());
    }
    // Bounded from outside too, so that a hang fails the test rather than stopping it.
    const QString script
            = QStringLiteral("timeout -s KILL 60 \"$FBDVIEW\" --timeout 1 %1%2")
                      .arg(command, search ? QString() : QStringLiteral(" --plugin \"$FAULTY\""));
    const FbdviewRun run = runScript(script, m_scratch.path(), m_lines, environment);
    // A run that timeout had to kill gives 137, which is none of the expected codes, so a hang of
    // fbdview fails here too.
    QCOMPARE(run.exitCode, exitCode);
}

void TrustBoundaryTest::leftBehind_data()
{
    QTest::addColumn<QString>("script");

    // What a plug-in starts goes with its child, however the child's work ends.
    QTest::newRow("describe") << QStringLiteral("\"$FBDVIEW\" describe --plugin \"$FORKING\"");
    QTest::newRow("a batch of 3 jobs") << QStringLiteral(
            "\"$FBDVIEW\" check --batch \"$LINES\" --jobs 3 --plugin \"$FORKING\"");
    QTest::newRow("a child that times out")
            << QStringLiteral("FBD_TEST_HANG=checkParams \"$FBDVIEW\" --timeout 1 describe "
                              "--plugin \"$HOSTILE/libstallingblock.so\"; "
                              "\"$FBDVIEW\" describe --plugin \"$FORKING\"");
    // A line every 0.05 s keeps the input open, so the batch is still under way when the signal
    // comes after 2 s. wait keeps the script going until fbdview has ended; the log is read after
    // that.
    QTest::newRow("SIGTERM to fbdview mid-batch")
            << QStringLiteral("(while echo '{\"Level\":1}'; do sleep 0.05; done) | \"$FBDVIEW\" "
                              "check --batch - --jobs 2 --plugin \"$FORKING\" >/dev/null & "
                              "sleep 2; kill -TERM $!; wait $!");
    // A shell without job control starts background commands with SIGINT ignored, and programs
    // inherit that. env --default-signal=INT restores the default, without which kill -INT might
    // have no effect.
    QTest::newRow("SIGINT to fbdview mid-batch") << QStringLiteral(
            "(while echo '{\"Level\":1}'; do sleep 0.05; done) | env "
            "--default-signal=INT \"$FBDVIEW\" check --batch - --plugin \"$FORKING\" "
            ">/dev/null & sleep 2; kill -INT $!; wait $!");
}

void TrustBoundaryTest::leftBehind()
{
    QFETCH(QString, script);

    // The tag contains spaces, so its hash serves as the file name. Each row gets a log of its
    // own, and ids from other rows do not mix in.
    const QString log = m_scratch.filePath(
            QStringLiteral("forks-")
            + QString::number(qHash(QString::fromLatin1(QTest::currentDataTag()))));
    QFile::remove(log);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("FBD_TEST_FORK_LOG"), log);
    environment.insert(QStringLiteral("FORKING"), hostilePlugin("forkingblock"));
    // The result is not looked at: the rows end fbdview in different ways, and what counts is
    // which of the logged processes are still there.
    runScript(script, m_scratch.path(), m_lines, environment);

    QFile file(log);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> pids = file.readAll().split('\n');
    // split() gives one empty piece even for an empty file, so more than one piece is needed to
    // show that the plug-in logged something. Without this check, a fixture that started nothing
    // would pass.
    QVERIFY(pids.size() > 1);
    // 100 rounds with pauses of 50 ms give the processes about 5 s to go. In the last round, with
    // i at 99, one that is still there fails the test and is named.
    for (int i = 0; i < 100; ++i) {
        QStringList alive;
        for (const QByteArray &pid : pids) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(pid)));
            // A process is gone when its entry in /proc is, or when its state is Z: it has ended
            // and waits to be collected. The state follows the bracket that closes the process
            // name, hence ") Z ".
            if (!pid.isEmpty() && stat.open(QIODevice::ReadOnly)
                && !stat.readAll().contains(") Z "))
                alive.append(QString::fromLatin1(pid));
        }
        if (alive.isEmpty())
            break;
        QVERIFY2(i < 99,
                 qPrintable(QStringLiteral("still running: ") + alive.join(QLatin1Char(' '))));
        QThread::msleep(50);
    }
}

namespace {
// The children of a process, as /proc tells them.
QStringList childrenOf(qint64 pid)
{
    // The main thread has the id of the process, hence %1 twice. Children started by another
    // thread of the process would not be listed here.
    QFile file(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    // The entry is missing once the process has ended; the caller then counts no children.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The ids are separated by blanks, and one may follow the last; SkipEmptyParts drops the empty
    // piece that it makes.
    return QString::fromLatin1(file.readAll()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}
} // namespace

void TrustBoundaryTest::jobsBound_data()
{
    QTest::addColumn<int>("cores");

    // 0 makes firstCores() return the full set, so this row sets the affinity to what it already
    // is, and the check for too few cores cannot skip it.
    QTest::newRow("all cores") << 0;
    QTest::newRow("two cores") << 2;
}

void TrustBoundaryTest::jobsBound()
{
    QFETCH(int, cores);

    // --jobs 1024 starts no more workers than there are cores that fbdview may run on.
    const cpu_set_t all = firstCores(0);
    // Both sets are read before the affinity changes. The full one is needed afterwards to put
    // this thread back.
    const cpu_set_t some = firstCores(cores);
    if (CPU_COUNT(&all) < cores)
        QSKIP("too few cores");
    QProcess process;
    // The affinity of this thread is what the process it starts inherits.
    QCOMPARE(::sched_setaffinity(0, sizeof some, &some), 0);
    process.start(QStringLiteral(FBDVIEW_PATH),
                  {QStringLiteral("check"),
                   QStringLiteral("--batch"),
                   QStringLiteral("-"),
                   QStringLiteral("--jobs"),
                   QStringLiteral("1024"),
                   QStringLiteral("--plugin"),
                   hostilePlugin("slowblock")});
    // Kept in a variable and checked after the affinity is restored: a failing QVERIFY returns at
    // once and would leave this thread, and the tests after it, on the reduced set of cores.
    const bool started = process.waitForStarted();
    QCOMPARE(::sched_setaffinity(0, sizeof all, &all), 0);
    QVERIFY(started);
    QByteArray lines;
    for (int i = 0; i < 2000; ++i)
        lines += "{\"Level\":1}\n";
    process.write(lines);
    process.closeWriteChannel();
    // 30 samples, 50 ms apart, cover at least 1.5 s. The highest count is kept, as the number of
    // workers may change between samples.
    int most = 0;
    for (int i = 0; i < 30; ++i) {
        QThread::msleep(50);
        most = qMax(most, int(childrenOf(process.processId()).size()));
    }
    // The batch need not finish; it has served its purpose once the children are counted.
    process.kill();
    process.waitForFinished();
    QVERIFY2(most <= CPU_COUNT(&some), qPrintable(QString::number(most)));
    // A run whose children were not seen at all would meet the upper bound too, so at least one is
    // required.
    QVERIFY(most >= 1);
}

void TrustBoundaryTest::concurrentColdRuns()
{
    // 16 runs at once, each with nothing cached, share one cache file: each finds the block,
    // and the file stays whole.
    const QString cache = m_scratch.filePath(QStringLiteral("concurrent.json"));
    QFile::remove(cache);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("FBD_PROBE_CACHE"), cache);
    environment.insert(QStringLiteral("FBD_PLUGIN_PATH"),
                       QFileInfo(QStringLiteral(ALARMDELAY_PLUGIN_PATH)).absolutePath());
    // QProcess can be neither copied nor moved, so the vector holds pointers. All 16 are started
    // before the first is waited for, which lets them overlap while the cache file does not exist
    // yet.
    std::vector<std::unique_ptr<QProcess>> runs;
    for (int i = 0; i < 16; ++i) {
        runs.push_back(std::make_unique<QProcess>());
        runs.back()->setProcessEnvironment(environment);
        runs.back()->start(
                QStringLiteral(FBDVIEW_PATH),
                {QStringLiteral("describe"), QStringLiteral("--format"), QStringLiteral("json")});
    }
    for (const auto &run : runs) {
        QVERIFY(run->waitForFinished(60000));
        QCOMPARE(run->exitStatus(), QProcess::NormalExit);
        QCOMPARE(run->exitCode(), 0);
        QCOMPARE(QJsonDocument::fromJson(run->readAllStandardOutput())[QStringLiteral("type")]
                         .toString(),
                 QStringLiteral("alarmdelay"));
    }
    QFile file(cache);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // A file left half written, or with the text of two runs mixed, would not parse as one JSON
    // object.
    QVERIFY(QJsonDocument::fromJson(file.readAll()).isObject());
}

void TrustBoundaryTest::boundedInput()
{
    // An endless input is read as it comes, kept nowhere on disk, with memory bounded.
    const QString temporary = m_scratch.filePath(QStringLiteral("tmp-zero"));
    QVERIFY(QDir().mkpath(temporary));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), temporary);
    QProcess process;
    process.setProcessEnvironment(environment);
    // /dev/zero has no end and no line break, so to a batch it is a single line that goes on for
    // ever. Memory stays bounded only if that line is not gathered whole.
    process.start(QStringLiteral(FBDVIEW_PATH),
                  {QStringLiteral("check"),
                   QStringLiteral("--batch"),
                   QStringLiteral("/dev/zero"),
                   QStringLiteral("--jobs"),
                   QStringLiteral("4"),
                   QStringLiteral("--plugin"),
                   QStringLiteral(ALARMDELAY_PLUGIN_PATH)});
    QVERIFY(process.waitForStarted());
    // Gives fbdview time to read a good deal of the input, so that memory growing with it would
    // show in the mark below.
    QThread::sleep(3);
    QFile status(QStringLiteral("/proc/%1/status").arg(process.processId()));
    QVERIFY(status.open(QIODevice::ReadOnly));
    // The text is taken while the process lives and judged after kill(), because its folder in
    // /proc goes with it.
    const QByteArray text = status.readAll();
    const QDir descriptors(QStringLiteral("/proc/%1/fd").arg(process.processId()));
    QStringList files;
    const auto entries = descriptors.entryInfoList(QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        const QString target = entry.symLinkTarget();
        // Pipes and sockets have targets such as "pipe:[123]" without a leading slash, and devices
        // and /proc are passed over. What remains are files on disk, of which there should be
        // none.
        if (!target.startsWith(QLatin1String("/dev/"))
            && !target.startsWith(QLatin1String("/proc/")) && target.startsWith(QLatin1Char('/')))
            files.append(target);
    }
    // Checked before kill(), since fbdview must still be reading: had it given up on the input or
    // failed, the low memory figure would prove nothing.
    QVERIFY2(process.state() == QProcess::Running, process.readAllStandardError().constData());
    process.kill();
    process.waitForFinished();
    QCOMPARE(files, QStringList());
    const int at = text.indexOf("VmHWM:");
    QVERIFY(at >= 0);
    // Cuts out what lies between the 6 characters of the label and the next line break. The first
    // word of it is the number in KiB.
    const qint64 peakKiB = text.mid(at + 6, text.indexOf('\n', at) - at - 6)
                                   .trimmed()
                                   .split(' ')
                                   .value(0)
                                   .toLongLong();
    QVERIFY2(peakKiB > 0 && peakKiB < 64 * 1024, qPrintable(QString::number(peakKiB)));
}

void TrustBoundaryTest::forgedTexts()
{
    // A display name with a line break, Markdown in it, and the type key "index".
    const QString folder = m_scratch.filePath(QStringLiteral("forged"));
    QVERIFY(QDir().mkpath(folder));
    // QFile::copy() does not overwrite, so a file that is already there would make the copy below
    // fail.
    QFile::remove(folder + QStringLiteral("/libforgingblock.so"));
    QVERIFY(QFile::copy(hostilePlugin("forgingblock"),
                        folder + QStringLiteral("/libforgingblock.so")));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("FBD_PLUGIN_PATH"), folder);

    FbdviewRun run = runFbdview({QStringLiteral("list")}, QByteArray(), environment);
    QCOMPARE(run.exitCode, 0);
    // The tabs and the line break inside the display name are printed as a backslash and a letter.
    // The block thus keeps to one line with four fields, path, class, type key and display name,
    // separated by real tabs.
    QCOMPARE(run.outLines(),
             QStringList{folder
                         + QStringLiteral("/libforgingblock.so\tForgingBlock\tindex\t"
                                          "[Forged](https://example.invalid/)\\n/forged.so\\tX\\t"
                                          "forged\\tRow")});

    const QString pages = m_scratch.filePath(QStringLiteral("forged-pages"));
    run = runFbdview({QStringLiteral("describe"),
                      QStringLiteral("--format"),
                      QStringLiteral("markdown"),
                      QStringLiteral("--out"),
                      pages},
                     QByteArray(),
                     environment);
    QCOMPARE(run.exitCode, 0);
    // The page of this block would be index.md by its type key, but that is the name of the list
    // of pages, so the block's page becomes index-2.md.
    QCOMPARE(run.outLines(),
             (QStringList{pages + QStringLiteral("/index-2.md"),
                          pages + QStringLiteral("/index.md")}));
    QFile index(pages + QStringLiteral("/index.md"));
    QVERIFY(index.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(index.readAll());
    // The brackets of the name are escaped, so they do not end the text of the link around it, and
    // the line break has become a space, which keeps the table row whole.
    QVERIFY2(text.contains(QStringLiteral("| [\\[Forged\\](https://example.invalid/) /forged.so")),
             qPrintable(text));
    // The link leads to the renamed page while the column with the key still shows index.
    QVERIFY2(text.contains(QStringLiteral("](index-2.md) | `index` |")), qPrintable(text));
}

void TrustBoundaryTest::endedFromOutside_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    // SIGKILL cannot be caught, so no code of fbdview runs after it. That its workers end and its
    // temporary folder stays empty must hold without any tidying up at the end.
    QTest::newRow("SIGKILL") << int(SIGKILL);
}

void TrustBoundaryTest::endedFromOutside()
{
    QFETCH(int, signal);

    // A batch on a slow block from a pipe, so that the input is copied and the workers run.
    const QString temporary = m_scratch.filePath(QStringLiteral("tmp-") + QString::number(signal));
    QVERIFY(QDir().mkpath(temporary));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Sends temporary files to a folder made for this signal, which is listed at the end of the
    // test.
    environment.insert(QStringLiteral("TMPDIR"), temporary);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(FBDVIEW_PATH),
                  {QStringLiteral("check"),
                   QStringLiteral("--batch"),
                   QStringLiteral("-"),
                   QStringLiteral("--jobs"),
                   QStringLiteral("2"),
                   QStringLiteral("--plugin"),
                   hostilePlugin("slowblock")});
    QVERIFY(process.waitForStarted());
    QByteArray lines;
    for (int i = 0; i < 200; ++i)
        lines += "{\"Level\":1}\n";
    process.write(lines);
    QVERIFY(process.waitForBytesWritten(10000));
    process.closeWriteChannel();

    // Both workers are under way once they have answered something.
    const QString childrenFile
            = QStringLiteral("/proc/%1/task/%1/children").arg(process.processId());
    QStringList children;
    // Looks every 50 ms, for about 5 s at most, until two children are listed.
    for (int i = 0; i < 100 && children.size() < 2; ++i) {
        QThread::msleep(50);
        QFile file(childrenFile);
        if (file.open(QIODevice::ReadOnly))
            children = QString::fromLatin1(file.readAll())
                               .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }
    // Their ids are needed after the signal, when fbdview's own entry in /proc, and the list with
    // it, is gone.
    QCOMPARE(children.size(), 2);
    QThread::msleep(500);
    ::kill(pid_t(process.processId()), signal);
    QVERIFY(process.waitForFinished(10000));
    // fbdview may turn the signal into an exit code of its own or die of it, which QProcess
    // reports as CrashExit. Either is accepted; a normal end with 0 is not.
    QVERIFY(process.exitCode() != 0 || process.exitStatus() == QProcess::CrashExit);

    // The workers go with it, and leave nothing behind.
    for (int i = 0; i < 100; ++i) {
        bool alive = false;
        for (const QString &child : qAsConst(children)) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(child));
            // As in leftBehind(), a process in state Z counts as ended. With fbdview gone, it is
            // up to another parent to collect it.
            alive = alive || (stat.open(QIODevice::ReadOnly) && !stat.readAll().contains(") Z "));
        }
        if (!alive)
            break;
        QThread::msleep(50);
        QVERIFY2(i < 99, "a worker outlived fbdview");
    }
    // Qt's own runtime folder, made where none is set, is not fbdview's to remove.
    QStringList left = QDir(temporary).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
    left.removeAll(QStringLiteral("runtime-")
                   + qEnvironmentVariable("USER", QStringLiteral("root")));
    QCOMPARE(left, QStringList());
}

void TrustBoundaryTest::probesSideBySide_data()
{
    QTest::addColumn<int>("cores");

    QTest::newRow("all cores") << 0;
    QTest::newRow("two cores") << 2;
}

void TrustBoundaryTest::probesSideBySide()
{
    QFETCH(int, cores);

    // A cold search of many plug-ins probes several at once, never more than there are cores
    // that fbdview may run on, as taskset -c leaves them.
    const cpu_set_t all = firstCores(0);
    const cpu_set_t some = firstCores(cores);
    // With a single core there is nothing to run side by side, and the last check of this test
    // demands more than one probe at a time.
    if (CPU_COUNT(&all) < 2 || CPU_COUNT(&all) < cores)
        QSKIP("too few cores");
    const QString folder = m_scratch.filePath(QStringLiteral("overlap-%1").arg(cores));
    QVERIFY(QDir().mkpath(folder));
    // Enough for two children of sixteen files.
    const int copies = 40;
    for (int i = 0; i < copies; ++i) {
        // Copies under different names are different files to the search, so one fixture stands
        // for 40 plug-ins.
        const QString copy = folder + QStringLiteral("/liboverlap%1.so").arg(i);
        QFile::remove(copy);
        QVERIFY(QFile::copy(hostilePlugin("overlapblock"), copy));
    }
    const QString log = folder + QStringLiteral(".log");
    QFile::remove(log);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("FBD_PLUGIN_PATH"), folder);
    environment.insert(QStringLiteral("FBD_PROBE_CACHE"), QString());
    environment.insert(QStringLiteral("FBD_TEST_PROBE_LOG"), log);
    // The affinity of this thread is what the process it starts inherits.
    QCOMPARE(::sched_setaffinity(0, sizeof some, &some), 0);
    // Runs between the two changes of affinity. No check that could return early stands between
    // them unless the affinity itself cannot be set.
    const FbdviewRun run = runFbdview({QStringLiteral("list")}, QByteArray(), environment);
    QCOMPARE(::sched_setaffinity(0, sizeof all, &all), 0);
    // All copies have to be listed, so the limit on probes must not cost any of them.
    QCOMPARE(run.outLines().size(), copies);

    QFile file(log);
    QVERIFY(file.open(QIODevice::ReadOnly));
    int running = 0;
    int most = 0;
    const QList<QByteArray> notes = file.readAll().split('\n');
    for (const QByteArray &note : notes) {
        // A note with + opens a probe and one with - closes it, so the sum is the number under
        // way: + + - + gives 1, 2, 1, 2, and most becomes 2. Other lines, such as the empty piece
        // at the end, add 0.
        running += note.startsWith('+') ? 1 : note.startsWith('-') ? -1 : 0;
        most = qMax(most, running);
    }
    QVERIFY2(most <= CPU_COUNT(&some), qPrintable(QString::number(most)));
    // The upper bound would also hold for a search that probes one file after the other; this
    // shows that probes did overlap.
    QVERIFY2(most > 1, qPrintable(QString::number(most)));
}

void TrustBoundaryTest::staleCache()
{
    // An entry that says what the file no longer holds costs a probe, never a wrong block.
    const QString folder = m_scratch.filePath(QStringLiteral("stale"));
    QVERIFY(QDir().mkpath(folder));
    for (const char *name : {"dependentblock", "blockdependency"}) {
        const QString copy = folder + QStringLiteral("/lib%1.so").arg(QLatin1String(name));
        QFile::remove(copy);
        QVERIFY(QFile::copy(hostilePlugin(name), copy));
    }
    const QString cache = folder + QStringLiteral(".json");
    QFile::remove(cache);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("FBD_PLUGIN_PATH"), folder);
    environment.insert(QStringLiteral("FBD_PROBE_CACHE"), cache);
    FbdviewRun run = runFbdview({QStringLiteral("list")}, QByteArray(), environment);
    QCOMPARE(run.exitCode, 0);
    // Two libraries were copied but one line is listed, since the other is the library that the
    // block needs and not a block.
    QCOMPARE(run.outLines().size(), 1);

    // The probe saw the block's own library mapped with it, and a change to it is one to the
    // block.
    QFile file(cache);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QJsonObject entries = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    QCOMPARE(entries.size(), 1);
    // There is one entry, so its key can be taken as it stands, and the test does not depend on
    // how fbdview builds it.
    const QString key = entries.keys().constFirst();
    QJsonObject entry = entries.value(key).toObject();
    QVERIFY2(entry.value(QStringLiteral("dependencies"))
                     .toObject()
                     .contains(folder + QStringLiteral("/libblockdependency.so")),
             QJsonDocument(entry).toJson().constData());

    // toObject() gave a copy, so the changed entry has to be put back under its key before it is
    // written. Its other fields stay as fbdview made them, and the type is the one thing that is
    // wrong.
    entry.insert(QStringLiteral("type"), QStringLiteral("other"));
    entries.insert(key, entry);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(entries).toJson());
    file.close();
    run = runFbdview(
            {QStringLiteral("describe"), QStringLiteral("--format"), QStringLiteral("json")},
            QByteArray(),
            environment);
    QCOMPARE(run.exitCode, 0);
    // "dependent" is what the plug-in itself says; "other" here would mean that the entry was
    // believed without a look at the block.
    QCOMPARE(run.json()[QStringLiteral("type")].toString(), QStringLiteral("dependent"));
    // The probe again put the entry right.
    run = runFbdview(
            {QStringLiteral("describe"), QStringLiteral("--type"), QStringLiteral("other")},
            QByteArray(),
            environment);
    // No plug-in in the folder has the type "other". The error must give the real key, which shows
    // that the false one is no longer taken from the cache.
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.errorLines().value(0).endsWith(
                     QStringLiteral("the type key is \"dependent\", not \"other\"")),
             run.err.constData());

    // A batch from standard input that meets such an entry runs again on all of its input.
    QVERIFY(file.open(QIODevice::WriteOnly));
    // entries still holds the wrong type, so this spoils the cache again after the runs above have
    // corrected it.
    file.write(QJsonDocument(entries).toJson());
    file.close();
    run = runFbdview({QStringLiteral("check"), QStringLiteral("--batch"), QStringLiteral("-")},
                     "{\"Level\":1}\n{\"Level\":2}\n",
                     environment);
    QCOMPARE(run.exitCode, 0);
    // Two answers for two lines: what was read before the wrong entry came to light is neither
    // lost nor answered twice.
    QCOMPARE(run.outLines().size(), 2);
}

void TrustBoundaryTest::loaderChanges_data()
{
    // loaderChanges() branches on these exact words, and a word that it does not know would be
    // handled as the last case, the type key.
    QTest::addColumn<QString>("change");

    QTest::newRow("a library earlier on the run path") << "run path";
    QTest::newRow("a library for the processor on the run path") << "hwcaps";
    QTest::newRow("LD_LIBRARY_PATH") << "LD_LIBRARY_PATH";
    QTest::newRow("a type key from the environment") << "type key";
}

void TrustBoundaryTest::loaderChanges()
{
    QFETCH(QString, change);

    // What the loader would map now decides, not what it mapped when the entry was made: a
    // warm list tells what a list without the cache tells.
    const QString folder
            = m_scratch.filePath(QStringLiteral("loader-")
                                 + QString(change).replace(QLatin1Char(' '), QLatin1Char('-')));
    QVERIFY(QDir().mkpath(folder));
    // The loader looks for a build of a library for the processor in these first.
    const QString hwcaps = folder + QStringLiteral("/first/glibc-hwcaps/x86-64-v2");
    // Made before the first list, so that later only the library inside it is new and not the
    // folder.
    if (change == QLatin1String("hwcaps"))
        QVERIFY(QDir().mkpath(hwcaps));
    for (const QString &plugin :
         {hostilePlugin("loadpathblock"), QStringLiteral(ALARMDELAY_PLUGIN_PATH)})
        QVERIFY(QFile::copy(plugin, folder + QLatin1Char('/') + QFileInfo(plugin).fileName()));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("FBD_PLUGIN_PATH"), folder);
    environment.insert(QStringLiteral("FBD_PROBE_CACHE"), folder + QStringLiteral(".json"));
    // Fills the cache while both plug-ins still load. The change has to come after this run, or
    // there would be no outdated entry to test.
    const FbdviewRun first = runFbdview({QStringLiteral("list")}, QByteArray(), environment);
    QCOMPARE(first.exitCode, 0);
    QCOMPARE(first.outLines().size(), 2);

    // Holds a library with the same file name as the one that the plug-in needs, so the order in
    // which the loader looks through folders decides which of the two is mapped.
    const QString crashing = QStringLiteral(HOSTILE_PLUGIN_DIR "/crashing");
    if (change == QLatin1String("run path")) {
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/first")));
        QVERIFY(QFile::copy(crashing + QStringLiteral("/libloadpathdependency.so"),
                            folder + QStringLiteral("/first/libloadpathdependency.so")));
    } else if (change == QLatin1String("hwcaps")) {
        QVERIFY(QFile::copy(crashing + QStringLiteral("/libloadpathdependency.so"),
                            hwcaps + QStringLiteral("/libloadpathdependency.so")));
    } else if (change == QLatin1String("LD_LIBRARY_PATH")) {
        // In this case and the next no file changes at all, so sizes and times of files cannot
        // show that the entry is out of date.
        environment.insert(QStringLiteral("LD_LIBRARY_PATH"), crashing);
    } else {
        // "alarmdelay" is already the type key of the other plug-in in the folder, so the two now
        // claim the same one.
        environment.insert(QStringLiteral("FBD_LOADPATH_TYPE"), QStringLiteral("alarmdelay"));
    }
    // Uses the cache as the first run left it. The fresh run after it is the measure: exit code,
    // lines and errors of both have to agree.
    const FbdviewRun warm = runFbdview({QStringLiteral("list")}, QByteArray(), environment);
    environment.insert(QStringLiteral("FBD_PROBE_CACHE"), QString());
    const FbdviewRun fresh = runFbdview({QStringLiteral("list")}, QByteArray(), environment);
    // If the loader passes over the folder, the change has no effect and the fresh run succeeds,
    // which leaves nothing to compare.
    if (change == QLatin1String("hwcaps") && fresh.exitCode == 0)
        QSKIP("this loader or processor uses no x86-64-v2 folder");
    // Shows that the change did something: without a failure or a warning in the fresh run, equal
    // results below would prove nothing.
    QVERIFY2(fresh.exitCode != 0 || fresh.err.contains("warning"), fresh.err.constData());
    QCOMPARE(warm.exitCode, fresh.exitCode);
    QCOMPARE(warm.outLines(), fresh.outLines());
    QCOMPARE(warm.errorLines(), fresh.errorLines());
}

void TrustBoundaryTest::cacheFiles_data()
{
    QTest::addColumn<QString>("setup");
    // Exported inside the script, so $PWD in a setting is the folder of this row.
    QTest::addColumn<QStringList>("environment");
    // What the folder of the run holds afterwards, besides what setup made.
    QTest::addColumn<QStringList>("made");

    // Opening a FIFO for reading waits for a writer. A run that did so would be ended by timeout
    // after 60 s and fail by its exit code.
    QTest::newRow("a FIFO") << QStringLiteral("mkfifo cache.json")
                            << QStringList{QStringLiteral("FBD_PROBE_CACHE=$PWD/cache.json")}
                            << QStringList();
    // The text in target is compared after the run, so a cache written through the link would be
    // noticed.
    QTest::newRow("a link to a file")
            << QStringLiteral("echo precious >target && ln -s target cache.json")
            << QStringList{QStringLiteral("FBD_PROBE_CACHE=$PWD/cache.json")} << QStringList();
    // The XDG base directory specification has relative paths ignored, so no folder called cache
    // may appear in the row's folder.
    QTest::newRow("a relative cache home")
            << QString() << QStringList{QStringLiteral("XDG_CACHE_HOME=cache")} << QStringList();
    // The folder is made by setup and thus belongs to what was there before; what the run puts
    // inside it is not looked at.
    QTest::newRow("a cache home") << QStringLiteral("mkdir cache")
                                  << QStringList{QStringLiteral("XDG_CACHE_HOME=$PWD/cache")}
                                  << QStringList();
    // Only a cache home that exists is used: fbdview makes no home and no cache home.
    QTest::newRow("a missing cache home")
            << QString() << QStringList{QStringLiteral("XDG_CACHE_HOME=$PWD/cache")}
            << QStringList();
    QTest::newRow("a missing home")
            << QString() << QStringList{QStringLiteral("HOME=$PWD/home")} << QStringList();
    QTest::newRow("a home without a cache home")
            << QStringLiteral("mkdir home") << QStringList{QStringLiteral("HOME=$PWD/home")}
            << QStringList();
}

void TrustBoundaryTest::cacheFiles()
{
    QFETCH(QString, setup);
    QFETCH(QStringList, environment);
    QFETCH(QStringList, made);

    const QString folder = m_scratch.filePath(
            QStringLiteral("cache-")
            + QString::number(qHash(QString::fromLatin1(QTest::currentDataTag()))));
    QVERIFY(QDir().mkpath(folder));
    // Runs as a script of its own ahead of the first listing, so that whatever it makes is not
    // taken for something fbdview made.
    if (!setup.isEmpty())
        QCOMPARE(runScript(setup, folder, m_lines).exitCode, 0);
    // QDir::System adds FIFOs and broken links, which the listing would otherwise leave out.
    const QStringList before
            = QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System);
    // Clears both variables first, since the environment of the test may name a cache already. The
    // row's own settings are then the ones that count.
    QString script = QStringLiteral("unset FBD_PROBE_CACHE XDG_CACHE_HOME; ");
    for (const QString &setting : environment)
        script += QStringLiteral("export %1; ").arg(setting);
    script += QStringLiteral(
            "FBD_PLUGIN_PATH=\"$(dirname \"$PLUGIN\")\" timeout 60 \"$FBDVIEW\" list");
    const FbdviewRun run = runScript(script, folder, m_lines);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.outLines().size(), 1);
    QStringList after
            = QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System);
    // Takes away one entry for each name that was there before, so after is left with what the run
    // itself made.
    for (const QString &name : before)
        after.removeOne(name);
    QCOMPARE(after, made);
    QFile target(folder + QStringLiteral("/target"));
    // Only the row with the link makes this file; in the others the check is passed over. The line
    // break at the end of the expected text comes from echo.
    if (target.exists()) {
        QVERIFY(target.open(QIODevice::ReadOnly));
        QCOMPARE(target.readAll(), QByteArray("precious\n"));
    }
}

void TrustBoundaryTest::helpAndVersion_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("error");

    // grep -c prints the number of matching lines, so the output is 1. The exit code of the
    // pipeline is that of grep, which is 0 when something matched.
    QTest::newRow("help") << QStringLiteral("\"$FBDVIEW\" --help | grep -c 'Exit status: 0'") << 0
                          << QStringLiteral("1") << QString();
    // FBDVIEW_VERSION is a string macro joined to the literal at compile time, so the expected
    // text follows the version that is built.
    QTest::newRow("version") << QStringLiteral("\"$FBDVIEW\" --version") << 0
                             << QStringLiteral("fbdview " FBDVIEW_VERSION) << QString();
    // Writes to /dev/full fail with ENOSPC. Since output may wait in a buffer, the error can show
    // as late as the final flush, and exit code 2 must still report it.
    QTest::newRow("help into a full device")
            << QStringLiteral("\"$FBDVIEW\" --help >/dev/full") << 2 << QString()
            << QStringLiteral("fbdview: cannot write standard output: No space left on device");
    QTest::newRow("version into a full device")
            << QStringLiteral("\"$FBDVIEW\" --version >/dev/full") << 2 << QString()
            << QStringLiteral("fbdview: cannot write standard output: No space left on device");
    // Without a runtime folder, Qt's notice about it is not fbdview's to pass on.
    QTest::newRow("no runtime folder")
            << QStringLiteral("unset XDG_RUNTIME_DIR; \"$FBDVIEW\" describe --format json --plugin "
                              "\"$PLUGIN\" >/dev/null")
            << 0 << QString() << QString();
    QTest::newRow("internal options")
            << QStringLiteral("\"$FBDVIEW\" check --batch - --lines 0 --plugin \"$PLUGIN\"") << 2
            << QString() << QStringLiteral("fbdview: Unknown option 'lines'.; see fbdview --help");
}

void TrustBoundaryTest::helpAndVersion()
{
    QFETCH(QString, script);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, error);

    const FbdviewRun run = runScript(script, m_scratch.path(), m_lines);
    QCOMPARE(run.exitCode, exitCode);
    // An empty out becomes an empty list, because a list that holds one empty text would not equal
    // the output of a run that printed nothing.
    QCOMPARE(run.outLines(), out.isEmpty() ? QStringList() : QStringList{out});
    // Everything on standard error, Qt's notices too.
    QCOMPARE(QString::fromUtf8(run.err).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
             error.isEmpty() ? QStringList() : QStringList{error});
}

// A QCoreApplication is enough here, since the blocks run in processes that fbdview starts and not
// in the test.
QTEST_GUILESS_MAIN(TrustBoundaryTest)
#include "tst_trustboundary.moc"
