#include "sampleblock.h"

// Hosts read and write parameters by name when they choose; no change signal is part of
// the contract. clazy:excludeall=qproperty-without-notify

// Parameters of the narrow whole number types, which JSON writes as numbers too.
class NarrowBlock : public SampleBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)
    Q_PROPERTY(short Small READ getSmall WRITE setSmall USER true)
    Q_PROPERTY(uchar Byte READ getByte WRITE setByte USER true)
    Q_PROPERTY(char Letter READ getLetter WRITE setLetter USER true)

public:
    Q_INVOKABLE NarrowBlock() = default;

    short getSmall() const { return m_small; }
    void setSmall(short value) { m_small = value; }
    uchar getByte() const { return m_byte; }
    void setByte(uchar value) { m_byte = value; }
    char getLetter() const { return m_letter; }
    void setLetter(char value) { m_letter = value; }

private:
    short m_small = -5;
    uchar m_byte = 200;
    char m_letter = 'A';
};

#include "narrowblock.moc"
