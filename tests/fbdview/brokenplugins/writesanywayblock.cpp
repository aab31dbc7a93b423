#include "dialogblock.h"

// Writes the dialog's values back however it closed, Cancel too.
class WritesAnywayBlock : public DialogBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)

public:
    Q_INVOKABLE WritesAnywayBlock() = default;

protected:
    void store(LevelDialog *dialog, int) override { DialogBlock::store(dialog, QDialog::Accepted); }
};

#include "writesanywayblock.moc"
