/*
 * Passes the limit and the label straight to and from the form's widgets, which hold the only
 * copy, so a caller must read both before deleting the dialog.
 */
#include "pulsecounterdlg.h"

#include "ui_pulsecounterdlg.h"

PulseCounterDlg::PulseCounterDlg(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::PulseCounterDlg)
{
    ui->setupUi(this);
}

PulseCounterDlg::~PulseCounterDlg()
{
    delete ui;
}

int PulseCounterDlg::limit() const
{
    return ui->limit_sb->value();
}

void PulseCounterDlg::setLimit(int limit)
{
    ui->limit_sb->setValue(limit);
}

QString PulseCounterDlg::label() const
{
    return ui->label_le->text();
}

void PulseCounterDlg::setLabel(const QString &label)
{
    ui->label_le->setText(label);
}
