#include "dialogblock.h"

// Its Cancel button is wired to accept(), so that Cancel keeps what the user changed.
class CancelAcceptsBlock : public DialogBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)

public:
    Q_INVOKABLE CancelAcceptsBlock() = default;

protected:
    LevelDialog *makeDialog() override
    {
        auto *dialog = new LevelDialog;
        QObject::disconnect(dialog->buttons, &QDialogButtonBox::rejected, nullptr, nullptr);
        QObject::connect(dialog->buttons, &QDialogButtonBox::rejected, dialog, &QDialog::accept);
        return dialog;
    }
};

#include "cancelacceptsblock.moc"
