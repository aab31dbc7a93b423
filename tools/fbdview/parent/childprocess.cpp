#include "childprocess.h"

#include "childwatch.h"
#include "errorforwarder.h"
#include "exitcode.h"
#include "startup.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// How often the parent looks at a child's watch page and at its clock.
constexpr int kTickMs = 100;
// A tick that comes later than this counts as this: the parent was stopped or starved, and
// the child's time is what it had the chance to use while the parent watched.
constexpr int kLongestTickMs = 2 * kTickMs;
// What is read of the channel at once.
constexpr int kChannelChunk = 64 * 1024;

// Whether the process is stopped by a signal, as its state in /proc says.
bool isStopped(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.read(1024);
    const int end = text.lastIndexOf(')');
    const char state = end >= 0 && end + 2 < text.size() ? text.at(end + 2) : '\0';
    return state == 'T' || state == 't';
}

QString signalName(int signal)
{
    switch (signal) {
    case SIGSEGV:
        return QStringLiteral("segmentation fault");
    case SIGBUS:
        return QStringLiteral("bus error");
    case SIGFPE:
        return QStringLiteral("arithmetic error");
    case SIGILL:
        return QStringLiteral("illegal instruction");
    case SIGABRT:
        return QStringLiteral("aborted");
    case SIGKILL:
        return QStringLiteral("killed");
    case SIGTERM:
        return QStringLiteral("terminated");
    case SIGTTOU:
        return QStringLiteral("SIGTTOU");
    case SIGTTIN:
        return QStringLiteral("SIGTTIN");
    case SIGTSTP:
        return QStringLiteral("SIGTSTP");
    default:
        return QStringLiteral("signal %1").arg(signal);
    }
}
} // namespace

QString ChildOutcome::reason(int timeoutSeconds) const
{
    switch (kind) {
    case Finished:
        return QString();
    case Exited:
        return step == QLatin1String("exit")
                       ? QStringLiteral("the process ended with the code %1").arg(code)
                       : QStringLiteral("called exit(%1)").arg(code);
    case Crashed:
        return QStringLiteral("crashed (%1)").arg(signalName(code));
    case TimedOut:
        return QStringLiteral("did not return within %1 s").arg(timeoutSeconds);
    case Garbled:
        return QStringLiteral("sent what is not a message of fbdview's");
    case Stopped:
        return QStringLiteral("was stopped");
    case StoppedByTerminal:
        return QStringLiteral("was stopped by the terminal (%1)").arg(signalName(code));
    case NotStarted:
        break;
    }
    return QStringLiteral("could not run a child process of fbdview");
}

namespace {
// The process groups of the children running, for a signal handler to end: a slot is 0
// or a group. More children than this at once are ended only by the parent's own code.
constexpr int kMostGroups = 1024;
std::atomic<pid_t> g_groups[kMostGroups];

void endGroups(int signal)
{
    for (std::atomic<pid_t> &group : g_groups) {
        const pid_t pid = group.load();
        if (pid > 0)
            ::kill(-pid, SIGKILL);
    }
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

// SIGINT, SIGTERM and SIGHUP end the children's groups before fbdview ends as the signal
// says; a signal that is ignored stays so, as nohup wants.
void handleEndSignals()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction action = {};
        if (::sigaction(signal, nullptr, &action) != 0 || action.sa_handler == SIG_IGN)
            continue;
        action.sa_handler = endGroups;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND;
        ::sigaction(signal, &action, nullptr);
    }
}

void addGroup(pid_t pid)
{
    for (std::atomic<pid_t> &group : g_groups) {
        pid_t empty = 0;
        if (group.compare_exchange_strong(empty, pid))
            return;
    }
}

void removeGroup(pid_t pid)
{
    for (std::atomic<pid_t> &group : g_groups) {
        pid_t mine = pid;
        if (group.compare_exchange_strong(mine, 0))
            return;
    }
}

