/*
 * Probes a block's parameters by writing them and judging what comes back: the values read
 * afterwards, the messages the block sent and the answers of checkParams(). The properties come
 * from ParameterWriter::parameters(), and each check reports its result through Findings.
 * storedValues() runs the refusal probe and returns one list per parameter, matched to
 * parameters() by index; checkOrder() pairs those values, while checkCheckValues() writes them one
 * by one and through loadStored(). Checks whose writes must not disturb the caller's block work on
 * a TestBlock, which deletes its new block when the scope ends.
 */
#include "conformchecksgroups.h"

#include "parameterwriter.h"
#include "quoting.h"
#include "refusalprobe.h"

#include <QLocale>
#include <QMetaProperty>

#include <algorithm>
#include <cmath>

namespace {
// Another value of the parameter's type, for seeing whether a write reaches other blocks.
QVariantList otherValues(const QVariant &value)
{
    // The values are tried in turn until one is taken, so the nearest come first and more follow
    // for a parameter with a narrow range. A type not listed here gets an empty list, and its
    // parameter is then neither tried nor reported.
    switch (value.userType()) {
    case QMetaType::Int:
        return {value.toInt() + 1, value.toInt() - 1, 1, 0};
    case QMetaType::UInt:
        // Unsigned arithmetic wraps: for a current value of 0 the second candidate is 4294967295,
        // and 1 is still tried twice, as the first and the third.
        return {value.toUInt() + 1, value.toUInt() - 1, 1u, 0u};
    case QMetaType::LongLong:
        return {value.toLongLong() + 1, value.toLongLong() - 1};
    case QMetaType::Double:
        return {value.toDouble() + 1, value.toDouble() - 1};
    case QMetaType::Bool:
        return {!value.toBool()};
    case QMetaType::QString:
        return {QString(value.toString() + QLatin1Char('x')), QString()};
    default:
        return {};
    }
}

} // namespace

// Writes each parameter of one new block and looks at the same parameter of a second one. Both
// blocks must be alive at once, since state kept in a static or a global shows only while another
// block can be read.
void checkIndependence(CBlock *root, Findings *findings)
{
    TestBlock first(root, true);
    TestBlock second(root, true);
    // TestBlock falls back to the root when no new block could be made. Two fallbacks would be the
    // same object, and every write would then look shared.
    if (first.get() == root || second.get() == root) {
        findings->fail(QStringLiteral("instances"),
                       QStringLiteral("newInstance() gave no block, so conform checked the root "
                                      "instance instead"));
        return;
    }
    QStringList shared;
    QStringList tried;
    const auto propertyList = ParameterWriter::parameters(first->metaObject());
    for (const QMetaProperty &property : propertyList) {
        if (!property.isReadable() || !property.isWritable())
            continue;
        const QString name = QString::fromUtf8(property.name());
        const QVariant before = property.read(first.get());
        // Read anew for each parameter, after the writes to the earlier ones, so that a change
        // which came from an earlier write is not blamed on this parameter.
        const QVariant untouched = property.read(second.get());
        const auto valueList = otherValues(before);
        for (const QVariant &value : valueList) {
            property.write(first.get(), value);
            // A setter may refuse a value or clamp it to its range, and then the write proves
            // nothing. With a parameter at 5 and a maximum of 5, writing 6 leaves 5, so the loop
            // goes on to 4, which is taken and can be looked for in the second block.
            if (property.read(first.get()) == before)
                continue;
            tried.append(name);
            if (property.read(second.get()) != untouched)
                shared.append(name);
            // One value that the first block took is enough, so a parameter is listed once at most
            // in tried and in shared.
            break;
        }
    }
    if (!shared.isEmpty())
        findings->fail(QStringLiteral("instances"),
                       QStringLiteral("writing %1 of one block changed another block's value: the "
                                      "blocks share state")
                               .arg(listOf(shared)));
    else if (tried.isEmpty())
        findings->warn(QStringLiteral("instances"),
                       QStringLiteral("no parameter took another value, so shared state could "
                                      "not be looked for"));
    else
        findings->ok(QStringLiteral("instances"),
                     QStringLiteral("writing %1 of one block leaves another unchanged")
                             .arg(listOf(tried)));
}

