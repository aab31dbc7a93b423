#include "kitblock.h"

#include <QThread>

// Reads what it needs in its constructor, taking 300 ms for each block a host makes.
class KitSlow : public KitBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)

public:
    Q_INVOKABLE KitSlow()
        : KitBlock(QStringLiteral("kit_slow"))
    {
        QThread::msleep(300);
    }
};

#include "kit_slow.moc"