// Sets the child up between fork and exec: its output, the descriptors it inherits, its
// process group, and its end together with the parent's, however the parent ends.
class ForkedProcess : public QProcess
{
public:
    ForkedProcess()
        : m_parent(::getpid())
    {
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
        setChildProcessModifier([this] { prepareChild(); });
#endif
    }

    // The write end of the channel, the child's standard output.
    int channel = -1;
    int error = -1;
    QVector<int> inherited;

protected:
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    void setupChildProcess() override
    {
        prepareChild();
    }
#endif

private:
    // Only async-signal-safe calls: this runs in the child of a fork.
    void prepareChild()
    {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != m_parent)
            ::_exit(ExitUsage);
        // A group of its own, which what the plug-in forks joins, ended as one.
        ::setpgid(0, 0);
        if (channel >= 0)
            ::dup2(channel, STDOUT_FILENO);
        if (error >= 0)
            ::dup2(error, STDERR_FILENO);
        for (const int fd : qAsConst(inherited))
            ::fcntl(fd, F_SETFD, 0);
    }

    pid_t m_parent;
};

// The signal that stopped the child if a terminal did: a background process that writes to
// or reads from it, or is asked to stop from it. 0 when the child runs, or was stopped
// otherwise, which counts as hanging.
int terminalStop(pid_t pid)
{
    siginfo_t info = {};
    if (pid <= 0 || ::waitid(P_PID, id_t(pid), &info, WSTOPPED | WNOHANG | WNOWAIT) != 0
        || info.si_pid != pid || info.si_code != CLD_STOPPED)
        return 0;
    const int signal = info.si_status;
    return signal == SIGTTOU || signal == SIGTTIN || signal == SIGTSTP ? signal : 0;
}

// A page that only the parent can resize: sealed, so that a child that truncates it cannot
// make the parent's reads of it fault. -1 when the system makes none.
int makeWatchPage()
{
    const int fd = ::memfd_create("fbdview-watch", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0)
        return -1;
    if (::ftruncate(fd, sizeof(ChildWatch)) != 0
        || ::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}
} // namespace

class ChildProcessPrivate
{
public:
    QStringList arguments;
    int timeoutSeconds = 0;
    ChildProcess::Handler handler;
    ForkedProcess process;
    FrameReader reader;
    // The read end of the channel, read only while reading is true.
    int channel = -1;
    std::unique_ptr<QSocketNotifier> channelNotifier;
    QByteArray chunk;
    bool reading = true;
    bool channelEnded = false;
    // The process has ended; its outcome waits until what it sent has been read.
    bool exited = false;
    ErrorForwarder forwarder;
    ChildOutcome outcome;
    bool finished = false;
    bool done = false;
    ChildOutcome::Kind forced = ChildOutcome::Finished;
    int forcedCode = 0;
    std::function<void()> onDone;
    std::function<void()> onEnd;
    pid_t pid = 0;
    QVector<int> handedOver;
    // The clock of the deadlines: the time of the step or call under way, counted a tick
    // at a time (see kLongestTickMs).
    QTimer tick;
    QElapsedTimer tickClock;
    bool timed = false;
    qint64 spentMs = 0;
    // The watch page, read-only here; whether the child marks its calls in it; what was last
    // seen in it and how long the child has shown no progress since.
    bool watchCalls = false;
    const volatile ChildWatch *watch = nullptr;
    quint64 seenCalls = 0;
    qint64 seenLine = 0;
    quint64 frames = 0;
    quint64 seenFrames = 0;
    bool busy = false;
    qint64 callSpentMs = 0;
    // Without a page the child names its lines in frames.
    qint64 framedLine = 0;

