/*
 * Replaces the inherited editParam() with one that fills a LevelDialog, runs it modally and copies
 * level and ratio back on acceptance.
 */
#include "dialogblock.h"

// Guards its dialog across exec() but not itself, and writes to itself after.
class WritesAfterDeleteBlock : public DialogBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)

public:
    Q_INVOKABLE WritesAfterDeleteBlock() = default;

    void editParam(const QString &) override
    {
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            return;
        // Turns null if the dialog is deleted during exec(), so the values are not read and the
        // last delete does nothing.
        QPointer<LevelDialog> dialog = new LevelDialog;
        load(dialog);
        const int result = dialog->exec();
        ++m_edits;
        if (dialog && result == QDialog::Accepted) {
            setProperty("Level", dialog->level->value());
            setProperty("Ratio", dialog->ratio->value());
        }
        delete dialog;
    }

private:
    int m_edits = 0;
};

#include "writesafterdeleteblock.moc"