// Gives one finding for each parameter, or a single one when there are none. The language name
// decides only how a label equal to the property name is judged; a name that QLocale cannot read
// gives the C locale, which does not count as English, so such a label is a warn.
void checkParameters(CBlock *block, const QString &sourceLanguage, Findings *findings)
{
    // In English texts a parameter's own name is a fair display name.
    const bool englishSource = QLocale(sourceLanguage).language() == QLocale::English;
    const QMetaObject *metaObject = block->metaObject();
    const QVector<QMetaProperty> parameters = ParameterWriter::parameters(metaObject);
    if (parameters.isEmpty()) {
        // Hosts show only user properties as parameters.
        QStringList others;
        // Property indexes of a derived class follow those of its base classes, so starting at
        // CBlock's own count lists just what the classes below CBlock declare.
        for (int i = CBlock::staticMetaObject.propertyCount(); i < metaObject->propertyCount(); ++i)
            others.append(QString::fromUtf8(metaObject->property(i).name()));
        if (others.isEmpty())
            findings->ok(QStringLiteral("parameters"),
                         QStringLiteral("the block has none (the class declares no properties)"));
        else
            findings->warn(QStringLiteral("parameters"),
                           QStringLiteral("%1 is declared without USER true, so no host shows "
                                          "it as a parameter; add USER true to its Q_PROPERTY")
                                   .arg(listOf(others)));
        return;
    }
    for (const QMetaProperty &property : parameters) {
        const QString name = QString::fromUtf8(property.name());
        const QString check = QStringLiteral("parameter ") + name;
        const QString editorName = QStringLiteral("_ValueEditType_") + name;
        // The editor kind is a property named after the parameter: for a parameter "gain" it is
        // "_ValueEditType_gain". property() returns an invalid variant when nothing has set it,
        // which the test below tells apart from a code of 0.
        const QVariant editor = block->property(editorName.toUtf8().constData());
        const QString label = block->paramShowName(name);

        QStringList problems;
        if (!property.isReadable())
            problems.append(QStringLiteral("not readable"));
        if (!property.isWritable())
            problems.append(QStringLiteral("not writable"));
        if (!editor.isValid())
            problems.append(QStringLiteral("no editor kind (%1 is not set)").arg(editorName));
        else if (editor.userType() != QMetaType::Int)
            // A host reads the code as an int; another type may convert to one, or to 0.
            problems.append(QStringLiteral("the editor kind %1 is the %2 %3, not an int; set "
                                           "it with setProperty(\"%1\", code) of an int")
                                    .arg(editorName,
                                         QString::fromUtf8(editor.typeName()),
                                         shownValue(editor)));
        if (label.isEmpty())
            problems.append(QStringLiteral("no display name (paramShowName is empty)"));

        const QString summary = QStringLiteral("%1, editor kind %2, display name %3")
                                        .arg(QString::fromUtf8(property.typeName()),
                                             editor.toString(),
                                             quoted(label));
        // Any problem outranks the warn about the label, and all problems of one parameter go into
        // a single finding. An empty label is already a problem, so the comparison with the name
        // matters only for a label that has text.
        if (!problems.isEmpty())
            findings->fail(check, listOf(problems));
        else if (label == name && !englishSource)
            findings->warn(check, summary + QStringLiteral(", which is the property name itself"));
        else
            findings->ok(check, summary);
    }
}

