#include "refusalprobe.h"

#include "parameterwriter.h"
#include "quoting.h"

#include <cblock.h>

#include <QMetaProperty>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace {
// Longer texts are shown by their length.
constexpr int kShownTextLength = 24;
// A text longer than any a parameter is likely to take.
constexpr int kLongText = 100000;
constexpr long long kHuge = 1000000000LL;

// Texts that a user types: spaces around one, which a setter must not trim unasked.
const QLatin1String kSpacedText("  text  ");

template<typename T> QVariantList integers(const QVariant &current)
{
    QVariantList values{current, QVariant::fromValue(std::numeric_limits<T>::min())};
    if (std::numeric_limits<T>::is_signed)
        values.append(QVariant::fromValue(T(-1)));
    if (kHuge < static_cast<long long>(std::numeric_limits<T>::max() / 2))
        values.append(QVariant::fromValue(T(kHuge)));
    values.append(QVariant::fromValue(std::numeric_limits<T>::max()));
    // What a user types.
    for (const T small : {T(0), T(1), T(2), T(3), T(10)})
        values.append(QVariant::fromValue(small));
    return values;
}

// A third is a value that a setter rounding to a few places stores as another; so is
// 0.1 + 0.2, which is not 0.3 in binary.
template<typename T> QVariantList floatingPoint(const QVariant &current)
{
    QVariantList values{current,
                        QVariant::fromValue(std::numeric_limits<T>::lowest()),
                        QVariant::fromValue(T(-1)),
                        QVariant::fromValue(T(1) / T(3)),
                        QVariant::fromValue(T(kHuge)),
                        QVariant::fromValue(std::numeric_limits<T>::max()),
                        QVariant::fromValue(std::numeric_limits<T>::quiet_NaN())};
    for (const T small : {T(0), T(1), T(2), T(3), T(10)})
        values.append(QVariant::fromValue(small));
    values.append(QVariant::fromValue(T(0.1) + T(0.2)));
    return values;
}

// The values written to a parameter whose current value is current, that value first; none
// for a type that is not written here.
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
        return {current,
                QStringLiteral("-1"),
                QStringLiteral("NaN"),
                QString(kLongText, QLatin1Char('x')),
                QString(kSpacedText)};
    case QMetaType::QByteArray:
        return {current,
                QByteArray("-1"),
                QByteArray("NaN"),
                QByteArray(kLongText, 'x'),
                QByteArray(kSpacedText.data())};
    case QMetaType::Bool:
        return {current, !current.toBool()};
    default:
        return {};
    }
}

// Converts value to the parameter's type.
bool convertTo(QVariant &value, const QMetaProperty &property)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    return value.convert(property.metaType());
#else
    return value.convert(property.userType());
#endif
}

// A parameter as it is probed: the block, the property, the value it had before, and the
// messages the block sends.
struct ProbedParameter
{
    CBlock *block;
    QMetaProperty property;
    QVariant original;
    BlockMessages *messages;
};

// Finds the bounds of the range of numbers that a setter stores as written, by halving the
// gap between a value it stores and one it does not; each write is set back at once.
class RangeFinder
{
public:
    explicit RangeFinder(const ProbedParameter &parameter)
        : m_parameter(parameter)
    {}

    // The lowest and the highest value stored as written, and the middle between them; none
    // when the type is no number or no value probed was stored as written.
    QVariantList bounds(const QVariantList &probed)
    {
        switch (m_parameter.property.userType()) {
        case QMetaType::Float:
        case QMetaType::Double:
            return search<double>(probed, [](double a, double b) {
                const double middle = a / 2 + b / 2;
                return middle == a || middle == b ? std::optional<double>() : middle;
            });
        case QMetaType::ULongLong:
        case QMetaType::ULong:
        case QMetaType::UInt:
        case QMetaType::UShort:
        case QMetaType::UChar:
            return search<qulonglong>(probed, [](qulonglong a, qulonglong b) {
                const qulonglong low = qMin(a, b);
                const qulonglong middle = low + (qMax(a, b) - low) / 2;
                return middle == a || middle == b ? std::optional<qulonglong>() : middle;
            });
        case QMetaType::LongLong:
        case QMetaType::Long:
        case QMetaType::Int:
        case QMetaType::Short:
        case QMetaType::SChar:
        case QMetaType::Char:
            return search<qlonglong>(probed, [](qlonglong a, qlonglong b) {
                const qlonglong middle = a / 2 + b / 2 + (a % 2 + b % 2) / 2;
                return middle == a || middle == b ? std::optional<qlonglong>() : middle;
            });
        default:
            return {};
        }
    }

private:
    bool takes(const QVariant &value)
    {
        QVariant typed = value;
        if (!convertTo(typed, m_parameter.property))
            return false;
        m_parameter.messages->clear();
        m_parameter.property.write(m_parameter.block, typed);
        const bool taken = m_parameter.messages->isEmpty()
                           && sameValue(m_parameter.property.userType(),
                                        m_parameter.property.read(m_parameter.block),
                                        typed);
        m_parameter.property.write(m_parameter.block, m_parameter.original);
        return taken;
    }

