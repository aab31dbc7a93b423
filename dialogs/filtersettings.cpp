#include "filtersettings.h"

#include <QCheckBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QVariantHash>

namespace {

const QString kConfirmKey = QStringLiteral("filter_confirm");
const QString kReturnKey = QStringLiteral("filter_return");

void applyMember(const QJsonObject &object, const QString &key, QCheckBox *box)
{
    if (!box)
        return;
    // A missing member reads as undefined, which no member of a parsed document can be.
    const QJsonValue member = object.value(key);
    if (member.isUndefined())
        return;
    // toInt gives the fallback 0 for anything but a whole number in the int range, so a
    // string, a bool or a fraction unchecks the box while 2 or -1 leave it alone.
    switch (member.toInt(0)) {
    case 0:
        box->setChecked(false);
        break;
    case 1:
        box->setChecked(true);
        break;
    default:
        break;
    }
}

} // namespace

void readFilterSettings(const QString &text, QCheckBox *confirm, QCheckBox *ret)
{
    if (text.isEmpty())
        return;
    // A text that does not parse gives a null document, which is no object either.
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isObject())
        return;
    const QJsonObject object = document.object();
    applyMember(object, kConfirmKey, confirm);
    applyMember(object, kReturnKey, ret);
}

QString writeFilterSettings(bool confirm, bool ret)
{
    QVariantHash settings;
    settings.insert(kConfirmKey, confirm ? 1 : 0);
    settings.insert(kReturnKey, ret ? 1 : 0);
    const QJsonDocument document(QJsonObject::fromVariantHash(settings));
    return QString::fromUtf8(document.toJson(QJsonDocument::Compact));
}
