#include "dialogblock.h"

// Its spin box stops at 100, though the block takes levels up to 1000.
class NarrowRangeBlock : public DialogBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)

public:
    Q_INVOKABLE NarrowRangeBlock() = default;

protected:
    LevelDialog *makeDialog() override
    {
        auto *dialog = new LevelDialog;
        dialog->level->setMaximum(100);
        return dialog;
    }
};

#include "narrowrangeblock.moc"
