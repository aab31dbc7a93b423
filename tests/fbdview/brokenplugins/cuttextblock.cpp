/*
 * Edits one text parameter in a modal dialog built on the spot. The stored label fills the line
 * edit, and an accepted dialog writes the edit's text back through the Label property.
 */
#include "sampleblock.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

// clazy:excludeall=qproperty-without-notify

// Its line edit holds four characters, so that OK cuts a longer label the block holds.
class CutTextBlock : public SampleBlock
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "FBD Interface/1.0")
    Q_INTERFACES(CBlock)
    Q_PROPERTY(QString Label READ label WRITE setLabel USER true)

public:
    Q_INVOKABLE CutTextBlock() { setProperty("_ValueEditType_Label", 2); }

    QString paramShowName(const QString &name) const override
    {
        return name == QLatin1String("Label") ? QStringLiteral("Sample label")
                                              : SampleBlock::paramShowName(name);
    }
    void editParam(const QString &) override
    {
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            return;
        QPointer<CutTextBlock> self(this);
        QPointer<QDialog> dialog = new QDialog;
        auto *edit = new QLineEdit(m_label, dialog);
        // Setting the limit truncates text already in the edit, so a stored "Sample" becomes
        // "Samp" before the user types, and OK alone writes that back.
        edit->setMaxLength(4);
        auto *buttons
                = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
        auto *layout = new QVBoxLayout(dialog);
        layout->addWidget(edit);
        layout->addWidget(buttons);
        QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
        // The event loop in exec() can outlive the block or the dialog. A null self rules out
        // touching members, and a null dialog means its child edit is gone too.
        if (dialog->exec() == QDialog::Accepted && self && dialog)
            setProperty("Label", edit->text());
        delete dialog;
    }

    QString label() const { return m_label; }
    void setLabel(const QString &label) { m_label = label; }

private:
    QString m_label;
};

#include "cuttextblock.moc"
