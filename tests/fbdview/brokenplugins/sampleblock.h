#pragma once

#include <cblock.h>

#include <QApplication>
#include <QDialog>
#include <QPixmap>
#include <QPointer>

// Hosts read and write parameters by name when they choose; no change signal is part of
// the contract. clazy:excludeall=qproperty-without-notify

// A small block that keeps the host contract; each broken plug-in spoils it in one way.
class SampleBlock : public CBlock
{
    Q_OBJECT
    Q_PROPERTY(int Level READ getLevel WRITE setLevel USER true)

public:
    SampleBlock()
    {
        setProperty("_ShowName", blockShowName());
        setProperty("_ValueEditType_Level", 1);
    }

    QString blockType() const override { return QStringLiteral("sample"); }
    QString blockShowName() const override { return QStringLiteral("Sample"); }
    QString paramShowName(const QString &name) const override
    {
        return name == QLatin1String("Level") ? QStringLiteral("Sample level") : name;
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
    QIcon blockIcon() const override
    {
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::darkGreen);
        return QIcon(pixmap);
    }

    int getLevel() const { return m_level; }
    virtual void setLevel(int level) { m_level = level; }

private:
    int m_level = 0;
};