// Goes the opposite way to checkParameters(): from the editor kinds that are set to the parameters
// they name. This finds a misspelt or left-over name, which a walk over the parameters alone would
// not meet.
void checkEditorKinds(CBlock *block, Findings *findings)
{
    QStringList parameterNames;
    const QVector<QMetaProperty> parameters = ParameterWriter::parameters(block->metaObject());
    for (const QMetaProperty &property : parameters)
        parameterNames.append(QString::fromUtf8(property.name()));
    const QString prefix = QStringLiteral("_ValueEditType_");
    QStringList strays;
    QStringList kinds;
    // dynamicPropertyNames() holds the names given to setProperty() that no Q_PROPERTY declares,
    // so an editor kind shows up here only once the block has set it.
    const QList<QByteArray> dynamicNames = block->dynamicPropertyNames();
    for (const QByteArray &property : dynamicNames) {
        const QString name = QString::fromUtf8(property);
        if (!name.startsWith(prefix))
            continue;
        // What follows the prefix must equal a parameter's name exactly, case included:
        // "_ValueEditType_Gain" is a stray when the parameter is "gain".
        if (parameterNames.contains(name.mid(prefix.size())))
            kinds.append(QStringLiteral("%1 for %2")
                                 .arg(block->property(property.constData()).toString(),
                                      name.mid(prefix.size())));
        else
            strays.append(name);
    }
    // The host defines what each code means; the values are reported as they are.
    if (strays.isEmpty())
        findings->ok(QStringLiteral("editor kinds"),
                     QStringLiteral("%1; each %2 names a parameter")
                             .arg(kinds.isEmpty() ? QStringLiteral("none") : listOf(kinds),
                                  prefix + QStringLiteral("*")));
    else
        findings->warn(QStringLiteral("editor kinds"),
                       QStringLiteral("%1 names no user property, so no host shows that editor")
                               .arg(listOf(strays)));
}

// Writes to the block it is given, not to a new one. A block that passes is left with the values
// it had; one that fails keeps whatever its setters made of the writes.
void checkRewrite(CBlock *block, Findings *findings)
{
    BlockMessages messages(block);

    const QVector<QMetaProperty> parameters = ParameterWriter::parameters(block->metaObject());
    // Reads all parameters rather than the one being written, so that a setter which also changes
    // another parameter is noticed.
    auto values = [&] {
        QVariantList result;
        for (const QMetaProperty &property : parameters)
            result.append(property.read(block));
        return result;
    };

    QStringList problems;
    for (const QMetaProperty &property : parameters) {
        if (!property.isReadable() || !property.isWritable())
            continue;
        const QString name = QString::fromUtf8(property.name());
        // Taken for each parameter again, so that a change made by one setter is reported under
        // its name and not repeated for those after it.
        const QVariantList before = values();
        // Messages from the previous parameter's write would otherwise be counted against this
        // one.
        messages.clear();
        // A true result says only that the property system passed the value on; a setter that
        // returns nothing cannot report a refusal this way. The values and messages are therefore
        // compared as well.
        const bool written = property.write(block, property.read(block));
        if (!written)
            problems.append(QStringLiteral("%1 did not take its own value").arg(name));
        if (values() != before)
            problems.append(
                    QStringLiteral("writing %1 its value changed the parameters").arg(name));
        if (!messages.isEmpty())
            problems.append(QStringLiteral("writing %1 its value sent %2")
                                    .arg(name, quoted(messages.messages().first())));
    }

    if (problems.isEmpty())
        findings->ok(QStringLiteral("rewrite"),
                     QStringLiteral("writing each parameter its current value changes nothing and "
                                    "sends no message"));
    else
        findings->fail(QStringLiteral("rewrite"), listOf(problems));
}

