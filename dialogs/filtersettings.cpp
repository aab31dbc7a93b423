#include "filtersettings.h"

#include <QCheckBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QVariantHash>

namespace {

const QString kConfirmKey = QStringLiteral("filter_confirm");
const QString kReturnKey = QStringLiteral("filter_return");

void applyMember(const QJsonObject &object, QLatin1String key, QCheckBox *box)
{
    if (!box)
        return;
    // A Latin-1 key is matched without making a QString of it; a missing member reads as
    // undefined, which no member of a parsed document can be.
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

namespace {
// The writer's four texts, indexed by confirm + 2 * return, made once by the writing rules.
const QString *canonicalTexts()
{
    static const QString texts[] = {
            writeCanonical(false, false),
            writeCanonical(true, false),
            writeCanonical(false, true),
            writeCanonical(true, true),
    };
    return texts;
}

// One of the writer's texts is read by looking at it: what the dialogs stored is almost
// always one of them, and the answer is the same as the JSON reader's.
bool readCanonical(const QString &text, QCheckBox *confirm, QCheckBox *ret)
{
    // {"filter_confirm":C,"filter_return":R}
    constexpr int kConfirmAt = 18;
    constexpr int kReturnAt = 36;
    if (text.size() != 38)
        return false;
    const QChar c = text.at(kConfirmAt);
    const QChar r = text.at(kReturnAt);
    if ((c != QLatin1Char('0') && c != QLatin1Char('1'))
        || (r != QLatin1Char('0') && r != QLatin1Char('1')))
        return false;
    const bool on = c == QLatin1Char('1');
    const bool back = r == QLatin1Char('1');
    if (text != canonicalTexts()[int(on) + 2 * int(back)])
        return false;
    if (confirm)
        confirm->setChecked(on);
    if (ret)
        ret->setChecked(back);
    return true;
}
} // namespace

void readFilterSettings(const QString &text, QCheckBox *confirm, QCheckBox *ret)
{
    if (!readCanonical(text, confirm, ret))
        readFilterSettingsByJson(text, confirm, ret);
}

void readFilterSettingsByJson(const QString &text, QCheckBox *confirm, QCheckBox *ret)
{
    if (text.isEmpty())
        return;
    // A text that does not parse gives a null document, which is no object either.
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isObject())
        return;
    const QJsonObject object = document.object();
    applyMember(object, QLatin1String("filter_confirm"), confirm);
    applyMember(object, QLatin1String("filter_return"), ret);
}

QString writeFilterSettings(bool confirm, bool ret)
{
    return canonicalTexts()[int(confirm) + 2 * int(ret)];
}

QString writeCanonical(bool confirm, bool ret)
{
    QVariantHash settings;
    settings.insert(kConfirmKey, confirm ? 1 : 0);
    settings.insert(kReturnKey, ret ? 1 : 0);
    const QJsonDocument document(QJsonObject::fromVariantHash(settings));
    return QString::fromUtf8(document.toJson(QJsonDocument::Compact));
}
