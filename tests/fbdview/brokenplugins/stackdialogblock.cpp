#include "dialogblock.h"

// Runs its dialog on the stack, which a host that deletes the dialog destroys twice.
class StackDialogBlock : public DialogBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)

public:
    Q_INVOKABLE StackDialogBlock() = default;

    void editParam(const QString &) override
    {
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            return;
        QPointer<StackDialogBlock> self(this);
        LevelDialog dialog;
        load(&dialog);
        const int result = dialog.exec();
        if (self)
            store(&dialog, result);
    }
};

#include "stackdialogblock.moc"