namespace {
// Values for writing two parameters in both orders: near the current one and well past it,
// so that a setter that refuses by another parameter's value meets one it refuses.
QVariantList orderValues(const QVariant &value)
{
    // For an int at 10 this gives 11, 60 and 110. Suppose low is 0, high is 10, and low's setter
    // refuses with a message anything above high: low=50 with high=60 is refused when low is
    // written first and taken when high is, which is the difference checkOrder() looks for.
    switch (value.userType()) {
    case QMetaType::Int:
        return {value.toInt() + 1, value.toInt() + 50, value.toInt() + 100};
    case QMetaType::UInt:
        return {value.toUInt() + 1, value.toUInt() + 50, value.toUInt() + 100};
    case QMetaType::LongLong:
        return {value.toLongLong() + 1, value.toLongLong() + 50, value.toLongLong() + 100};
    case QMetaType::Double:
        return {value.toDouble() + 1, value.toDouble() + 50, value.toDouble() + 100};
    case QMetaType::Bool:
        return {!value.toBool()};
    case QMetaType::QString:
        return {QString(value.toString() + QLatin1Char('x'))};
    default:
        return {};
    }
}

// What a new block holds and has said after two writes. Two results can be compared directly,
// since both list the same parameters in the same order.
struct OrderedResult
{
    // Holds every parameter, not just the two written, so that a side effect on a third one counts
    // as a difference. In messages, orderProblem() reads an empty list as both writes having been
    // taken.
    QVariantList values;
    QStringList messages;
};

OrderedResult writeInOrder(CBlock *root,
                           const QMetaProperty &first,
                           const QVariant &firstValue,
                           const QMetaProperty &second,
                           const QVariant &secondValue)
{
    // A new block for each order, so that nothing from the first order is left when the second is
    // tried. The messages object is declared after the block and is therefore destroyed before it.
    TestBlock block(root, true);
    BlockMessages messages(block.get());
    first.write(block.get(), firstValue);
    second.write(block.get(), secondValue);
    OrderedResult result;
    const QVector<QMetaProperty> parameters = ParameterWriter::parameters(block->metaObject());
    for (const QMetaProperty &property : parameters)
        result.values.append(property.read(block.get()));
    result.messages = messages.messages();
    return result;
}

} // namespace

// The quotes keep an empty text, or one with spaces at its ends, visible in a finding.
QString shownValue(const QVariant &value)
{
    return value.userType() == QMetaType::QString ? quoted(value.toString()) : value.toString();
}

QVector<QVariantList> storedValues(CBlock *root, bool canCreate)
{
    QVector<QVariantList> stored;
    // The probe writes to the block it gets, hence one that is dropped afterwards. When canCreate
    // is false, or no new block could be made, TestBlock hands out the root itself and the probe
    // works on that.
    const TestBlock scratch(root, canCreate);
    probeRefusals(scratch.get(), &stored);
    return stored;
}

namespace {
// Why a=x and b=y, written in both orders on new blocks, are a problem; empty when both
// orders give the same, or neither takes the pair whole.
QString orderProblem(CBlock *root,
                     const QMetaProperty &a,
                     const QVariant &x,
                     const QMetaProperty &b,
                     const QVariant &y)
{
    const OrderedResult ab = writeInOrder(root, a, x, b, y);
    const OrderedResult ba = writeInOrder(root, b, y, a, x);
    // Only a set that one order takes whole is a valid one.
    if (!ab.messages.isEmpty() && !ba.messages.isEmpty())
        return QString();
    // Equal values are not enough: if one order sent a message and the other did not, the lists
    // differ and the pair is a problem even when both blocks end up the same.
    if (ab.values == ba.values && ab.messages == ba.messages)
        return QString();
    const QString aName = QString::fromUtf8(a.name());
    const QString bName = QString::fromUtf8(b.name());
    const bool abTook = ab.messages.isEmpty();
    // The order to complain about. If neither sent a message but the values differ, a-first counts
    // as the one that took the pair, and the text says "other values stored" for b-first.
    const OrderedResult &other = abTook ? ba : ab;
    // A single arg() call with all the texts replaces the markers in one pass, so a "%1" inside a
    // parameter's value is shown as it is.
    return QStringLiteral("%1=%2 and %3=%4 are taken written in one order but not in the other "
                          "(%5 first: %6); a host writes parameters in any order, so check "
                          "constraints between parameters in checkParams, not in the setters")
            .arg(aName,
                 shownValue(x),
                 bName,
                 shownValue(y),
                 abTook ? bName : aName,
                 other.messages.isEmpty() ? QStringLiteral("other values stored")
                                          : quoted(other.messages.first()));
}
} // namespace

