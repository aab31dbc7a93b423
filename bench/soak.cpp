// Long runs that a host editor lives through, with resident memory watched:
//   fbdsoak [--cycles N]           load, root, 100 blocks made, configured and deleted, unload
//   fbdsoak --batch FBDVIEW [--lines N]   fbdview check --batch over mixed lines
// Prints what it measured; exit status 1 when memory grows or a check fails.
#include <cblock.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPluginLoader>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryFile>
#include <QTextStream>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr long long kMiB = 1024 * 1024;
// A path in the Qt resources that the plug-in carries, so it resolves while the library is loaded
// and must stop resolving once it is unloaded.
const QString kIcon = QStringLiteral(":/icon/alarmdelay.png");

// Resident memory of a process from Linux's /proc, or -1 when it cannot be read. The file gives
// kB, so "VmRSS:  51200 kB" becomes 51200 * 1024 = 52428800 bytes.
long long residentBytes(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return -1;
}

// The highest resident size the process has reached so far, read the same way from the VmHWM line,
// or -1.
long long peakResidentBytes(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return -1;
}

// Returns false so that a caller can report and leave in one statement, or use it as the last term
// of a condition.
bool fail(const QString &what)
{
    std::fprintf(stderr, "fbdsoak: %s\n", qPrintable(what));
    return false;
}

// One cycle: the library is opened, used as a host uses it, and closed again.
bool pluginCycle(int cycle, int blocks)
{
    QPluginLoader loader(QStringLiteral(ALARMDELAY_PLUGIN_PATH));
    loader.setLoadHints({}); // without this Qt 5.15 never really unloads
    // The root belongs to the loader and goes with unload(), so it is not deleted here.
    auto *root = qobject_cast<CBlock *>(loader.instance());
    if (!root)
        return fail(
                QStringLiteral("cycle %1: cannot load: %2").arg(cycle).arg(loader.errorString()));
    // Opening the library must have registered its resources: the image has to load at its full 30
    // by 30 size, and the block must offer an icon.
    if (QImage(kIcon).size() != QSize(30, 30) || root->blockIcon().isNull())
        return fail(QStringLiteral("cycle %1: the icon does not resolve after loading").arg(cycle));

    // Declared before the blocks, so that it outlives them on an early return too; their
    // connections hold a reference to it.
    int refusals = 0;
    std::vector<std::unique_ptr<CBlock>> made;
    made.reserve(blocks);
    for (int i = 0; i < blocks; ++i) {
        made.emplace_back(qobject_cast<CBlock *>(root->metaObject()->newInstance()));
        CBlock *block = made.back().get();
        if (!block)
            return fail(QStringLiteral("cycle %1: no block from the constructor").arg(cycle));
        // Without a context object the connection lasts until the block is deleted.
        QObject::connect(block, &CBlock::signalErrorDisplay, [&refusals] { ++refusals; });
        // The remainder keeps the delay within 0 to 14400, and it varies with cycle and block:
        // cycle 1, block 2 writes 131 + 34 = 165.
        block->setProperty("DelayTime", (cycle * 131 + i * 17) % 14401);
        // One past the largest delay or more, so the block must refuse it and raise one error
        // message.
        block->setProperty("DelayTime", 14401 + i);
        // The two low bits of i run through the four combinations: block 2 writes confirm 0 and
        // return 1.
        block->setProperty("Filter",
                           QStringLiteral("{\"filter_confirm\":%1,\"filter_return\":%2}")
                                   .arg(i & 1)
                                   .arg((i >> 1) & 1));
        // The check comes after the refused write, so it also shows that the refusal left valid
        // parameters behind.
        if (!block->checkParams().isEmpty())
            return fail(QStringLiteral("cycle %1: a configured block does not pass its check")
                                .arg(cycle));
    }
    // Exactly one message per block: fewer means a bad delay went through silently, more means
    // that a good write was refused or a message came twice.
    if (refusals != blocks)
        return fail(QStringLiteral("cycle %1: %2 refusals for %3 refused writes")
                            .arg(cycle)
                            .arg(refusals)
                            .arg(blocks));
    // The blocks' destructors are code in the library, so they must run before it is unloaded.
    made.clear();

    if (!loader.unload())
        return fail(
                QStringLiteral("cycle %1: cannot unload: %2").arg(cycle).arg(loader.errorString()));
    // If the path still resolves, the library has not really gone or has left its resources
    // registered.
    if (QFile::exists(kIcon))
        return fail(QStringLiteral("cycle %1: the icon still resolves after unloading").arg(cycle));
    return true;
}

