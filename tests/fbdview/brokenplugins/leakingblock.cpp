#include "sampleblock.h"

#include <QByteArray>

// Each block allocates a buffer that nothing frees.
class LeakingBlock : public SampleBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)

public:
    Q_INVOKABLE LeakingBlock() { m_buffer = new QByteArray(4096, 'x'); }

private:
    QByteArray *m_buffer;
};

#include "leakingblock.moc"
