#include "dialogblock.h"

// Its dialog's reject() accepts, so that Escape and closing the window keep the changes.
class AcceptingDialog : public LevelDialog
{
public:
    void reject() override { accept(); }
};

class RejectAcceptsBlock : public DialogBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)

public:
    Q_INVOKABLE RejectAcceptsBlock() = default;

protected:
    LevelDialog *makeDialog() override { return new AcceptingDialog; }
};

#include "rejectacceptsblock.moc"
