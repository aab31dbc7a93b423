#include "errorforwarder.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

// The standard error of fbdview's children, passed on to fbdview's own: in order, bounded,
// and closed when the child's work ends.
class ErrorForwarderTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void linesInOrder();
    void boundedWhileUnread();
    void closedAtTheEnd();

private:
    // What reached this process's standard error so far.
    QByteArray takeShown();
    // Runs the event loop until condition holds, or five seconds have passed.
    template<typename Condition> bool waitFor(Condition condition);

    int m_savedError = -1;
    int m_shown = -1;
};

void ErrorForwarderTest::init()
{
    std::signal(SIGPIPE, SIG_IGN);
    // Standard error is a pipe of the test's, read without blocking.
    int ends[2];
    QCOMPARE(::pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
    m_savedError = ::dup(STDERR_FILENO);
    ::dup2(ends[1], STDERR_FILENO);
    ::close(ends[1]);
    m_shown = ends[0];
}

void ErrorForwarderTest::cleanup()
{
    ::dup2(m_savedError, STDERR_FILENO);
    ::close(m_savedError);
    ::close(m_shown);
}

QByteArray ErrorForwarderTest::takeShown()
{
    QByteArray shown;
    char buffer[65536];
    ssize_t got;
    while ((got = ::read(m_shown, buffer, sizeof buffer)) > 0)
        shown.append(buffer, int(got));
    return shown;
}

template<typename Condition> bool ErrorForwarderTest::waitFor(Condition condition)
{
    const QDeadlineTimer deadline(5000);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

void ErrorForwarderTest::linesInOrder()
{
    ErrorForwarder forwarder;
    const int child = ::dup(forwarder.childEnd());
    forwarder.started();
    QCOMPARE(::write(child, "one\ntw", 6), 6);
    QCOMPARE(::write(child, "o\nthree", 7), 7);
    QByteArray shown;
    // Whole lines while the child runs; the start of a line waits for its end.
    QVERIFY(waitFor([&] {
        shown += takeShown();
        return shown == "one\ntwo\n";
    }));
    forwarder.finish();
    QCOMPARE(shown + takeShown(), QByteArray("one\ntwo\nthree"));
    ::close(child);
}

void ErrorForwarderTest::boundedWhileUnread()
{
    ErrorForwarder forwarder;
    const int child = ::dup(forwarder.childEnd());
    ::fcntl(child, F_SETFL, O_NONBLOCK);
    forwarder.started();
    // Nobody reads standard error: the child's text waits, bounded, and then the child does.
    const QByteArray line = QByteArray(99, 'x') + '\n';
    QByteArray written;
    QVERIFY(waitFor([&] {
        while (::write(child, line.constData(), size_t(line.size())) == line.size())
            written += line;
        return forwarder.held() || written.size() > 4 * 1024 * 1024;
    }));
    QVERIFY(forwarder.held());
    QVERIFY2(written.size() < 1024 * 1024, QByteArray::number(written.size()).constData());
    // Read again, everything arrives, once and in order.
    QByteArray shown;
    QVERIFY(waitFor([&] {
        shown += takeShown();
        return shown.size() >= written.size();
    }));
    QVERIFY(!forwarder.held());
    QCOMPARE(shown, written);
    ::close(child);
}

void ErrorForwarderTest::closedAtTheEnd()
{
    ErrorForwarder forwarder;
    const int daemon = ::dup(forwarder.childEnd());
    forwarder.started();
    QCOMPARE(::write(daemon, "last words\n", 11), 11);
    forwarder.finish();
    QCOMPARE(takeShown(), QByteArray("last words\n"));
    // What outlives the child writes into a pipe nobody reads.
    errno = 0;
    QCOMPARE(::write(daemon, "later\n", 6), ssize_t(-1));
    QCOMPARE(errno, EPIPE);
    ::close(daemon);
}

QTEST_GUILESS_MAIN(ErrorForwarderTest)
#include "tst_errorforwarder.moc"
