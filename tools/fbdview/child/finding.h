#pragma once

#include <QString>
#include <QVector>

// One finding of a conformance check: the check's name and why it passed or not.
struct Finding
{
    enum Status { Ok, Warn, Fail };
    Status status;
    QString check;
    QString reason;
};

using FindingList = QVector<Finding>;
