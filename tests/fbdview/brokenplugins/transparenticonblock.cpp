#include "sampleblock.h"

// Its icon has a size but every pixel is transparent.
class TransparentIconBlock : public SampleBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)

public:
    Q_INVOKABLE TransparentIconBlock() = default;

    QIcon blockIcon() const override
    {
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::transparent);
        return QIcon(pixmap);
    }
};

#include "transparenticonblock.moc"
