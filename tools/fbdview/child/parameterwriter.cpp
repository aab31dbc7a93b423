#include "parameterwriter.h"

#include "quoting.h"
#include "systemio.h"

#include <cblock.h>

#include <QMetaEnum>

#include <climits>
#include <cmath>
#include <limits>

namespace {
// Whole numbers beyond this are not exact in a JSON number, so they cannot be trusted.
constexpr double kLargestExactDouble = 9007199254740992.0;

struct IntegerRange
{
    bool isSigned;
    qlonglong min;
    qulonglong max;
};

template<typename T> IntegerRange rangeOf()
{
    return {std::numeric_limits<T>::is_signed,
            qlonglong(std::numeric_limits<T>::min()),
            qulonglong(std::numeric_limits<T>::max())};
}

bool integerRange(int type, IntegerRange *range)
{
    switch (type) {
    case QMetaType::Int:
        *range = rangeOf<int>();
        return true;
    case QMetaType::UInt:
        *range = rangeOf<uint>();
        return true;
    case QMetaType::LongLong:
        *range = rangeOf<qlonglong>();
        return true;
    case QMetaType::ULongLong:
        *range = rangeOf<qulonglong>();
        return true;
    case QMetaType::Long:
        *range = rangeOf<long>();
        return true;
    case QMetaType::ULong:
        *range = rangeOf<ulong>();
        return true;
    case QMetaType::Short:
        *range = rangeOf<short>();
        return true;
    case QMetaType::UShort:
        *range = rangeOf<ushort>();
        return true;
    case QMetaType::Char:
        *range = rangeOf<char>();
        return true;
    case QMetaType::SChar:
        *range = rangeOf<signed char>();
        return true;
    case QMetaType::UChar:
        *range = rangeOf<uchar>();
        return true;
    default:
        return false;
    }
}

QString typeName(const QMetaProperty &property)
{
    return QString::fromUtf8(property.typeName());
}

QString expectation(const QMetaProperty &property)
{
    const QString name = QString::fromUtf8(property.name());
    IntegerRange range;
    if (property.isEnumType()) {
        const QMetaEnum enumerator = property.enumerator();
        QStringList keys;
        for (int i = 0; i < enumerator.keyCount(); ++i)
            keys.append(QString::fromUtf8(enumerator.key(i)));
        return QStringLiteral("%1 takes one of %2").arg(name, keys.join(QStringLiteral(", ")));
    }
    if (integerRange(property.userType(), &range)) {
        const QString min = range.isSigned ? QString::number(range.min) : QStringLiteral("0");
        return QStringLiteral("%1 takes a whole number from %2 to %3 (%4)")
                .arg(name, min, QString::number(range.max), typeName(property));
    }
    switch (property.userType()) {
    case QMetaType::Bool:
        return QStringLiteral("%1 takes true or false").arg(name);
    case QMetaType::Double:
    case QMetaType::Float:
        return QStringLiteral("%1 takes a finite number (%2)").arg(name, typeName(property));
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return QStringLiteral("%1 takes a text").arg(name);
    default:
        return QStringLiteral("%1 has the type %2, which fbdview cannot write")
                .arg(name, typeName(property));
    }
}

// Makes a variant of exactly the property's type from a whole number known to fit.
QVariant
integerValue(const QMetaProperty &property, const IntegerRange &range, qlonglong s, qulonglong u)
{
    QVariant value = range.isSigned ? QVariant(s) : QVariant(u);
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    value.convert(property.metaType());
#else
    value.convert(property.userType());
#endif
    return value;
}

bool fitsSigned(const IntegerRange &range, qlonglong value)
{
    return value >= range.min && (value < 0 || qulonglong(value) <= range.max);
}

bool fitsUnsigned(const IntegerRange &range, qulonglong value)
{
    return value <= range.max;
}

bool enumFromInteger(const QMetaProperty &property, qlonglong number, QVariant *value)
{
    const QMetaEnum enumerator = property.enumerator();
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        return false;
    if (!enumerator.isFlag() && !enumerator.valueToKey(int(number)))
        return false;
    *value = int(number);
    return true;
}

bool enumFromKey(const QMetaProperty &property, const QString &key, QVariant *value)
{
    const QMetaEnum enumerator = property.enumerator();
    bool ok = false;
    const QByteArray bytes = key.toUtf8();
    const int number = enumerator.isFlag() ? enumerator.keysToValue(bytes.constData(), &ok)
                                           : enumerator.keyToValue(bytes.constData(), &ok);
    if (ok)
        *value = number;
    return ok;
}
} // namespace

