#include "sampleblock.h"

// Hosts read and write parameters by name when they choose; no change signal is part of
// the contract. clazy:excludeall=qproperty-without-notify

#include <QThread>

#include <csignal>
#include <cstdio>

#include <unistd.h>

namespace {
void neverReturn(int)
{
    while (true)
        ::sleep(60);
}
} // namespace

// Never returns from the call that FBD_TEST_HANG names (checkParams, read, write, blockIcon,
// paramShowName, connectNotify, destructor), of a block that is not the root instance. After
// the name, ":stop" stops its own process instead, as a debugger would; ":tty" stops it as
// a terminal stops a background process that writes to it; ":N" returns after N ms;
// ":noisy" waits half a second, then writes 1 MiB to standard error and returns. With
// "idle", the first such block leaves a signal handler behind that runs a second later,
// between calls, and never returns.
class StallingBlock : public SampleBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)
    Q_PROPERTY(int Level READ level WRITE setLevel USER true)

public:
    Q_INVOKABLE StallingBlock()
    {
        static int made = 0;
        m_root = made++ == 0;
    }
    ~StallingBlock() override
    {
        hangIn("destructor");
        static bool armed = false;
        if (!m_root && !armed && qgetenv("FBD_TEST_HANG") == "idle") {
            armed = true;
            std::signal(SIGALRM, neverReturn);
            ::alarm(1);
        }
    }

    QString checkParams() const override
    {
        hangIn("checkParams");
        return QString();
    }
    QIcon blockIcon() const override
    {
        hangIn("blockIcon");
        return SampleBlock::blockIcon();
    }
    QString paramShowName(const QString &name) const override
    {
        hangIn("paramShowName");
        return SampleBlock::paramShowName(name);
    }
    int level() const
    {
        hangIn("read");
        return getLevel();
    }
    void setLevel(int level) override
    {
        hangIn("write");
        SampleBlock::setLevel(level);
    }

protected:
    void connectNotify(const QMetaMethod &) override { hangIn("connectNotify"); }

private:
    void hangIn(const char *call) const
    {
        const QByteArray wanted = qgetenv("FBD_TEST_HANG");
        if (m_root || wanted.split(':').value(0) != call)
            return;
        const QByteArray how = wanted.split(':').value(1);
        bool isNumber = false;
        const int milliseconds = how.toInt(&isNumber);
        if (isNumber) {
            QThread::msleep(milliseconds);
            return;
        }
        if (how == "noisy") {
            QThread::msleep(500);
            const QByteArray line(1023, '.');
            for (int i = 0; i < 1024; ++i)
                std::fprintf(stderr, "%s\n", line.constData());
            return;
        }
        if (how == "stop")
            std::raise(SIGSTOP);
        else if (how == "tty")
            std::raise(SIGTTOU);
        while (true)
            QThread::sleep(60);
    }

    bool m_root = false;
};

#include "stallingblock.moc"
