#include "cblock.h"

CPort::CPort(CBlock *block, const QString &name, EPortDataType dataType)
    : m_block(block)
    , m_name(name)
    , m_dataType(dataType)
{}

CBlock::CBlock() = default;

CBlock::~CBlock() = default;

// The host's framework overrides event in CBlock, so a block's virtual table has CBlock::event
// in that slot and the block links against the symbol. The stand-in has the same override, so
// that a block built on it runs in the host unchanged; it adds no handling of its own.
bool CBlock::event(QEvent *event)
{
    return QObject::event(event);
}

void CBlock::addInPort(const CPort &port)
{
    m_inPorts.append(port);
}

void CBlock::addOutPort(const CPort &port)
{
    m_outPorts.append(port);
}

void CBlock::setInPortShowName(int index, const QString &showName)
{
    if (index >= 0 && index < m_inPorts.size())
        m_inPorts[index].setShowName(showName);
}

void CBlock::setOutPortShowName(int index, const QString &showName)
{
    if (index >= 0 && index < m_outPorts.size())
        m_outPorts[index].setShowName(showName);
}
