// Does not compile: the audit must fail on it, not pass it unseen.
#include <QString>

QString broken(const QString &text
{
    return text.chopped(1);
}