// Repeats pluginCycle in this process and stops at the first failure. Growth is measured from the
// end of cycle 10, so a meaningful run needs more cycles than that.
bool pluginSoak(int cycles, int blocks)
{
    const qint64 self = QCoreApplication::applicationPid();
    long long settled = 0;
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        if (!pluginCycle(cycle, blocks))
            return false;
        // The first cycles fill caches and the heap once; taking the base after them keeps that
        // one-time cost out of the growth.
        if (cycle == 10)
            settled = residentBytes(self);
        if (cycle == 1 || cycle == 10 || cycle % 100 == 0)
            std::printf(
                    "cycle %5d  resident %8.2f MiB\n", cycle, residentBytes(self) / double(kMiB));
    }
    const long long growth = residentBytes(self) - settled;
    std::printf("%d cycles of %d blocks: resident memory grew by %lld KiB after cycle 10 "
                "(at most 1024 KiB)\n",
                cycles,
                blocks,
                growth / 1024);
    // The limit is for the whole run, not per cycle: over 1000 cycles, a leak of 2 KiB a cycle
    // would exceed it.
    return growth <= kMiB || fail(QStringLiteral("resident memory grew by more than 1 MiB"));
}

// The mixed input of the batch soak, and the line numbers that must come back.
QString batchLine(int number, QRandomGenerator &random)
{
    if (number % 1000 == 500) // huge: half a megabyte of filter text, or of brackets
        return number % 2000 == 500 ? QStringLiteral("{\"Filter\":\"%1\"}")
                                              .arg(QString(512 * 1024, QLatin1Char('x')))
                                    : QString(512 * 1024, QLatin1Char('['));
    // Draws 0 to 7, so the eight kinds of line are about equally frequent.
    switch (random.bounded(8)) {
    case 0:
        // A valid line: the delay is at most 14400, and the filter is JSON escaped once more to
        // sit inside a JSON string.
        return QStringLiteral("{\"DelayTime\":%1,\"Filter\":\"{\\\"filter_confirm\\\":1,"
                              "\\\"filter_return\\\":0}\"}")
                .arg(random.bounded(14401));
    case 1:
        // Too large a delay, from 14401 to 114400.
        return QStringLiteral("{\"DelayTime\":%1}").arg(14401 + random.bounded(100000));
    case 2:
        // Wrong in both members: a delay from -1 to -100 and a filter that is not JSON.
        return QStringLiteral("{\"DelayTime\":%1,\"Filter\":\"x\"}").arg(-1 - random.bounded(100));
    case 3:
        // Cut off in the middle of an object.
        return QStringLiteral("{\"DelayTime\":");
    case 4:
        // Parses as JSON but is not an object.
        return QStringLiteral("[1,2,3]");
    case 5:
        return QStringLiteral("{\"Unknown\":1}");
    case 6:
        // The filter is text made of digits alone.
        return QStringLiteral("{\"Filter\":\"%1\"}").arg(random.bounded(1u << 31));
    default:
        // Has characters outside ASCII, so the encoding of the input file matters.
        return QStringLiteral("not json at all \u544a\u8b66");
    }
}