    // Halves the gap from inside, a value taken, to outside, one not taken.
    template<typename T, typename Middle> T edge(T inside, T outside, Middle middle)
    {
        for (int i = 0; i < kHalvings; ++i) {
            const std::optional<T> next = middle(inside, outside);
            if (!next)
                break;
            if (takes(QVariant::fromValue(*next)))
                inside = *next;
            else
                outside = *next;
        }
        return inside;
    }

    template<typename T, typename Middle>
    QVariantList search(const QVariantList &probed, Middle middle)
    {
        QVector<T> taken;
        QVector<T> refused;
        for (const QVariant &value : probed) {
            const double number = value.toDouble();
            if (std::isnan(number))
                continue;
            (takes(value) ? taken : refused).append(value.value<T>());
        }
        if (taken.isEmpty())
            return {};
        T low = *std::min_element(taken.begin(), taken.end());
        T high = *std::max_element(taken.begin(), taken.end());
        // The nearest values beyond them that were not taken.
        std::optional<T> below;
        std::optional<T> above;
        for (const T number : qAsConst(refused)) {
            if (number < low && (!below || number > *below))
                below = number;
            if (number > high && (!above || number < *above))
                above = number;
        }
        if (below)
            low = edge(low, *below, middle);
        if (above)
            high = edge(high, *above, middle);
        QVariantList result;
        for (const T number : {low, high, middle(low, high).value_or(low)}) {
            QVariant value = QVariant::fromValue(number);
            convertTo(value, m_parameter.property);
            result.append(value);
        }
        return result;
    }

    // Enough for the 64 bits of any number type.
    static constexpr int kHalvings = 70;
    ProbedParameter m_parameter;
};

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
        // As many digits as it takes to tell the value from the next one of its type.
        return value.userType() == QMetaType::Float ? QString::number(number, 'g', 9)
                                                    : QString::number(number, 'g', 17);
    }
    return value.toString();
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

// The writes to one parameter, each followed by a read, and what became of each value,
// grouped as the finding reports them.
class ParameterProbe
{
public:
    explicit ParameterProbe(const ProbedParameter &parameter)
        : m_parameter(parameter)
    {}

    // Writes value, unless it was written before, and sets the old value back after it.
    void write(const QVariant &value)
    {
        if (std::any_of(m_written.cbegin(), m_written.cend(), [&](const QVariant &done) {
                return equal(done, value);
            }))
            return;
        m_written.append(value);
        m_parameter.messages->clear();
        m_parameter.property.write(m_parameter.block, value);
        const QVariant stored = m_parameter.property.read(m_parameter.block);
        record(value, stored);
        if (!equal(stored, m_parameter.original))
            setBack(value);
    }

    // The values other than its own that it stored as written, the bounds of range first
    // and its middle last, without the texts longer than any editor shows.
    QVariantList storedAsWritten(const QVariantList &range) const
    {
        QVariantList values = m_storedAsWritten;
        // A check that loads a few values meets the values furthest apart, then those a
        // rounding setter or editor would change.
        auto moveTo = [&](const QVariant &value, int to) {
            for (int at = 0; at < values.size(); ++at) {
                if (equal(values.at(at), value)) {
                    values.move(at, to < 0 ? values.size() - 1 : to);
                    return;
                }
            }
        };
        if (range.size() == 3) {
            moveTo(range.at(2), -1);
            moveTo(range.at(1), 0);
            moveTo(range.at(0), 0);
        }
        values.erase(
                std::remove_if(values.begin(),
                               values.end(),
                               [](const QVariant &v) { return v.toString().size() >= kLongText; }),
                values.end());
        return values;
    }

    Finding finding(const QString &check) const
    {
        const QStringList found = problems();
        if (!found.isEmpty())
            return {Finding::Fail, check, found.join(QStringLiteral("; "))};
        return {Finding::Ok, check, summary()};
    }

private:
    bool equal(const QVariant &a, const QVariant &b) const
    {
        return sameValue(m_parameter.property.userType(), a, b);
    }

