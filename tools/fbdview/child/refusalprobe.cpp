#include "refusalprobe.h"

#include "parameterwriter.h"
#include "quoting.h"

#include <cblock.h>

#include <QMetaProperty>

#include <cmath>
#include <limits>

namespace {
// Longer texts are told by their length.
constexpr int kShownTextLength = 24;
// A text longer than any a parameter is likely to take.
constexpr int kLongText = 100000;
constexpr long long kHuge = 1000000000LL;

template<typename T> QVariantList integers(const QVariant &current)
{
    QVariantList values{QVariant::fromValue(std::numeric_limits<T>::min())};
    if (std::numeric_limits<T>::is_signed)
        values.append(QVariant::fromValue(T(-1)));
    if (kHuge < static_cast<long long>(std::numeric_limits<T>::max() / 2))
        values.append(QVariant::fromValue(T(kHuge)));
    values.append(QVariant::fromValue(std::numeric_limits<T>::max()));
    values.append(current);
    return values;
}

// A third is a value that a setter rounding to a few places stores as another.
template<typename T> QVariantList floatingPoint(const QVariant &current)
{
    return {QVariant::fromValue(std::numeric_limits<T>::lowest()),
            QVariant::fromValue(T(-1)),
            QVariant::fromValue(T(1) / T(3)),
            QVariant::fromValue(T(kHuge)),
            QVariant::fromValue(std::numeric_limits<T>::max()),
            QVariant::fromValue(std::numeric_limits<T>::quiet_NaN()),
            current};
}

// The values written to a parameter whose current value is current; none for a type that
// is not written here.
QVariantList probes(int type, const QVariant &current)
{
    switch (type) {
    case QMetaType::Char:
        return integers<char>(current);
    case QMetaType::SChar:
        return integers<signed char>(current);
    case QMetaType::UChar:
        return integers<unsigned char>(current);
    case QMetaType::Short:
        return integers<short>(current);
    case QMetaType::UShort:
        return integers<unsigned short>(current);
    case QMetaType::Int:
        return integers<int>(current);
    case QMetaType::UInt:
        return integers<unsigned int>(current);
    case QMetaType::Long:
        return integers<long>(current);
    case QMetaType::ULong:
        return integers<unsigned long>(current);
    case QMetaType::LongLong:
        return integers<qlonglong>(current);
    case QMetaType::ULongLong:
        return integers<qulonglong>(current);
    case QMetaType::Float:
        return floatingPoint<float>(current);
    case QMetaType::Double:
        return floatingPoint<double>(current);
    case QMetaType::QString:
        return {QStringLiteral("-1"),
                QStringLiteral("NaN"),
                QString(kLongText, QLatin1Char('x')),
                current};
    case QMetaType::QByteArray:
        return {QByteArray("-1"), QByteArray("NaN"), QByteArray(kLongText, 'x'), current};
    case QMetaType::Bool:
        return {!current.toBool(), current};
    default:
        return {};
    }
}

// Whether a and b are one value of the parameter's type: doubles exactly and NaN as NaN, a
// float after conversion to float, texts and the rest exactly.
bool same(int type, const QVariant &a, const QVariant &b)
{
    if (type == QMetaType::Double) {
        const double x = a.toDouble();
        const double y = b.toDouble();
        return (std::isnan(x) && std::isnan(y)) || x == y;
    }
    if (type == QMetaType::Float) {
        const float x = a.toFloat();
        const float y = b.toFloat();
        return (std::isnan(x) && std::isnan(y)) || x == y;
    }
    if (type == QMetaType::QString)
        return a.toString() == b.toString();
    if (type == QMetaType::QByteArray)
        return a.toByteArray() == b.toByteArray();
    return a == b;
}

QString shown(const QVariant &value)
{
    if (value.userType() == QMetaType::QString || value.userType() == QMetaType::QByteArray) {
        const QString text = value.toString();
        return text.size() > kShownTextLength
                       ? QStringLiteral("a text of %1 characters").arg(text.size())
                       : quoted(text);
    }
    if (value.userType() == QMetaType::Double || value.userType() == QMetaType::Float) {
        const double number = value.toDouble();
        if (std::isnan(number))
            return QStringLiteral("NaN");
        // As many digits as tell the value of its own type from the next.
        return value.userType() == QMetaType::Float ? QString::number(number, 'g', 9)
                                                    : QString::number(number, 'g', 17);
    }
    return value.toString();
}

QString listOf(const QStringList &items)
{
    return items.join(QStringLiteral(", "));
}

// The values written, grouped by what became of them, in the order first met.
class Outcomes
{
public:
    void add(const QString &outcome, const QString &value)
    {
        for (auto &group : m_groups) {
            if (group.first == outcome) {
                group.second.append(value);
                return;
            }
        }
        m_groups.append({outcome, {value}});
    }
    bool isEmpty() const { return m_groups.isEmpty(); }
    // "writing 1, 2 kept 0 and sent no message, writing 3 ..."
    QString text() const
    {
        QStringList parts;
        for (const auto &group : m_groups)
            parts.append(QStringLiteral("writing %1 %2").arg(listOf(group.second), group.first));
        return listOf(parts);
    }

private:
    QVector<QPair<QString, QStringList>> m_groups;
};

Finding probe(CBlock *block, const QMetaProperty &property, BlockMessages *messages)
{
    const QString name = QString::fromUtf8(property.name());
    const QString check = QStringLiteral("refusals ") + name;
    const int type = property.userType();
    const QVariant original = property.read(block);
    const QVariantList values = probes(type, original);
    if (values.isEmpty())
        return {Finding::Ok,
                check,
                QStringLiteral("%1 is not written here; conform writes integers, floating point "
                               "numbers, truth values and texts")
                        .arg(QString::fromUtf8(property.typeName()))};

    Outcomes storedButSent;
    Outcomes silent;
    Outcomes changed;
    QStringList stuck;
    QStringList taken;
    QStringList refused;
    QStringList unexplained;
    auto equal = [type](const QVariant &a, const QVariant &b) { return same(type, a, b); };
    for (const QVariant &value : values) {
        messages->clear();
        property.write(block, value);
        const QVariant stored = property.read(block);
        const bool kept = equal(stored, original);
        const bool told = !messages->isEmpty();
        const QString written = shown(value);
        if (told && messages->messages().first().isEmpty())
            unexplained.append(written);
        if (told && !kept)
            storedButSent.add(
                    QStringLiteral("sent %1 and stored %2")
                            .arg(quoted(messages->messages().first()),
                                 equal(stored, value) ? QStringLiteral("it") : shown(stored)),
                    written);
        else if (!told && kept && !equal(value, original))
            silent.add(QStringLiteral("kept %1 and sent no message").arg(shown(original)), written);
        else if (!told && !equal(stored, value))
            changed.add(QStringLiteral("stored %1 and sent no message").arg(shown(stored)),
                        written);
        else if (told)
            refused.append(written);
        else
            taken.append(equal(value, original) ? written + QStringLiteral(" (its value)")
                                                : written);

        if (!kept) {
            property.write(block, original);
            if (!equal(property.read(block), original))
                stuck.append(QStringLiteral("after %1 it does not take %2 back")
                                     .arg(written, shown(original)));
        }
    }

    QStringList problems;
    if (!storedButSent.isEmpty())
        problems.append(QStringLiteral("refused, but stored: %1; a setter that refuses a value "
                                       "sends the message and keeps the value it had")
                                .arg(storedButSent.text()));
    if (!silent.isEmpty())
        problems.append(QStringLiteral("refused silently: %1; send "
                                       "signalErrorDisplay(message) when refusing a value, so "
                                       "that the user learns why")
                                .arg(silent.text()));
    if (!changed.isEmpty())
        problems.append(QStringLiteral("changed without telling: %1; refuse such a value with "
                                       "signalErrorDisplay(message) and keep the old one, "
                                       "rather than store another")
                                .arg(changed.text()));
    if (!unexplained.isEmpty())
        problems.append(QStringLiteral("refused with an empty message: writing %1; the user "
                                       "sees an empty box, so say in the message what the "
                                       "parameter takes")
                                .arg(listOf(unexplained)));
    if (!stuck.isEmpty())
        problems.append(listOf(stuck));
    if (!problems.isEmpty())
        return {Finding::Fail, check, problems.join(QStringLiteral("; "))};

    QStringList summary;
    if (!taken.isEmpty())
        summary.append(QStringLiteral("stored %1 as written").arg(listOf(taken)));
    if (!refused.isEmpty())
        summary.append(QStringLiteral("refused %1 with a message, keeping %2")
                               .arg(listOf(refused), shown(original)));
    return {Finding::Ok, check, summary.join(QStringLiteral("; "))};
}
} // namespace

FindingList probeRefusals(CBlock *block)
{
    BlockMessages messages(block);
    FindingList findings;
    const QVector<QMetaProperty> parameters = ParameterWriter::parameters(block->metaObject());
    for (const QMetaProperty &property : parameters) {
        if (property.isReadable() && property.isWritable())
            findings.append(probe(block, property, &messages));
    }
    if (findings.isEmpty())
        findings.append({Finding::Ok,
                         QStringLiteral("refusals"),
                         QStringLiteral("no parameter that can be read and written")});
    return findings;
}