    bool openChannel();
    void notStarted()
    {
        if (done)
            return;
        outcome.kind = ChildOutcome::NotStarted;
        done = true;
        tick.stop();
        forwarder.finish();
        if (onEnd)
            onEnd();
        if (onDone)
            onDone();
    }
    void start();
    void read();
    void readFrames();
    void exit();
    void stop(ChildOutcome::Kind kind, int code = 0);
    void end();
    void onTick();
    bool checkWatch(qint64 elapsed, qint64 limit);
    void addWatch();
    void endGroup()
    {
        if (pid > 0) {
            ::kill(-pid, SIGKILL);
            removeGroup(pid);
        }
    }
    // A step or a call begins: it has the whole limit, or none.
    void restartDeadline(bool hasDeadline = true)
    {
        timed = hasDeadline && timeoutSeconds > 0;
        spentMs = 0;
    }
};

void ChildProcessPrivate::addWatch()
{
    const int fd = makeWatchPage();
    if (fd < 0)
        return;
    void *page = ::mmap(nullptr, sizeof(ChildWatch), PROT_READ, MAP_SHARED, fd, 0);
    if (page == MAP_FAILED) {
        ::close(fd);
        return;
    }
    watch = static_cast<const volatile ChildWatch *>(page);
    // After the internal command, before the command line of the user, which may end in "--".
    const int at = qMin(1, int(arguments.size()));
    arguments.insert(at, QStringLiteral("--progress"));
    arguments.insert(at + 1, QString::number(fd));
    process.inherited.append(fd);
    handedOver.append(fd);
}

// A pipe of fbdview's own rather than QProcess's reading of standard output, so that what a
// child sends is read only as fast as the parent takes it.
bool ChildProcessPrivate::openChannel()
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    channel = ends[0];
    // The child writes as a blocking pipe; only this end does not wait.
    ::fcntl(ends[1], F_SETFL, 0);
    process.channel = ends[1];
    channelNotifier = std::make_unique<QSocketNotifier>(channel, QSocketNotifier::Read);
    QObject::connect(
            channelNotifier.get(), &QSocketNotifier::activated, &process, [this] { read(); });
    return true;
}

void ChildProcessPrivate::start()
{
    QObject::connect(&tick, &QTimer::timeout, &process, [this] { onTick(); });
    QObject::connect(&process,
                     QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished),
                     &process,
                     [this] { exit(); });
    QObject::connect(
            &process, &QProcess::errorOccurred, &process, [this](QProcess::ProcessError error) {
                if (error == QProcess::FailedToStart)
                    notStarted();
            });
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.error = forwarder.childEnd();
    handleEndSignals();
    restartDeadline();
    if (!openChannel()) {
        notStarted();
        return;
    }
    if (watchCalls)
        addWatch();
    tickClock.start();
    tick.start(kTickMs);
    process.start(childProgram(), arguments, QIODevice::ReadOnly);
    if (process.channel >= 0) {
        ::close(process.channel);
        process.channel = -1;
    }
    pid = pid_t(process.processId());
    if (pid > 0)
        addGroup(pid);
    forwarder.started();
    for (const int fd : qAsConst(handedOver))
        ::close(fd);
    handedOver.clear();
}

void ChildProcessPrivate::onTick()
{
    const qint64 elapsed = qMin(tickClock.restart(), qint64(kLongestTickMs));
    const int stopSignal = terminalStop(pid);
    if (stopSignal != 0) {
        if (watch && watch->call != NoCall)
            outcome.step = pluginCallName(watch->call);
        stop(ChildOutcome::StoppedByTerminal, stopSignal);
        return;
    }
    // A child held in a write to its channel or to its standard error waits for fbdview,
    // not for itself.
    if (timeoutSeconds <= 0 || !reading || forwarder.held())
        return;
    const qint64 limit = qint64(timeoutSeconds) * 1000;
    if (watch && checkWatch(elapsed, limit))
        return;
    if (timed) {
        spentMs += elapsed;
        if (spentMs >= limit)
            stop(ChildOutcome::TimedOut);
    }
}

