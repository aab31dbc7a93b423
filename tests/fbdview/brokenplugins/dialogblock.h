/*
 * Supplies a working level and ratio editor whose steps derived blocks can replace one at a time.
 * editParam() gets a dialog from makeDialog(), fills it with load(), runs it and hands the result
 * to store(). Values return by property name, so they pass through the range-checking setters.
 */
#pragma once

#include "sampleblock.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QPointer>
#include <QSpinBox>
#include <QVBoxLayout>

// clazy:excludeall=qproperty-without-notify

// A dialog with OK and Cancel that edits a level and a ratio.
class LevelDialog : public QDialog
{
public:
    LevelDialog()
    {
        auto *layout = new QVBoxLayout(this);
        level = new QSpinBox(this);
        level->setObjectName(QStringLiteral("level_sb"));
        level->setRange(0, 1000);
        ratio = new QDoubleSpinBox(this);
        ratio->setObjectName(QStringLiteral("ratio_sb"));
        ratio->setRange(0, 1);
        // The box rounds a value as it is set: with two decimals, 0.123 would become 0.12 and OK
        // would store that.
        ratio->setDecimals(17);
        ratio->setSingleStep(0.1);
        buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        layout->addWidget(level);
        layout->addWidget(ratio);
        layout->addWidget(buttons);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    }

    QSpinBox *level;
    QDoubleSpinBox *ratio;
    QDialogButtonBox *buttons;
};

// A block whose own dialog edits its two parameters as a host expects: given the block's
// values, written back by name only when accepted, the block and the dialog guarded across
// exec(). Each broken plug-in of this kind spoils one of these.
class DialogBlock : public SampleBlock
{
    Q_OBJECT
    Q_PROPERTY(double Ratio READ ratio WRITE setRatio USER true)

public:
    DialogBlock() { setProperty("_ValueEditType_Ratio", 1); }

    QString paramShowName(const QString &name) const override
    {
        return name == QLatin1String("Ratio") ? QStringLiteral("Sample ratio")
                                              : SampleBlock::paramShowName(name);
    }
    void editParam(const QString &) override
    {
        // Widgets need a QApplication; under a plain QCoreApplication, or none, the call returns
        // without a dialog.
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            return;
        QPointer<DialogBlock> self(this);
        QPointer<LevelDialog> dialog = makeDialog();
        load(dialog);
        const int result = dialog->exec();
        // Either object may be destroyed while exec() runs, and store() is a virtual call on this
        // block, so both are checked first. A rejected result is passed on too; store() decides
        // what to do with it.
        if (self && dialog)
            store(dialog, result);
        delete dialog;
    }

    double ratio() const { return m_ratio; }
    void setRatio(double ratio)
    {
        // Written as a negated range test so that NaN, for which both comparisons are false, is
        // refused as well.
        if (!(ratio >= 0 && ratio <= 1)) {
            Q_EMIT signalErrorDisplay(QStringLiteral("Ratio is 0 to 1"));
            return;
        }
        m_ratio = ratio;
    }
    void setLevel(int level) override
    {
        if (level < 0 || level > 1000) {
            Q_EMIT signalErrorDisplay(QStringLiteral("Level is 0 to 1000"));
            return;
        }
        SampleBlock::setLevel(level);
    }

protected:
    // The caller deletes the returned dialog, so an override must allocate it with new.
    virtual LevelDialog *makeDialog() { return new LevelDialog; }
    virtual void load(LevelDialog *dialog)
    {
        dialog->level->setValue(getLevel());
        dialog->ratio->setValue(ratio());
    }
    virtual void store(LevelDialog *dialog, int result)
    {
        if (result != QDialog::Accepted)
            return;
        setProperty("Level", dialog->level->value());
        setProperty("Ratio", dialog->ratio->value());
    }

private:
    double m_ratio = 0.5;
};