QJsonValue jsonValue(const QVariant &value)
{
    IntegerRange range;
    if (integerRange(value.userType(), &range)) {
        if (range.isSigned || value.toULongLong() <= qulonglong(LLONG_MAX))
            return QJsonValue(value.toLongLong());
        return QJsonValue(double(value.toULongLong()));
    }
    return QJsonValue::fromVariant(value);
}

ParameterWriter::ParameterWriter(CBlock *block)
    : m_block(block)
{
    m_connection = QObject::connect(
            block, &CBlock::signalErrorDisplay, block, [this](const QString &message) {
                m_errors.append(QJsonObject{{QStringLiteral("parameter"), m_parameter},
                                            {QStringLiteral("value"), m_value},
                                            {QStringLiteral("message"), message}});
            });
}

ParameterWriter::~ParameterWriter()
{
    QObject::disconnect(m_connection);
}

QVector<QMetaProperty> ParameterWriter::parameters(const QMetaObject *metaObject)
{
    QVector<QMetaProperty> result;
    for (int i = CBlock::staticMetaObject.propertyCount(); i < metaObject->propertyCount(); ++i) {
        const QMetaProperty property = metaObject->property(i);
        if (property.isUser())
            result.append(property);
    }
    return result;
}

bool ParameterWriter::find(const QMetaObject *metaObject,
                           const QString &name,
                           QMetaProperty *property,
                           QString *error)
{
    const QVector<QMetaProperty> all = parameters(metaObject);
    QStringList names;
    for (const QMetaProperty &candidate : all) {
        const QString candidateName = QString::fromUtf8(candidate.name());
        if (candidateName == name) {
            if (!candidate.isWritable()) {
                *error = QStringLiteral("the parameter %1 is read-only").arg(name);
                return false;
            }
            *property = candidate;
            return true;
        }
        names.append(candidateName);
    }
    *error = QStringLiteral("unknown parameter %1; the parameters of %2 are %3")
                     .arg(quoted(name),
                          QString::fromUtf8(metaObject->className()),
                          names.isEmpty() ? QStringLiteral("none")
                                          : names.join(QStringLiteral(", ")));
    return false;
}

bool ParameterWriter::fromText(const QMetaProperty &property,
                               const QString &text,
                               QVariant *value,
                               QString *error)
{
    const int type = property.userType();
    bool ok = false;
    // Qt's number parsers skip white space; a value with any is not a number as written.
    const bool bare = !text.isEmpty() && text.trimmed() == text;
    IntegerRange range;

    if (property.isEnumType()) {
        if (enumFromKey(property, text, value))
            return true;
        const qlonglong number = bare ? text.toLongLong(&ok, 10) : 0;
        ok = ok && enumFromInteger(property, number, value);
    } else if (integerRange(type, &range)) {
        if (range.isSigned) {
            const qlonglong number = bare ? text.toLongLong(&ok, 10) : 0;
            ok = ok && fitsSigned(range, number);
            if (ok)
                *value = integerValue(property, range, number, 0);
        } else {
            const qulonglong number
                    = bare && !text.startsWith(QLatin1Char('-')) ? text.toULongLong(&ok, 10) : 0;
            ok = ok && fitsUnsigned(range, number);
            if (ok)
                *value = integerValue(property, range, 0, number);
        }
    } else if (type == QMetaType::Bool) {
        ok = text == QLatin1String("true") || text == QLatin1String("false");
        if (ok)
            *value = text == QLatin1String("true");
    } else if (type == QMetaType::Double || type == QMetaType::Float) {
        const double number = bare ? text.toDouble(&ok) : 0;
        ok = ok && std::isfinite(number)
             && (type == QMetaType::Double
                 || std::fabs(number) <= std::numeric_limits<float>::max());
        if (ok)
            *value = type == QMetaType::Double ? QVariant(number) : QVariant(float(number));
    } else if (type == QMetaType::QString) {
        *value = text;
        ok = true;
    } else if (type == QMetaType::QByteArray) {
        *value = text.toUtf8();
        ok = true;
    }

    if (!ok)
        *error = QStringLiteral("%1, not %2").arg(expectation(property), quoted(text));
    return ok;
}