// Tries pairs of values for each two parameters and stops at the first problem. Its cost is in new
// blocks: two for each pair of values.
void checkOrder(CBlock *root, Findings *findings)
{
    QVector<QMetaProperty> writable;
    // Values near a new block's, and values the block stores, each paired with each of
    // another parameter's.
    QVector<QVariantList> candidates;
    const QVector<QMetaProperty> parameters = ParameterWriter::parameters(root->metaObject());
    const QVector<QVariantList> stored = storedValues(root, true);
    // Only read, never written, so the values of orderValues() are all near those a new block
    // starts with.
    TestBlock fresh(root, true);
    for (int i = 0; i < parameters.size(); ++i) {
        const QMetaProperty &property = parameters.at(i);
        if (!property.isReadable() || !property.isWritable())
            continue;
        writable.append(property);
        // Appended together with writable, so these two share an index, while stored keeps the
        // index of parameters. value(i) gives an empty list where stored has no entry. At most 3
        // values of each source are used: two int parameters with 6 values each make 36 pairs,
        // thus 72 new blocks.
        candidates.append(orderValues(property.read(fresh.get())) + stored.value(i).mid(0, 3));
    }
    if (writable.size() < 2) {
        findings->ok(QStringLiteral("order"),
                     QStringLiteral("fewer than two parameters, so no order to write them in"));
        return;
    }
    int pairs = 0;
    for (int i = 0; i < writable.size(); ++i) {
        // Starting past i takes each two parameters once; orderProblem() already writes them in
        // both orders.
        for (int j = i + 1; j < writable.size(); ++j) {
            for (const QVariant &x : candidates.at(i)) {
                for (const QVariant &y : candidates.at(j)) {
                    ++pairs;
                    const QString problem
                            = orderProblem(root, writable.at(i), x, writable.at(j), y);
                    if (!problem.isEmpty()) {
                        findings->warn(QStringLiteral("order"), problem);
                        return;
                    }
                }
            }
        }
    }
    findings->ok(QStringLiteral("order"),
                 QStringLiteral("%1 pairs of values give the same parameters written in either "
                                "order")
                         .arg(pairs));
}

// Returns 0 when no parameter has a stored value. The cast gives qMax() two arguments of the same
// type, whichever integer type size() returns.
int roundsOfStored(const QVector<QVariantList> &stored)
{
    int rounds = 0;
    for (const QVariantList &values : stored)
        rounds = qMax(rounds, int(values.size()));
    return rounds;
}

void loadStored(CBlock *block, const QVector<QVariantList> &stored, int round)
{
    const QVector<QMetaProperty> parameters = ParameterWriter::parameters(block->metaObject());
    // Lives for the writes only, and its messages are not looked at: a value refused in this
    // combination is not reported here, so callers that name the values read them back from the
    // block.
    BlockMessages messages(block);
    // The lists are matched to the parameters by index, so stored must come from a block of the
    // same class.
    for (int i = 0; i < parameters.size() && i < stored.size(); ++i) {
        const QVariantList &values = stored.at(i);
        // With lists of 3 and 1 values, round 2 writes the third value of the first parameter and
        // the only value of the second. A parameter without stored values is not written.
        if (!values.isEmpty())
            parameters.at(i).write(block, values.value(qMin(round, int(values.size()) - 1)));
    }
}

namespace {
// Reads the values back instead of repeating what was written, so that a finding names what the
// block really holds after a refusal or a clamp.
QString shownParameters(CBlock *block)
{
    QStringList shown;
    const QVector<QMetaProperty> parameters = ParameterWriter::parameters(block->metaObject());
    for (const QMetaProperty &property : parameters)
        shown.append(QStringLiteral("%1=%2").arg(QString::fromUtf8(property.name()),
                                                 shownValue(property.read(block))));
    return listOf(shown);
}

// The call names the values, so that a crash in it shows which values a user must not set.
QString answerOf(CBlock *block, const QString &values)
{
    const NamedCall call(QStringLiteral("checkParams() with %1").arg(values));
    return block->checkParams();
}

// A block of its own holding the round-th stored values, and what its check answers.
QString answerFor(CBlock *root, const QVector<QVariantList> &stored, int round)
{
    // A new block on each call, deleted on return, so the answer cannot come from values that this
    // block held earlier.
    TestBlock block(root, true);
    loadStored(block.get(), stored, round);
    return answerOf(block.get(), shownParameters(block.get()));
}
} // namespace

