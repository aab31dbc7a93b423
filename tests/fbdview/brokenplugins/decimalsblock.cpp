#include "dialogblock.h"

// Its ratio box shows two decimals, so that OK rounds a ratio the block holds.
class DecimalsBlock : public DialogBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)

public:
    Q_INVOKABLE DecimalsBlock() = default;

protected:
    LevelDialog *makeDialog() override
    {
        auto *dialog = new LevelDialog;
        dialog->ratio->setDecimals(2);
        return dialog;
    }
};

#include "decimalsblock.moc"
