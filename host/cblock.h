// Block framework interface that FBD block plug-ins compile against.
//
// A host loads a block plug-in with QPluginLoader, casts its root instance to CBlock
// through the interface identifier "FBD Interface/1.0", and creates further blocks of
// the same type with metaObject()->newInstance().
#pragma once

#include "fbdblock_export.h"
#include "fbdinterface.h"

#include <QIcon>
#include <QObject>
#include <QString>
#include <QVector>
#include <QtPlugin>

class CBlock;

// Data type of a port. The values are codes that the host interprets; the type is wide
// enough for any code a host defines beyond the ones named here.
enum EPortDataType : int {
    PortDataType2 = 2,
    PortDataType4 = 4,
};

// One input or output of a block: the owning block, a fixed name and a data type,
// plus a display name that the block sets after adding its ports.
class FBDBLOCK_EXPORT CPort
{
public:
    // An empty port of no block, as containers make for a missing element.
    CPort() = default;
    CPort(CBlock *block, const QString &name, EPortDataType dataType);

    CBlock *block() const { return m_block; }
    QString name() const { return m_name; }
    EPortDataType dataType() const { return m_dataType; }
    QString showName() const { return m_showName; }
    void setShowName(const QString &showName) { m_showName = showName; }

private:
    CBlock *m_block = nullptr;
    QString m_name;
    EPortDataType m_dataType{};
    QString m_showName;
};

// Base class of every block. A block has no parent object; its host owns it.
class FBDBLOCK_EXPORT CBlock : public QObject
{
    Q_OBJECT

public:
    CBlock();
    ~CBlock() override;

    // Inputs and outputs in the order they were added.
    const QVector<CPort> &inPorts() const { return m_inPorts; }
    const QVector<CPort> &outPorts() const { return m_outPorts; }

    void addInPort(const CPort &port);
    void addOutPort(const CPort &port);
    // index counts from zero among the inputs (outputs) in the order added;
    // an index without a port is ignored.
    void setInPortShowName(int index, const QString &showName);
    void setOutPortShowName(int index, const QString &showName);

    // Type key, the same for every instance of a block type; never translated.
    virtual QString blockType() const = 0;
    // Display name in the installed language.
    virtual QString blockShowName() const = 0;
    // Display name of the parameter called name.
    virtual QString paramShowName(const QString &name) const = 0;
    // Empty when the parameters are valid, else a message for the user.
    virtual QString checkParams() const = 0;
    // Runs an editor modally and writes the changes back before returning;
    // the empty name edits the whole block.
    virtual void editParam(const QString &name) = 0;
    // Icon shown for the block type.
    virtual QIcon blockIcon() const = 0;

Q_SIGNALS:
    // Asks the host to show message to the user as an error.
    void signalErrorDisplay(const QString &message);

protected:
    // Forwards to QObject; it is here because the host's CBlock has it (see cblock.cpp).
    bool event(QEvent *event) override;

private:
    QVector<CPort> m_inPorts;
    QVector<CPort> m_outPorts;
};

Q_DECLARE_INTERFACE(CBlock, CBlock_iid)
