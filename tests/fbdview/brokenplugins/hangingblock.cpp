#include "sampleblock.h"

#include <QThread>

// Never returns when the host asks for its icon.
class HangingBlock : public SampleBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)

public:
    Q_INVOKABLE HangingBlock() = default;

    QIcon blockIcon() const override
    {
        for (;;)
            QThread::sleep(1);
    }
};

#include "hangingblock.moc"
