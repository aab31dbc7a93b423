#include "conformchecksgroups.h"

#include "editorgrabber.h"
#include "parameterwriter.h"
#include "quoting.h"

#include <QApplication>
#include <QMetaProperty>

#include <algorithm>
#include <cmath>

namespace {
// Another value of the parameter's type, for seeing whether a write reaches other blocks.
QVariantList otherValues(const QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::Int:
        return {value.toInt() + 1, value.toInt() - 1, 1, 0};
    case QMetaType::UInt:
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

void checkIndependence(CBlock *root, Findings *findings)
{
    TestBlock first(root, true);
    TestBlock second(root, true);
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
        const QVariant untouched = property.read(second.get());
        const auto valueList = otherValues(before);
        for (const QVariant &value : valueList) {
            property.write(first.get(), value);
            if (property.read(first.get()) == before)
                continue;
            tried.append(name);
            if (property.read(second.get()) != untouched)
                shared.append(name);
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

void checkParameters(CBlock *block, Findings *findings)
{
    const QMetaObject *metaObject = block->metaObject();
    const QVector<QMetaProperty> parameters = ParameterWriter::parameters(metaObject);
    if (parameters.isEmpty()) {
        // Hosts show only user properties as parameters.
        QStringList others;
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
        const QVariant editor = block->property(editorName.toUtf8().constData());
        const QString label = block->paramShowName(name);

        QStringList problems;
        if (!property.isReadable())
            problems.append(QStringLiteral("not readable"));
        if (!property.isWritable())
            problems.append(QStringLiteral("not writable"));
        bool isNumber = false;
        editor.toInt(&isNumber);
        if (!editor.isValid())
            problems.append(QStringLiteral("no editor kind (%1 is not set)").arg(editorName));
        else if (!isNumber)
            problems.append(QStringLiteral("the editor kind %1 is %2, not a number")
                                    .arg(editorName, quoted(editor.toString())));
        if (label.isEmpty())
            problems.append(QStringLiteral("no display name (paramShowName is empty)"));

        const QString summary = QStringLiteral("%1, editor kind %2, display name %3")
                                        .arg(QString::fromUtf8(property.typeName()),
                                             editor.toString(),
                                             quoted(label));
        if (!problems.isEmpty())
            findings->fail(check, listOf(problems));
        else if (label == name)
            findings->warn(check, summary + QStringLiteral(", which is the property name itself"));
        else
            findings->ok(check, summary);
    }
}

void checkEditorKinds(CBlock *block, Findings *findings)
{
    QStringList parameterNames;
    const QVector<QMetaProperty> parameters = ParameterWriter::parameters(block->metaObject());
    for (const QMetaProperty &property : parameters)
        parameterNames.append(QString::fromUtf8(property.name()));
    const QString prefix = QStringLiteral("_ValueEditType_");
    QStringList strays;
    QStringList kinds;
    const QList<QByteArray> dynamicNames = block->dynamicPropertyNames();
    for (const QByteArray &property : dynamicNames) {
        const QString name = QString::fromUtf8(property);
        if (!name.startsWith(prefix))
            continue;
        if (parameterNames.contains(name.mid(prefix.size())))
            kinds.append(QStringLiteral("%1 for %2")
                                 .arg(block->property(property.constData()).toString(),
                                      name.mid(prefix.size())));
        else
            strays.append(name);
    }
    // The host defines what each code means; the values are told as they are.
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

void checkRewrite(CBlock *block, Findings *findings)
{
    BlockMessages messages(block);

    const QVector<QMetaProperty> parameters = ParameterWriter::parameters(block->metaObject());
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
        const QVariantList before = values();
        messages.clear();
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

struct OrderedResult
{
    QVariantList values;
    QStringList messages;
};

OrderedResult writeInOrder(CBlock *root,
                           const QMetaProperty &first,
                           const QVariant &firstValue,
                           const QMetaProperty &second,
                           const QVariant &secondValue)
{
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

QString shownValue(const QVariant &value)
{
    return value.userType() == QMetaType::QString ? quoted(value.toString()) : value.toString();
}
} // namespace

void checkOrder(CBlock *root, Findings *findings)
{
    QVector<QMetaProperty> writable;
    const QVector<QMetaProperty> parameters = ParameterWriter::parameters(root->metaObject());
    for (const QMetaProperty &property : parameters) {
        if (property.isReadable() && property.isWritable())
            writable.append(property);
    }
    if (writable.size() < 2) {
        findings->ok(QStringLiteral("order"),
                     QStringLiteral("fewer than two parameters, so no order to write them in"));
        return;
    }
    TestBlock fresh(root, true);
    int pairs = 0;
    for (int i = 0; i < writable.size(); ++i) {
        const QMetaProperty &a = writable.at(i);
        const QVariantList aValues = orderValues(a.read(fresh.get()));
        for (int j = i + 1; j < writable.size(); ++j) {
            const QMetaProperty &b = writable.at(j);
            const QVariantList bValues = orderValues(b.read(fresh.get()));
            for (const QVariant &x : aValues) {
                for (const QVariant &y : bValues) {
                    ++pairs;
                    const OrderedResult ab = writeInOrder(root, a, x, b, y);
                    const OrderedResult ba = writeInOrder(root, b, y, a, x);
                    // Only a set that one order takes whole is a valid one.
                    if (!ab.messages.isEmpty() && !ba.messages.isEmpty())
                        continue;
                    if (ab.values == ba.values && ab.messages == ba.messages)
                        continue;
                    const QString aName = QString::fromUtf8(a.name());
                    const QString bName = QString::fromUtf8(b.name());
                    const bool abTook = ab.messages.isEmpty();
                    findings->warn(
                            QStringLiteral("order"),
                            QStringLiteral("%1=%2 and %3=%4 are taken written in one order "
                                           "but not in the other (%5 first: %6); a host writes "
                                           "parameters in any order, so check constraints "
                                           "between parameters in checkParams, not in the "
                                           "setters")
                                    .arg(aName,
                                         shownValue(x),
                                         bName,
                                         shownValue(y),
                                         abTook ? bName : aName,
                                         (abTook ? ba : ab).messages.isEmpty()
                                                 ? QStringLiteral("other values stored")
                                                 : quoted((abTook ? ba : ab).messages.first())));
                    return;
                }
            }
        }
    }
    findings->ok(QStringLiteral("order"),
                 QStringLiteral("%1 pairs of values give the same parameters written in either "
                                "order")
                         .arg(pairs));
}

namespace {
struct Values
{
    QVector<QMetaProperty> parameters;
    QVariantList values;
};

Values valuesOf(CBlock *block)
{
    Values result{ParameterWriter::parameters(block->metaObject()), {}};
    for (const QMetaProperty &property : qAsConst(result.parameters))
        result.values.append(property.read(block));
    return result;
}

bool isText(const QVariant &value)
{
    return value.userType() == QMetaType::QString || value.userType() == QMetaType::QByteArray;
}

// Exactly, NaN as NaN.
bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.userType() == QMetaType::Double || a.userType() == QMetaType::Float) {
        const double x = a.toDouble();
        const double y = b.toDouble();
        return (std::isnan(x) && std::isnan(y)) || (x == y && a.userType() == b.userType());
    }
    return a == b;
}

QString shownParameter(const QMetaProperty &property, const QVariant &value)
{
    return QStringLiteral("%1 %2").arg(QString::fromUtf8(property.name()), shownValue(value));
}

// The parameters that differ between before and after; a text may differ where allowed
// holds the form it may take instead.
QStringList changes(const Values &before, const Values &after, const Values *allowed)
{
    QStringList result;
    for (int i = 0; i < before.values.size() && i < after.values.size(); ++i) {
        const QVariant &was = before.values.at(i);
        const QVariant &is = after.values.at(i);
        if (sameValue(was, is))
            continue;
        if (allowed && isText(was) && sameValue(is, allowed->values.value(i)))
            continue;
        result.append(QStringLiteral("%1 became %2")
                              .arg(shownParameter(before.parameters.at(i), was), shownValue(is)));
    }
    return result;
}
} // namespace

void checkEditing(CBlock *root, Findings *findings)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        findings->warn(QStringLiteral("editing"),
                       QStringLiteral("not checked: this process shows no windows"));
        return;
    }
    QStringList editors{QString()};
    const QVector<QMetaProperty> parameters = ParameterWriter::parameters(root->metaObject());
    for (const QMetaProperty &property : parameters)
        editors.append(QString::fromUtf8(property.name()));

    EditorGrabber grabber;
    // Editors with the same problems are told together, by their calls.
    QVector<QPair<QString, QStringList>> faults;
    for (const QString &editor : qAsConst(editors)) {
        const QString call = QStringLiteral("editParam(%1)").arg(quoted(editor));
        QStringList problems;
        auto edit = [&](CBlock *block, EditorGrabber::Close close, const QString &how) {
            grabber.grab(block, editor, close);
            const EditorGrabber::Run &run = grabber.lastRun();
            const QString none = QStringLiteral("no modal dialog showed while it ran; show the "
                                                "editor with exec(), which returns when the "
                                                "user closes it");
            if (run.modalWindows == 0 && !problems.contains(none))
                problems.append(none);
            const QString open = QStringLiteral("it returned with %1 still shown; a host reads "
                                                "the parameters as editParam returns, so run "
                                                "the dialog with exec(), not open() or show()")
                                         .arg(listOf(run.leftOpen));
            if (!run.leftOpen.isEmpty() && !problems.contains(open))
                problems.append(open);
            if (run.stuck)
                problems.append(QStringLiteral("its dialog did not close when %1").arg(how));
        };

        // OK without a change keeps the numbers; a text may take its normal form, which a
        // second OK keeps.
        TestBlock accepted(root, true);
        const Values before = valuesOf(accepted.get());
        edit(accepted.get(), EditorGrabber::Accept, QStringLiteral("OK was pressed"));
        const Values once = valuesOf(accepted.get());
        const QStringList acceptChanges = changes(before, once, &once);
        if (!acceptChanges.isEmpty())
            problems.append(
                    QStringLiteral("OK without a change changed %1").arg(listOf(acceptChanges)));
        edit(accepted.get(), EditorGrabber::Accept, QStringLiteral("OK was pressed again"));
        const QStringList againChanges = changes(once, valuesOf(accepted.get()), nullptr);
        if (!againChanges.isEmpty())
            problems.append(QStringLiteral("a second OK without a change changed %1")
                                    .arg(listOf(againChanges)));

        // Cancel keeps every parameter, but for a text in its normal form.
        TestBlock rejected(root, true);
        const Values start = valuesOf(rejected.get());
        edit(rejected.get(), EditorGrabber::Cancel, QStringLiteral("Cancel was pressed"));
        const QStringList rejectChanges = changes(start, valuesOf(rejected.get()), &once);
        if (!rejectChanges.isEmpty())
            problems.append(
                    QStringLiteral("Cancel changed %1; a cancelled editor writes nothing back")
                            .arg(listOf(rejectChanges)));

        if (problems.isEmpty())
            continue;
        const QString text = problems.join(QStringLiteral("; "));
        auto same = std::find_if(faults.begin(), faults.end(), [&](const auto &fault) {
            return fault.first == text;
        });
        if (same == faults.end())
            faults.append({text, {call}});
        else
            same->second.append(call);
    }
    if (faults.isEmpty()) {
        findings->ok(QStringLiteral("editing"),
                     QStringLiteral("the %1 editors (editParam of \"\" and of each parameter) "
                                    "each show a modal dialog that Cancel leaves as it was and "
                                    "OK without a change keeps")
                             .arg(editors.size()));
        return;
    }
    QStringList told;
    for (const auto &fault : qAsConst(faults))
        told.append(QStringLiteral("%1: %2").arg(listOf(fault.second), fault.first));
    findings->fail(QStringLiteral("editing"), told.join(QStringLiteral("; ")));
}
