#include "dialogblock.h"

// Its dialog is not given the block's values: it shows a new block's.
class UnloadedDialogBlock : public DialogBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)

public:
    Q_INVOKABLE UnloadedDialogBlock() = default;

protected:
    void load(LevelDialog *dialog) override
    {
        dialog->level->setValue(0);
        dialog->ratio->setValue(0.5);
    }
};

#include "unloadeddialogblock.moc"
