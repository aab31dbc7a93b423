#include "sampleblock.h"

// Hosts read and write parameters by name when they choose; no change signal is part of
// the contract. clazy:excludeall=qproperty-without-notify

#include <csignal>
#include <thread>

#include <unistd.h>

// After the first write of a Level, a thread of the block's stops the whole process a little
// later, between calls, while the process waits for its next line; nobody continues it.
class StoppingThreadBlock : public SampleBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)
    Q_PROPERTY(int Level READ getLevel WRITE setLevel USER true)

public:
    Q_INVOKABLE StoppingThreadBlock() = default;

    void setLevel(int level)
    {
        static bool started = false;
        if (!started) {
            started = true;
            std::thread([] {
                ::usleep(50 * 1000);
                ::kill(::getpid(), SIGSTOP);
            }).detach();
        }
        SampleBlock::setLevel(level);
    }
};

#include "stoppingthreadblock.moc"
