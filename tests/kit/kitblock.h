#pragma once

#include <cblock.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QPointer>

// Hosts read and write parameters by name when they choose; no change signal is part of
// the contract. clazy:excludeall=qproperty-without-notify

// A small block that keeps the host contract, as a new author writes one with the kit; each
// block of this project gets one thing wrong. Level is 0 to 100; setLevel() refuses other
// values with a message, and the blocks that break the refusal rule override it.
class KitBlock : public CBlock
{
    Q_OBJECT
    Q_PROPERTY(int Level READ getLevel WRITE setLevel USER true)

public:
    // name is the block's as the kit knows it, lib<name>.so; the type key is the same
    // unless given.
    explicit KitBlock(const QString &name, const QString &type = QString())
        : m_name(name)
        , m_type(type.isEmpty() ? name : type)
    {
        addInPort(CPort(this, QStringLiteral("IN"), PortDataType2));
        addOutPort(CPort(this, QStringLiteral("OUT"), PortDataType2));
        setInPortShowName(0, tr("输入"));
        setOutPortShowName(0, tr("输出"));
        setProperty("_ShowName", blockShowName());
        setProperty("_ValueEditType_Level", 1);
    }

    QString blockType() const override { return m_type; }
    QString blockShowName() const override { return tr("样例"); }
    QString paramShowName(const QString &name) const override
    {
        return name == QLatin1String("Level") ? tr("级别") : QString();
    }
    QString checkParams() const override { return QString(); }
    // A dialog of its own, run modally as a host expects; without a widget application
    // (fbdview's probes) there is nothing to show.
    void editParam(const QString &) override
    {
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            return;
        // The host may delete the dialog while it runs.
        QPointer<QDialog> dialog = new QDialog;
        dialog->setWindowTitle(blockShowName());
        dialog->exec();
        delete dialog;
    }
    QIcon blockIcon() const override { return QIcon(QStringLiteral(":/icon/%1.png").arg(m_name)); }

    int getLevel() const { return m_level; }
    virtual void setLevel(int level)
    {
        if (level < 0 || level > 100) {
            Q_EMIT signalErrorDisplay(tr("级别在0到100之间"));
            return;
        }
        m_level = level;
    }

protected:
    int m_level = 0;

private:
    QString m_name;
    QString m_type;
};
