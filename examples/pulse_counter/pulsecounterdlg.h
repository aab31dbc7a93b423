#pragma once

#include <QDialog>

namespace Ui {
class PulseCounterDlg;
}

// Edits the count limit and the label of a pulse counter.
class PulseCounterDlg : public QDialog
{
    Q_OBJECT

public:
    explicit PulseCounterDlg(QWidget *parent = nullptr);
    ~PulseCounterDlg() override;

    int limit() const;
    void setLimit(int limit);
    QString label() const;
    void setLabel(const QString &label);

private:
    Ui::PulseCounterDlg *ui;
};
