/*
 * Turns command-line texts and JSON values into variants of a block parameter's type, and reads
 * parameters back as JSON. Both readers fill an Input with the readings the value allows;
 * convert() then picks the one the property's type takes, and expectation() words the error when
 * none fits. A property has to be looked up with find() first, as parseAssignments() does, because
 * its type decides the conversion. BlockMessages stands apart: it gathers a block's messages for
 * as long as it lives.
 */
#include "parameterwriter.h"

#include "childchannel.h"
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

// The bounds differ in type so that one struct can hold both the lowest qlonglong and the highest
// qulonglong. For an unsigned type min is 0.
struct IntegerRange
{
    bool isSigned;
    qlonglong min;
    qulonglong max;
};

// Taken from the compiler's own limits, since long and the sign of char differ between platforms:
// char may run from -128 to 127 or from 0 to 255.
template<typename T> IntegerRange rangeOf()
{
    return {std::numeric_limits<T>::is_signed,
            qlonglong(std::numeric_limits<T>::min()),
            qulonglong(std::numeric_limits<T>::max())};
}

// Tells whole number types from the others; range is left untouched when the answer is false. Bool
// is not among them, so true and 1 stay different kinds of value.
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

// Takes the cases in the order convert() does, so that the message describes the rule that refused
// the value. A type added to one needs its case in the other.
QString expectation(const QMetaProperty &property)
{
    const QString name = QString::fromUtf8(property.name());
    IntegerRange range;
    // Enums come before whole numbers because Qt can report an enum property's type as int, and
    // the message would then give a range instead of the keys.
    if (property.isEnumType()) {
        const QMetaEnum enumerator = property.enumerator();
        QStringList keys;
        for (int i = 0; i < enumerator.keyCount(); ++i)
            keys.append(QString::fromUtf8(enumerator.key(i)));
        return QStringLiteral("%1 takes one of %2").arg(name, keys.join(QStringLiteral(", ")));
    }
    if (integerRange(property.userType(), &range)) {
        const QString min = range.isSigned ? QString::number(range.min) : QStringLiteral("0");
        // For a short called gain this reads "gain takes a whole number from -32768 to 32767
        // (short)".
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
    // Only the argument that matches the range's sign is used; callers pass 0 for the other. The
    // 64-bit variant is then converted in place, so a short parameter gets a short and not a
    // qlonglong.
    QVariant value = range.isSigned ? QVariant(s) : QVariant(u);
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    value.convert(property.metaType());
#else
    value.convert(property.userType());
#endif
    return value;
}

// A negative value must skip the second comparison: cast to qulonglong, -1 would become
// 18446744073709551615 and exceed every signed maximum. For a short, -1 passes, while 40000 fails
// against 32767.
bool fitsSigned(const IntegerRange &range, qlonglong value)
{
    return value >= range.min && (value < 0 || qulonglong(value) <= range.max);
}

// The lower bound needs no test, as it is 0 for the unsigned types this is called for.
bool fitsUnsigned(const IntegerRange &range, qulonglong value)
{
    return value <= range.max;
}

bool enumFromInteger(const QMetaProperty &property, qlonglong number, QVariant *value)
{
    const QMetaEnum enumerator = property.enumerator();
    // QMetaEnum works with int, so the range is tested before the casts below; 4294967297 would
    // otherwise be cut to 1 and could match an enumerator.
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        return false;
    // A plain enum takes only numbers that have a key. Flags take any int, because a combination
    // such as 1|2 need not have a key of its own.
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
    // keysToValue() reads several names joined by |, keyToValue() just one. The variant is set
    // only when the lookup succeeds.
    const int number = enumerator.isFlag() ? enumerator.keysToValue(bytes.constData(), &ok)
                                           : enumerator.keyToValue(bytes.constData(), &ok);
    if (ok)
        *value = number;
    return ok;
}

// A value as written, read every way it can be: the parameter's type picks the one it takes.
struct Input
{
    QString text;
    // Each reading counts only when its flag is set; the default beside an unset flag means
    // nothing.
    bool isText = false;
    // The name of an enumerator, or of flags joined by |.
    QString key;
    bool isKey = false;
    bool boolean = false;
    bool isBool = false;
    // One number can have both whole readings: 5 has both, -5 only the signed one, and the text
    // 18446744073709551615 only the unsigned one.
    qlonglong signedWhole = 0;
    bool isSigned = false;
    qulonglong unsignedWhole = 0;
    bool isUnsigned = false;
    double number = 0;
    bool isNumber = false;
};

// The one type dispatch of both readers: false when the input is no value of the type.
bool convert(const QMetaProperty &property, const Input &input, QVariant *value)
{
    const int type = property.userType();
    IntegerRange range;
    if (property.isEnumType()) {
        // The name is tried first, then the number. A command-line text always has a key reading,
        // so "2" fails as a name here and still gets its chance as a number below.
        if (input.isKey && enumFromKey(property, input.key, value))
            return true;
        return input.isSigned && enumFromInteger(property, input.signedWhole, value);
    }
    if (integerRange(type, &range)) {
        if (range.isSigned) {
            if (!input.isSigned || !fitsSigned(range, input.signedWhole))
                return false;
            *value = integerValue(property, range, input.signedWhole, 0);
            return true;
        }
        if (!input.isUnsigned || !fitsUnsigned(range, input.unsignedWhole))
            return false;
        *value = integerValue(property, range, 0, input.unsignedWhole);
        return true;
    }
    switch (type) {
    case QMetaType::Bool:
        if (input.isBool)
            *value = input.boolean;
        return input.isBool;
    case QMetaType::Double:
    case QMetaType::Float: {
        // Infinity and NaN are refused for both types. The float limit is tested before the cast:
        // 1e39 is a valid double but lies above the largest float, about 3.4e38.
        const bool ok = input.isNumber && std::isfinite(input.number)
                        && (type == QMetaType::Double
                            || std::fabs(input.number) <= std::numeric_limits<float>::max());
        if (ok)
            *value = type == QMetaType::Double ? QVariant(input.number)
                                               : QVariant(float(input.number));
        return ok;
    }
    case QMetaType::QString:
        if (input.isText)
            *value = input.text;
        return input.isText;
    case QMetaType::QByteArray:
        if (input.isText)
            *value = input.text.toUtf8();
        return input.isText;
    default:
        return false;
    }
}
} // namespace