bool ParameterWriter::fromJson(const QMetaProperty &property,
                               const QJsonValue &json,
                               QVariant *value,
                               QString *error)
{
    const int type = property.userType();
    bool ok = false;
    IntegerRange range;
    const double number = json.toDouble();
    const bool whole = json.isDouble() && std::isfinite(number) && std::floor(number) == number
                       && std::fabs(number) <= kLargestExactDouble;

    if (property.isEnumType()) {
        if (json.isString())
            ok = enumFromKey(property, json.toString(), value);
        else
            ok = whole && enumFromInteger(property, qlonglong(number), value);
    } else if (integerRange(type, &range)) {
        if (whole && (range.isSigned || number >= 0)) {
            if (range.isSigned) {
                ok = fitsSigned(range, qlonglong(number));
                if (ok)
                    *value = integerValue(property, range, qlonglong(number), 0);
            } else {
                ok = fitsUnsigned(range, qulonglong(number));
                if (ok)
                    *value = integerValue(property, range, 0, qulonglong(number));
            }
        }
    } else if (type == QMetaType::Bool) {
        ok = json.isBool();
        if (ok)
            *value = json.toBool();
    } else if (type == QMetaType::Double || type == QMetaType::Float) {
        ok = json.isDouble() && std::isfinite(number)
             && (type == QMetaType::Double
                 || std::fabs(number) <= std::numeric_limits<float>::max());
        if (ok)
            *value = type == QMetaType::Double ? QVariant(number) : QVariant(float(number));
    } else if (type == QMetaType::QString) {
        ok = json.isString();
        if (ok)
            *value = json.toString();
    } else if (type == QMetaType::QByteArray) {
        ok = json.isString();
        if (ok)
            *value = json.toString().toUtf8();
    }

    if (!ok)
        *error = QStringLiteral("%1, not %2").arg(expectation(property), jsonText(json));
    return ok;
}

bool ParameterWriter::parseAssignments(const QMetaObject *metaObject,
                                       const QStringList &texts,
                                       QVector<Assignment> *assignments,
                                       QString *error)
{
    for (const QString &text : texts) {
        const int equals = text.indexOf(QLatin1Char('='));
        if (equals < 0) {
            *error = QStringLiteral("--set %1: expected NAME=VALUE").arg(quoted(text));
            return false;
        }
        Assignment assignment;
        if (!find(metaObject, text.left(equals), &assignment.property, error)
            || !fromText(assignment.property, text.mid(equals + 1), &assignment.value, error)) {
            error->prepend(QStringLiteral("--set: "));
            return false;
        }
        assignments->append(assignment);
    }
    return true;
}

void ParameterWriter::write(const Assignment &assignment)
{
    const char *name = assignment.property.name();
    m_parameter = QString::fromUtf8(name);
    m_value = jsonValue(assignment.value);
    if (!m_block->setProperty(name, assignment.value)) {
        m_errors.append(QJsonObject{
                {QStringLiteral("parameter"), m_parameter},
                {QStringLiteral("value"), m_value},
                {QStringLiteral("message"), QStringLiteral("the block did not take the value")}});
    }
    m_parameter = QJsonValue::Null;
    m_value = QJsonValue::Null;
}

void ParameterWriter::writeAll(const QVector<Assignment> &assignments)
{
    for (const Assignment &assignment : assignments)
        write(assignment);
}

QJsonObject ParameterWriter::values() const
{
    QJsonObject result;
    const auto propertyList = parameters(m_block->metaObject());
    for (const QMetaProperty &property : propertyList)
        result.insert(QString::fromUtf8(property.name()), jsonValue(property.read(m_block)));
    return result;
}
