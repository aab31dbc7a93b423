#pragma once

#include <cblock.h>

// Hosts read and write parameters by name when they choose; no change signal is part of
// the contract. clazy:excludeall=qproperty-without-notify

// The alarm delay block. The same class is the plug-in's root object and the type
// of every alarm delay block the host creates through the invokable constructor.
class AlarmDelayPlugin : public CBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)
    Q_PROPERTY(int DelayTime READ getDelayTime WRITE setDelayTime USER true)
    Q_PROPERTY(QString Filter READ getFilter WRITE setFilter USER true)

public:
    Q_INVOKABLE AlarmDelayPlugin();
    ~AlarmDelayPlugin() override;

    QString blockType() const override;
    QString blockShowName() const override;
    QString paramShowName(const QString &name) const override;
    QString checkParams() const override;
    void editParam(const QString &name) override;
    QIcon blockIcon() const override;

    int getDelayTime() const;
    // Refuses values outside kMinDelayTime..kMaxDelayTime (delaytime.h) with a message through
    // signalErrorDisplay.
    void setDelayTime(int delayTime);
    QString getFilter() const;
    // Stored verbatim; the empty text means the filters are not configured yet.
    void setFilter(const QString &filter);

private:
    void editAll();

    int m_delayTime = 120;
    QString m_filter;
};
