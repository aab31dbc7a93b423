#include "sampleblock.h"

// Hosts read and write parameters by name when they choose; no change signal is part of
// the contract. clazy:excludeall=qproperty-without-notify

#include <QThread>

// Takes a tenth of a second for each write, so that a batch is still running when it is
// ended from outside.
class SlowBlock : public SampleBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)
    Q_PROPERTY(int Level READ getLevel WRITE setLevel USER true)

public:
    Q_INVOKABLE SlowBlock() = default;

    void setLevel(int level) override
    {
        QThread::msleep(100);
        SampleBlock::setLevel(level);
    }
};

#include "slowblock.moc"
