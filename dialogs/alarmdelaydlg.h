#pragma once

#include <QDialog>
#include <QString>

class Ui_AlarmDelayDlg;

// Edits a block's delay time and its two filter switches together; OK accepts, Cancel rejects.
class AlarmDelayDlg : public QDialog
{
    Q_OBJECT

public:
    explicit AlarmDelayDlg(QWidget *parent = nullptr);
    ~AlarmDelayDlg() override;

    // Shows the delay time in seconds, held within kMinDelayTime to kMaxDelayTime.
    void setDelayTime(int seconds);
    // The delay time in seconds that the spin box shows.
    int getDelayTime() const;
    // Sets the check boxes from a filter settings text; what cannot be read is left as it was.
    void setFilter(QString text);
    // The canonical filter settings text of the check boxes' current states.
    QString getFilter() const;

private:
    Ui_AlarmDelayDlg *ui;
};