QJsonValue jsonValue(const QVariant &value)
{
    IntegerRange range;
    if (integerRange(value.userType(), &range)) {
        // Unsigned values up to LLONG_MAX go the same way as signed ones. Larger ones would turn
        // negative as qlonglong, so they go as a double, which rounds: 18446744073709551615
        // becomes 18446744073709551616.
        if (range.isSigned || value.toULongLong() <= qulonglong(LLONG_MAX))
            return QJsonValue(value.toLongLong());
        return QJsonValue(double(value.toULongLong()));
    }
    return QJsonValue::fromVariant(value);
}

// The functor keeps a pointer to this object, which therefore must not move while connected; the
// deleted copy operations see to that. The block is also the context object, so the connection
// ends with it.
BlockMessages::BlockMessages(CBlock *block, std::function<void(const QString &)> onMessage)
{
    // A block may override connectNotify(), which runs now.
    const NamedCall call(QStringLiteral("connectNotify"));
    // Disconnected as this goes, before what the functor reaches.
    m_connection
            = QObject::connect(block,
                               &CBlock::signalErrorDisplay,
                               block,
                               [this, onMessage = std::move(onMessage)](const QString &message) {
                                   // With a functor given, nothing is stored: messages() stays
                                   // empty and isEmpty() stays true.
                                   if (onMessage)
                                       onMessage(message);
                                   else
                                       m_messages.append(message);
                               });
}

BlockMessages::~BlockMessages()
{
    // As with connecting, the block may override what runs here. If the block went first, its
    // connection is already gone and disconnect() merely returns false.
    const NamedCall call(QStringLiteral("disconnectNotify"));
    QObject::disconnect(m_connection);
}

QVector<QMetaProperty> ParameterWriter::parameters(const QMetaObject *metaObject)
{
    QVector<QMetaProperty> result;
    // Qt numbers inherited properties first, so starting at CBlock's count skips exactly its own.
    // The class must therefore be CBlock or derive from it.
    for (int i = CBlock::staticMetaObject.propertyCount(); i < metaObject->propertyCount(); ++i) {
        const QMetaProperty property = metaObject->property(i);
        if (property.isUser())
            result.append(property);
    }
    return result;
}

