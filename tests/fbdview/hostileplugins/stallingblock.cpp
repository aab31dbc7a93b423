#include "sampleblock.h"

// Hosts read and write parameters by name when they choose; no change signal is part of
// the contract. clazy:excludeall=qproperty-without-notify

#include <QThread>

#include <csignal>

#include <unistd.h>

namespace {
void neverReturn(int)
{
    while (true)
        ::sleep(60);
}
} // namespace

// Never returns from the call that FBD_TEST_HANG names (checkParams, read, write, blockIcon,
// destructor), of a block that is not the root instance; with ":stop" after the name it
// stops its own process instead, as a debugger would. With "idle", the first such block
// leaves a signal handler behind that runs a second later, between calls, and never returns.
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

private:
    void hangIn(const char *call) const
    {
        const QByteArray wanted = qgetenv("FBD_TEST_HANG");
        if (m_root || wanted.split(':').value(0) != call)
            return;
        if (wanted.endsWith(":stop"))
            std::raise(SIGSTOP);
        while (true)
            QThread::sleep(60);
    }

    bool m_root = false;
};

#include "stallingblock.moc"
