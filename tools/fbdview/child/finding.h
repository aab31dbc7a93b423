#pragma once

#include <QString>
#include <QStringList>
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

// Items of a finding's reason, in one line.
inline QString listOf(const QStringList &items)
{
    return items.join(QStringLiteral(", "));
}
