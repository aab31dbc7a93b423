#pragma once

#include <cblock.h>

// Counts pulses on CU and sets Q once Limit is reached; R starts the count again. The same
// class is the plug-in's root object and the type of every block the host creates.
class PulseCounterBlock : public CBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)
    Q_PROPERTY(int Limit READ getLimit WRITE setLimit USER true)
    Q_PROPERTY(QString Label READ getLabel WRITE setLabel USER true)

public:
    Q_INVOKABLE PulseCounterBlock();

    QString blockType() const override;
    QString blockShowName() const override;
    QString paramShowName(const QString &name) const override;
    QString checkParams() const override;
    void editParam(const QString &name) override;
    QIcon blockIcon() const override;

    int getLimit() const { return m_limit; }
    // Refuses values outside 1..9999 with a message through signalErrorDisplay.
    void setLimit(int limit);
    QString getLabel() const { return m_label; }
    void setLabel(const QString &label) { m_label = label; }

private:
    int m_limit = 10;
    QString m_label;
};
