#include "sampleblock.h"

// Its icon is twice as wide as it is high.
class WideIconBlock : public SampleBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)

public:
    Q_INVOKABLE WideIconBlock() = default;

    QIcon blockIcon() const override
    {
        QPixmap pixmap(32, 16);
        pixmap.fill(Qt::darkGreen);
        return QIcon(pixmap);
    }
};

#include "wideiconblock.moc"
