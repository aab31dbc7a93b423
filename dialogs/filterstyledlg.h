#pragma once

#include <QDialog>
#include <QString>

class Ui_FilterStyleDlg;

// Edits the two filter switches of a block. It has no buttons: the caller reads getFilter
// however the dialog was closed.
class FilterStyleDlg : public QDialog
{
    Q_OBJECT

public:
    explicit FilterStyleDlg(QWidget *parent = nullptr);
    ~FilterStyleDlg() override;

    // Sets the check boxes from a filter settings text; what cannot be read is left as it was.
    void setFilter(QString text);
    // The canonical filter settings text of the check boxes' current states.
    QString getFilter() const;

private:
    Ui_FilterStyleDlg *ui;
};
