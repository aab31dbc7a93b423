#include "sampleblock.h"

// Hosts read and write parameters by name when they choose; no change signal is part of
// the contract. clazy:excludeall=qproperty-without-notify

#include <QThread>

// Answers every check with a message of 2 KB; the check of the level 1 takes 3 s, so that
// the answers to the lines after it wait.
class ChattyBlock : public SampleBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)
    Q_PROPERTY(int Level READ getLevel WRITE setLevel USER true)

public:
    Q_INVOKABLE ChattyBlock() = default;

    QString checkParams() const override
    {
        if (getLevel() == 1)
            QThread::sleep(3);
        return QString(2048, QLatin1Char('m'));
    }
};

#include "chattyblock.moc"
