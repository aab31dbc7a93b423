/*
 * Takes the block's display name from tr() and publishes it as _ShowName.
 */
#include "myblock.h"

MyBlock::MyBlock()
{
    setProperty("_ShowName", blockShowName());
}

QString MyBlock::blockShowName() const
{
    return tr("我的块");
}
