#include "sampleblock.h"

// Never deletes its dialog after exec(); hidden, it stays until the process ends.
class LeakingDialogBlock : public SampleBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)

public:
    Q_INVOKABLE LeakingDialogBlock() = default;

    void editParam(const QString &) override
    {
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            return;
        auto *dialog = new QDialog;
        dialog->setWindowTitle(blockShowName());
        dialog->exec();
    }
};

#include "leakingdialogblock.moc"