// Writes the mixed lines to a temporary file, has fbdview check them in a child process, and
// matches the answers to the lines in order while sampling the child's memory.
bool batchSoak(const QString &fbdview, int lines)
{
    QTemporaryFile input;
    if (!input.open())
        return fail(QStringLiteral("cannot write a temporary file"));
    // A fixed seed gives the same lines on each run, so a failure can be repeated.
    QRandomGenerator random(5);
    std::vector<int> expected; // input line numbers that are not blank
    expected.reserve(lines);
    {
        // The stream has its own scope because its destructor writes out what it still buffers,
        // which must happen before the file is closed.
        QTextStream out(&input);
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
        out.setCodec("UTF-8"); // Qt 6 writes UTF-8 anyway
#endif
        for (int number = 1; number <= lines; ++number) {
            if (number % 997 == 0) {
                out << "\n";
                continue;
            }
            out << batchLine(number, random) << "\n";
            expected.push_back(number);
        }
    }
    input.close();
    std::printf("%d lines, %.1f MiB of input\n", lines, input.size() / double(kMiB));

    QProcess check;
    // The child's errors go straight to this program's stderr, which leaves its standard output to
    // the answers.
    check.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    check.start(fbdview,
                {QStringLiteral("check"),
                 QStringLiteral("--batch"),
                 input.fileName(),
                 QStringLiteral("--plugin"),
                 QStringLiteral(ALARMDELAY_PLUGIN_PATH)});
    if (!check.waitForStarted())
        return fail(QStringLiteral("cannot start %1").arg(fbdview));

    const qint64 pid = check.processId();
    // Ten samples over the run: 100000 lines have 100 blank ones, so 99900 answers are expected
    // and memory is read after each 9990.
    const size_t sampleEvery = expected.size() / 10;
    size_t answered = 0;
    long long settled = 0;
    long long last = 0;
    bool ok = true;
    // Holds the start of an answer whose end has not arrived yet.
    QByteArray pending;
    while (answered < expected.size()) {
        // The limit of 60 seconds is for one silence, not for the whole run.
        if (!check.waitForReadyRead(60000)) {
            ok = fail(QStringLiteral("fbdview stopped answering after %1 lines").arg(answered));
            break;
        }
        pending += check.readAllStandardOutput();
        int end;
        // One read can bring several answers or part of one. The second condition keeps
        // expected[answered] in range if extra lines arrive.
        while ((end = pending.indexOf('\n')) >= 0 && answered < expected.size()) {
            const QJsonObject reply = QJsonDocument::fromJson(pending.left(end)).object();
            pending.remove(0, end + 1);
            if (reply.value(QLatin1String("line")).toInt() != expected[answered]
                || !reply.contains(QLatin1String("valid")))
                ok = fail(QStringLiteral("answer %1 is not for line %2")
                                  .arg(answered + 1)
                                  .arg(expected[answered]));
            if (++answered % sampleEvery == 0) {
                last = residentBytes(pid);
                // The first sample is the base, so start-up and the first tenth of the lines do
                // not count as growth.
                if (answered == sampleEvery)
                    settled = last;
                std::printf("line %7d  resident %8.2f MiB\n",
                            expected[answered - 1],
                            last / double(kMiB));
            }
        }
        // Left after the answers already read have been gone through, so several mismatches may be
        // reported.
        if (!ok)
            break;
    }
    // Read before waiting for the exit, because the entry in /proc goes with the process.
    const long long peak = peakResidentBytes(pid);
    check.closeWriteChannel();
    check.waitForFinished(60000);
    std::printf("fbdview check --batch: %zu answers; resident memory grew by %lld KiB after the "
                "first tenth (at most 1024 KiB); peak %.2f MiB\n",
                answered,
                (last - settled) / 1024,
                peak / double(kMiB));
    // After an earlier failure the memory test is skipped, so no second message follows.
    return ok && (last - settled <= kMiB || fail(QStringLiteral("fbdview's memory is not flat")));
}

} // namespace

int main(int argc, char *argv[])
{
    // Must come before QGuiApplication, which picks the platform when it is constructed; a
    // platform set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("cycles"),
                      QStringLiteral("Load cycles."),
                      QStringLiteral("N"),
                      QStringLiteral("1000")});
    parser.addOption({QStringLiteral("blocks"),
                      QStringLiteral("Blocks per cycle."),
                      QStringLiteral("N"),
                      QStringLiteral("100")});
    parser.addOption({QStringLiteral("batch"),
                      QStringLiteral("Soak fbdview check --batch instead."),
                      QStringLiteral("FBDVIEW")});
    parser.addOption({QStringLiteral("lines"),
                      QStringLiteral("Lines for the batch soak."),
                      QStringLiteral("N"),
                      QStringLiteral("100000")});
    parser.process(app);

    // With --batch the cycle and block counts are not used, and without it the line count is not.
    const bool ok = parser.isSet(QStringLiteral("batch"))
                            ? batchSoak(parser.value(QStringLiteral("batch")),
                                        parser.value(QStringLiteral("lines")).toInt())
                            : pluginSoak(parser.value(QStringLiteral("cycles")).toInt(),
                                         parser.value(QStringLiteral("blocks")).toInt());
    return ok ? 0 : 1;
}