// Searches the list from parameters(), so a name that only CBlock itself or a non-user property
// bears is unknown. The match is case-sensitive; property is set only on success, error only on
// failure.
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
            // The one a host reaches by name: a subclass's property hides its base's.
            const QMetaProperty reached
                    = metaObject->property(metaObject->indexOfProperty(candidate.name()));
            if (!reached.isWritable()) {
                *error = QStringLiteral("the parameter %1 is read-only").arg(name);
                return false;
            }
            *property = reached;
            return true;
        }
        names.append(candidateName);
    }
    *error = QStringLiteral("unknown parameter %1; the parameters of %2 are %3")
                     .arg(echoed(name),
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
    // Qt's number parsers skip white space; a value with any is not a number as written.
    const bool bare = !text.isEmpty() && text.trimmed() == text;
    Input input;
    input.text = text;
    input.isText = true;
    input.key = text;
    input.isKey = true;
    // Only these two spellings are boolean; "True" and "1" are refused.
    input.isBool = text == QLatin1String("true") || text == QLatin1String("false");
    input.boolean = text == QLatin1String("true");
    if (bare) {
        input.signedWhole = text.toLongLong(&input.isSigned, 10);
        // A text with a minus gets no unsigned reading, so "-1" cannot reach an unsigned parameter
        // as a wrapped number.
        if (!text.startsWith(QLatin1Char('-')))
            input.unsignedWhole = text.toULongLong(&input.isUnsigned, 10);
        // "inf" and "nan" parse as numbers here; convert() refuses them.
        input.number = text.toDouble(&input.isNumber);
    }
    const bool ok = convert(property, input, value);
    if (!ok)
        *error = QStringLiteral("%1, not %2").arg(expectation(property), echoed(text));
    return ok;
}

bool ParameterWriter::fromJson(const QMetaProperty &property,
                               const QJsonValue &json,
                               QVariant *value,
                               QString *error)
{
    Input input;
    // The JSON kind alone sets the flags: the string "5" is no number, and the number 5 is no
    // text. A string may still name an enumerator.
    input.isText = input.isKey = json.isString();
    input.text = input.key = json.toString();
    input.isBool = json.isBool();
    input.boolean = json.toBool();
    input.isNumber = json.isDouble();
    input.number = json.toDouble();
    const double number = input.number;
    // JSON has one number kind, so 3.0 is as whole as 3, while 2.5 is not.
    const bool whole = json.isDouble() && std::isfinite(number) && std::floor(number) == number
                       && std::fabs(number) <= kLargestExactDouble;
    input.isSigned = whole;
    // Cast only once the number is known to be whole and within the limit; casting a double that
    // qlonglong cannot hold is undefined.
    input.signedWhole = whole ? qlonglong(number) : 0;
    input.isUnsigned = whole && number >= 0;
    input.unsignedWhole = input.isUnsigned ? qulonglong(number) : 0;
    const bool ok = convert(property, input, value);
    if (!ok)
        *error = QStringLiteral("%1, not %2").arg(expectation(property), echoed(json));
    return ok;
}

// Stops at the first bad text, leaving the assignments parsed before it in the list. A name given
// twice yields two assignments.
bool ParameterWriter::parseAssignments(const QMetaObject *metaObject,
                                       const QStringList &texts,
                                       QVector<Assignment> *assignments,
                                       QString *error)
{
    for (const QString &text : texts) {
        // Split at the first equals sign, so the value may contain more: "label=a=b" sets label to
        // "a=b". "label=" gives an empty value.
        const int equals = text.indexOf(QLatin1Char('='));
        if (equals < 0) {
            *error = QStringLiteral("--set %1: expected NAME=VALUE").arg(quoted(text));
            return false;
        }
        Assignment assignment;
        // find() has to succeed first, since fromText() converts by the property it fills in.
        // Whichever fails has written the error that gets the prefix.
        if (!find(metaObject, text.left(equals), &assignment.property, error)
            || !fromText(assignment.property, text.mid(equals + 1), &assignment.value, error)) {
            error->prepend(QStringLiteral("--set: "));
            return false;
        }
        assignments->append(assignment);
    }
    return true;
}

QJsonObject ParameterWriter::values(CBlock *block)
{
    QJsonObject result;
    const auto propertyList = parameters(block->metaObject());
    for (const QMetaProperty &property : propertyList) {
        const NamedCall call(QStringLiteral("a property read"));
        // Where a subclass redeclares a parameter, the list holds both; the subclass's comes later
        // and its value replaces the earlier one under that name.
        result.insert(QString::fromUtf8(property.name()), jsonValue(property.read(block)));
    }
    return result;
}
