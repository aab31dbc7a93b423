#pragma once

#include <cblock.h>

// The smallest block that builds: the README's first block, built on the installed SDK.
class MyBlock : public CBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)

public:
    Q_INVOKABLE MyBlock();

    QString blockType() const override { return QStringLiteral("myblock"); }
    QString blockShowName() const override;
    QString paramShowName(const QString &name) const override { return name; }
    QString checkParams() const override { return QString(); }
    void editParam(const QString &) override {}
    QIcon blockIcon() const override { return QIcon(QStringLiteral(":/icon/myblock.png")); }
};
