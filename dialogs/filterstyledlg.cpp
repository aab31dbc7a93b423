/*
 * Carries a filter settings text into two check boxes and back; the boxes hold the only state, so
 * an unreadable member comes back as its box's earlier state.
 */
#include "filterstyledlg.h"

#include "filtersettings.h"
#include "ui_filterstyledlg.h"

FilterStyleDlg::FilterStyleDlg(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui_FilterStyleDlg)
{
    ui->setupUi(this);
}

FilterStyleDlg::~FilterStyleDlg()
{
    delete ui;
}

void FilterStyleDlg::setFilter(QString text)
{
    readFilterSettings(text, ui->confirm_ck, ui->return_ck);
}

QString FilterStyleDlg::getFilter() const
{
    return writeFilterSettings(ui->confirm_ck->isChecked(), ui->return_ck->isChecked());
}