    // Sorts value by what the setter did with it: stored it, refused it with or without a
    // message, or stored another.
    void record(const QVariant &value, const QVariant &stored)
    {
        const bool kept = equal(stored, m_parameter.original);
        const bool told = !m_parameter.messages->isEmpty();
        const QString shownValue = shown(value);
        if (told && m_parameter.messages->messages().first().isEmpty())
            m_unexplained.append(shownValue);
        if (told && !kept)
            m_storedButSent.add(
                    QStringLiteral("sent %1 and stored %2")
                            .arg(quoted(m_parameter.messages->messages().first()),
                                 equal(stored, value) ? QStringLiteral("it") : shown(stored)),
                    shownValue);
        else if (!told && kept && !equal(value, m_parameter.original))
            m_silent.add(
                    QStringLiteral("kept %1 and sent no message").arg(shown(m_parameter.original)),
                    shownValue);
        else if (!told && !equal(stored, value))
            m_changed.add(QStringLiteral("stored %1 and sent no message").arg(shown(stored)),
                          shownValue);
        else if (told)
            m_refused.append(shownValue);
        else if (equal(value, m_parameter.original))
            m_taken.append(shownValue + QStringLiteral(" (its value)"));
        else {
            m_taken.append(shownValue);
            m_storedAsWritten.append(value);
        }
    }

    void setBack(const QVariant &value)
    {
        m_parameter.property.write(m_parameter.block, m_parameter.original);
        if (!equal(m_parameter.property.read(m_parameter.block), m_parameter.original))
            m_stuck.append(QStringLiteral("after %1 it does not take %2 back")
                                   .arg(shown(value), shown(m_parameter.original)));
    }

    QStringList problems() const
    {
        QStringList problems;
        if (!m_storedButSent.isEmpty())
            problems.append(QStringLiteral("refused, but stored: %1; a setter that refuses a "
                                           "value sends the message and keeps the value it had")
                                    .arg(m_storedButSent.text()));
        if (!m_silent.isEmpty())
            problems.append(QStringLiteral("refused silently: %1; send "
                                           "signalErrorDisplay(message) when refusing a value, "
                                           "so that the user learns why")
                                    .arg(m_silent.text()));
        if (!m_changed.isEmpty())
            problems.append(QStringLiteral("changed without telling: %1; refuse such a value "
                                           "with signalErrorDisplay(message) and keep the old "
                                           "one, rather than store another")
                                    .arg(m_changed.text()));
        if (!m_unexplained.isEmpty())
            problems.append(QStringLiteral("refused with an empty message: writing %1; the "
                                           "user sees an empty box, so say in the message what "
                                           "the parameter takes")
                                    .arg(listOf(m_unexplained)));
        if (!m_stuck.isEmpty())
            problems.append(listOf(m_stuck));
        return problems;
    }

    QString summary() const
    {
        QStringList summary;
        if (!m_taken.isEmpty())
            summary.append(QStringLiteral("stored %1 as written").arg(listOf(m_taken)));
        if (!m_refused.isEmpty())
            summary.append(QStringLiteral("refused %1 with a message, keeping %2")
                                   .arg(listOf(m_refused), shown(m_parameter.original)));
        return summary.join(QStringLiteral("; "));
    }

    ProbedParameter m_parameter;
    QVariantList m_written;
    QVariantList m_storedAsWritten;
    Outcomes m_storedButSent;
    Outcomes m_silent;
    Outcomes m_changed;
    QStringList m_stuck;
    QStringList m_taken;
    QStringList m_refused;
    QStringList m_unexplained;
};

Finding probe(CBlock *block,
              const QMetaProperty &property,
              BlockMessages *messages,
              QVariantList *storedAsWritten)
{
    const QString name = QString::fromUtf8(property.name());
    const QString check = QStringLiteral("refusals ") + name;
    const QVariant original = property.read(block);
    const QVariantList values = probes(property.userType(), original);
    if (values.isEmpty())
        return {Finding::Ok,
                check,
                QStringLiteral("%1 is not written here; conform writes integers, floating point "
                               "numbers, truth values and texts")
                        .arg(QString::fromUtf8(property.typeName()))};

    const ProbedParameter probed{block, property, original, messages};
    ParameterProbe parameter(probed);
    for (const QVariant &value : values)
        parameter.write(value);
    // The bounds of the range it takes, and its middle, as a user who types them.
    const QVariantList range = RangeFinder(probed).bounds(values);
    for (const QVariant &value : range)
        parameter.write(value);
    *storedAsWritten = parameter.storedAsWritten(range);
    return parameter.finding(check);
}
} // namespace

FindingList probeRefusals(CBlock *block, QVector<QVariantList> *stored)
{
    BlockMessages messages(block);
    FindingList findings;
    const QVector<QMetaProperty> parameters = ParameterWriter::parameters(block->metaObject());
    if (stored)
        *stored = QVector<QVariantList>(parameters.size());
    for (int i = 0; i < parameters.size(); ++i) {
        const QMetaProperty &property = parameters.at(i);
        QVariantList storedAsWritten;
        if (property.isReadable() && property.isWritable())
            findings.append(probe(block, property, &messages, &storedAsWritten));
        if (stored)
            (*stored)[i] = storedAsWritten;
    }
    if (findings.isEmpty())
        findings.append({Finding::Ok,
                         QStringLiteral("refusals"),
                         QStringLiteral("no parameter that can be read and written")});
    return findings;
}

bool sameValue(int type, const QVariant &a, const QVariant &b)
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