// Whether the page shows the child hung, once it has been stopped for that.
bool ChildProcessPrivate::checkWatch(qint64 elapsed, qint64 limit)
{
    const qint32 call = watch->call;
    const quint64 calls = watch->calls;
    const qint64 line = watch->line;
    // Between calls only a child that owes answers and has no step deadline running is
    // expected to move on.
    const bool owing = busy && !timed;
    if (calls != seenCalls || line != seenLine || frames != seenFrames
        || (call == NoCall && !owing)) {
        seenCalls = calls;
        seenLine = line;
        seenFrames = frames;
        callSpentMs = 0;
        return false;
    }
    callSpentMs += elapsed;
    if (callSpentMs < limit)
        return false;
    if (call != NoCall)
        outcome.step = pluginCallName(call);
    else if (isStopped(pid))
        outcome.step = QStringLiteral("stopped by a signal");
    else
        outcome.step = QStringLiteral("between lines");
    stop(ChildOutcome::TimedOut);
    return true;
}

void ChildProcessPrivate::read()
{
    if (channel < 0)
        return;
    if (chunk.isEmpty())
        chunk = QByteArray(kChannelChunk, Qt::Uninitialized);
    // One chunk at a time, so that the handler can stop the reading in between. Once the
    // child has ended, what it left in the pipe is read, and no more.
    while (reading && !channelEnded && forced == ChildOutcome::Finished) {
        const ssize_t got = ::read(channel, chunk.data(), size_t(chunk.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
            channelEnded = true;
            channelNotifier->setEnabled(false);
        }
        if (got <= 0)
            break;
        reader.feed(QByteArray::fromRawData(chunk.constData(), int(got)));
        readFrames();
        // Less than asked for: the pipe is empty, and the notifier signals when there is more.
        if (got < chunk.size())
            break;
    }
    if (exited && (reading || forced != ChildOutcome::Finished))
        end();
}

void ChildProcessPrivate::readFrames()
{
    Frame frame;
    while (forced == ChildOutcome::Finished && reader.next(&frame)) {
        ++frames;
        if (frame.kind == kBegin) {
            outcome.step = QString::fromUtf8(frame.payload);
            outcome.call.clear();
            restartDeadline();
        } else if (frame.kind == kUntimed) {
            outcome.step = QString::fromUtf8(frame.payload);
            outcome.call.clear();
            restartDeadline(false);
        } else if (frame.kind == kCall) {
            outcome.call = QString::fromUtf8(frame.payload);
            // Each call into the plug-in has the whole limit, not what its step left, and so
            // has the step's own code after it.
            if (timed)
                restartDeadline();
        } else if (frame.kind == kLine) {
            framedLine = frame.payload.toLongLong();
        } else if (frame.kind == kFinish) {
            finished = true;
            outcome.result = frame.payload.toInt();
            outcome.step = QStringLiteral("exit");
            outcome.call.clear();
            restartDeadline();
        } else if (!handler(frame)) {
            stop(ChildOutcome::Stopped);
        }
    }
    if (reader.broken())
        stop(ChildOutcome::Garbled);
}

void ChildProcessPrivate::exit()
{
    exited = true;
    // What the child sent before it ended is read first; while reading is held, later.
    read();
}

void ChildProcessPrivate::stop(ChildOutcome::Kind kind, int code)
{
    if (forced != ChildOutcome::Finished || done)
        return;
    forced = kind;
    forcedCode = code;
    endGroup();
    process.kill();
}

void ChildProcessPrivate::end()
{
    if (done)
        return;
    tick.stop();
    // What the plug-in left running goes with the child.
    endGroup();
    // What the child wrote comes before what fbdview says of it.
    forwarder.finish();
    outcome.code = process.exitCode();
    if (forced != ChildOutcome::Finished) {
        outcome.kind = forced;
        if (forced == ChildOutcome::StoppedByTerminal)
            outcome.code = forcedCode;
    } else if (process.exitStatus() == QProcess::CrashExit) {
        outcome.kind = ChildOutcome::Crashed;
    } else if (finished && !reader.pending() && process.exitCode() == 0) {
        outcome.kind = ChildOutcome::Finished;
    } else {
        outcome.kind = ChildOutcome::Exited;
    }
    done = true;
    if (onEnd)
        onEnd();
    if (onDone)
        onDone();
}

ChildProcess::ChildProcess(const QStringList &arguments, int timeoutSeconds, Handler handler)
    : d(std::make_unique<ChildProcessPrivate>())
{
    d->arguments = arguments;
    d->timeoutSeconds = timeoutSeconds;
    d->handler = std::move(handler);
}

ChildProcess::~ChildProcess()
{
    if (d->process.state() != QProcess::NotRunning) {
        d->endGroup();
        d->process.kill();
        d->process.waitForFinished(-1);
    }
    d->endGroup();
    d->channelNotifier.reset();
    if (d->channel >= 0)
        ::close(d->channel);
    if (d->process.channel >= 0)
        ::close(d->process.channel);
    for (const int fd : qAsConst(d->handedOver))
        ::close(fd);
    if (d->watch)
        ::munmap(const_cast<ChildWatch *>(d->watch), sizeof(ChildWatch));
}

void ChildProcess::setInherited(int fd)
{
    d->process.inherited.append(fd);
}

void ChildProcess::handOver(int fd)
{
    d->process.inherited.append(fd);
    d->handedOver.append(fd);
}

void ChildProcess::watchCalls()
{
    d->watchCalls = true;
}

qint64 ChildProcess::watchedLine() const
{
    const qint64 line = d->watch ? qint64(d->watch->line) : d->framedLine;
    return qMax(line, qint64(0));
}

int ChildProcess::watchedCall() const
{
    return d->watch ? d->watch->call : NoCall;
}

void ChildProcess::setBusy(bool busy)
{
    d->busy = busy;
}

void ChildProcess::setReading(bool reading)
{
    if (d->reading == reading)
        return;
    d->reading = reading;
    if (d->channelNotifier && !d->channelEnded)
        d->channelNotifier->setEnabled(reading);
    // Taken up from the loop, not from within the handler that asked for it.
    if (reading)
        QTimer::singleShot(0, &d->process, [this] { d->read(); });
}

void ChildProcess::setEndHandler(std::function<void()> handler)
{
    d->onEnd = std::move(handler);
}

void ChildProcess::stop()
{
    d->stop(ChildOutcome::Stopped);
}

ChildOutcome ChildProcess::run()
{
    runAll({this}, 1);
    return d->outcome;
}

void ChildProcess::start()
{
    d->start();
}

const ChildOutcome &ChildProcess::outcome() const
{
    return d->outcome;
}

int usableCores()
{
    // Qt 5 counts the cores of the machine, whatever this process may run on.
    for (int size = 1024; size <= (1 << 16); size *= 4) {
        cpu_set_t *set = CPU_ALLOC(size);
        if (!set)
            break;
        const size_t bytes = CPU_ALLOC_SIZE(size);
        const int got = ::sched_getaffinity(0, bytes, set) == 0 ? CPU_COUNT_S(bytes, set) : -1;
        CPU_FREE(set);
        if (got > 0)
            return got;
        if (errno != EINVAL)
            break;
    }
    return qMax(1, QThread::idealThreadCount());
}

void ChildProcess::runAll(const QVector<ChildProcess *> &children, int parallel)
{
    QEventLoop loop;
    int next = 0;
    int running = 0;
    std::function<void()> startMore = [&] {
        while (running < qMax(1, parallel) && next < children.size()) {
            ChildProcessPrivate *child = children.at(next++)->d.get();
            ++running;
            child->onDone = [&] {
                --running;
                // Started from the loop, not from within the finished child's signal.
                QTimer::singleShot(0, &loop, [&] { startMore(); });
            };
            child->start();
        }
        if (running == 0 && next == children.size())
            loop.quit();
    };
    startMore();
    if (running > 0)
        loop.exec();
    for (ChildProcess *child : children)
        child->d->onDone = nullptr;
}