// Looks for answers that depend on more than the block's values, in two ways: asking one block
// twice in a row, and asking two blocks with different values alternately. What checkParams()
// answers is not judged, only whether it repeats.
void checkCheckValues(CBlock *root, Findings *findings)
{
    const QVector<QVariantList> stored = storedValues(root, true);
    const QVector<QMetaProperty> parameters = ParameterWriter::parameters(root->metaObject());
    QStringList problems;
    int asked = 0;
    // After each write that a block takes, twice.
    for (int i = 0; i < parameters.size() && i < stored.size(); ++i) {
        // One block serves all values of a parameter, so each answer is also asked of a block that
        // held other values before. The other parameters are not written by this loop.
        TestBlock block(root, true);
        for (const QVariant &value : stored.at(i)) {
            {
                // The inner scope ends the collecting of messages before checkParams() is called.
                BlockMessages messages(block.get());
                parameters.at(i).write(block.get(), value);
            }
            const QString values = shownParameters(block.get());
            const QString first = answerOf(block.get(), values);
            const QString second = answerOf(block.get(), values);
            ++asked;
            // Stops adding after three differences, as a check that never repeats its answer would
            // otherwise be listed for every value. The asking goes on, so a crash at a later value
            // is still met.
            if (first != second && problems.size() < 3)
                problems.append(QStringLiteral("with %1 it returned %2, and then %3")
                                        .arg(values, quoted(first), quoted(second)));
        }
    }
    // Two blocks holding different values, asked in turn, answer as each would alone.
    if (roundsOfStored(stored) >= 2) {
        // With a single round, loadStored() would give both blocks the same values and their
        // answers could not show a mix-up. Both are loaded before either is asked, so that state
        // kept in common holds the second block's values when the first one answers.
        TestBlock one(root, true);
        TestBlock other(root, true);
        loadStored(one.get(), stored, 0);
        loadStored(other.get(), stored, 1);
        const QString oneValues = shownParameters(one.get());
        const QString otherValues = shownParameters(other.get());
        // The expected answers come from further blocks loaded with the same rounds, each asked
        // once and then deleted.
        const QString oneAlone = answerFor(root, stored, 0);
        const QString otherAlone = answerFor(root, stored, 1);
        // The elements of a braced list are evaluated from left to right, so the blocks are asked
        // in the order one, other, one. The last call shows whether asking the other block changed
        // what the first one answers.
        const QString answers[] = {answerOf(one.get(), oneValues),
                                   answerOf(other.get(), otherValues),
                                   answerOf(one.get(), oneValues)};
        asked += 2;
        if (answers[0] != oneAlone || answers[2] != oneAlone || answers[1] != otherAlone)
            problems.append(QStringLiteral("a block holding %1 returned %2 and %3 in turn with "
                                           "a block holding %4, which returned %5; alone, they "
                                           "return %6 and %7: the answer depends on another "
                                           "block")
                                    .arg(oneValues,
                                         quoted(answers[0]),
                                         quoted(answers[2]),
                                         otherValues,
                                         quoted(answers[1]),
                                         quoted(oneAlone),
                                         quoted(otherAlone)));
    }
    if (problems.isEmpty())
        findings->ok(QStringLiteral("checkParams values"),
                     QStringLiteral("the same answer for the same values, asked %1 times on "
                                    "blocks holding values they store")
                             .arg(asked));
    else
        findings->fail(QStringLiteral("checkParams values"),
                       listOf(problems)
                               + QStringLiteral("; judge only the block's own parameters, as "
                                                "they are when it is called"));
}
