#include "alarmdelaydlg.h"

#include "delaytime.h"
#include "filtersettings.h"
#include "focusselectsall.h"
#include "ui_alarmdelaydlg.h"

AlarmDelayDlg::AlarmDelayDlg(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui_AlarmDelayDlg)
{
    ui->setupUi(this);
    // The range is the block's, from the one place that holds it, not from the form.
    ui->spinBox->setRange(kMinDelayTime, kMaxDelayTime);
    // The spin box has the focus when the dialog opens: a value typed then replaces the one shown.
    new FocusSelectsAll(ui->spinBox);
    connect(ui->ok, &QAbstractButton::clicked, this, &QDialog::accept);
    connect(ui->cancel, &QAbstractButton::clicked, this, &QDialog::reject);
}

AlarmDelayDlg::~AlarmDelayDlg()
{
    delete ui;
}

void AlarmDelayDlg::setDelayTime(int seconds)
{
    ui->spinBox->setValue(seconds);
}

int AlarmDelayDlg::getDelayTime() const
{
    return ui->spinBox->value();
}

void AlarmDelayDlg::setFilter(QString text)
{
    readFilterSettings(text, ui->confirm_ck, ui->return_ck);
}

QString AlarmDelayDlg::getFilter() const
{
    return writeFilterSettings(ui->confirm_ck->isChecked(), ui->return_ck->isChecked());
}
