/*
 * Gathers what a block tells about itself into one JSON object and prints that as JSON, Markdown
 * or plain text. describeInChild() leads to describeBlock(), which makes an instance, lets
 * blockDescription() question it, destroys it and only then prints. Calls into the block are
 * announced as a step or held in a NamedCall, so that a failure can be put down to the call that
 * was running. The printers see nothing but the JSON object, so its keys must match between
 * blockDescription() and printText().
 */
#include "blockdescription.h"
#include "blockloader.h"
#include "childchannel.h"
#include "childcommands.h"
#include "exitcode.h"
#include "markdownpage.h"
#include "output.h"
#include "parameterwriter.h"
#include "quoting.h"

#include <cblock.h>

#include <QIcon>
#include <QJsonArray>

namespace {
// Keeps the order in which the block lists its ports; the data type is stored as a number.
QJsonArray portsOf(const QVector<CPort> &ports)
{
    QJsonArray result;
    for (const CPort &port : ports) {
        result.append(QJsonObject{{QStringLiteral("name"), port.name()},
                                  {QStringLiteral("dataType"), int(port.dataType())},
                                  {QStringLiteral("label"), port.showName()}});
    }
    return result;
}

QJsonArray parametersOf(CBlock *block)
{
    QJsonArray result;
    const auto propertyList = ParameterWriter::parameters(block->metaObject());
    for (const QMetaProperty &property : propertyList) {
        const QString name = QString::fromUtf8(property.name());
        // The editor hint is a property of its own, named after the parameter: for "gain" it is
        // "_ValueEditType_gain". QObject::property() returns an invalid QVariant if there is none,
        // which is stored as null below.
        const QVariant editor = block->property(
                QString(QStringLiteral("_ValueEditType_") + name).toUtf8().constData());
        QString label;
        {
            // The inner braces end each NamedCall right after the call it names, so the label and
            // the value are told apart when one of them fails.
            const NamedCall call(QStringLiteral("paramShowName"));
            label = block->paramShowName(name);
        }
        QVariant value;
        {
            // Reading may run a getter in the plug-in's code.
            const NamedCall call(QStringLiteral("a property read"));
            value = property.read(block);
        }
        result.append(
                QJsonObject{{QStringLiteral("name"), name},
                            {QStringLiteral("label"), label},
                            {QStringLiteral("type"), QString::fromUtf8(property.typeName())},
                            {QStringLiteral("value"), jsonValue(value)},
                            {QStringLiteral("editor"),
                             editor.isValid() ? jsonValue(editor) : QJsonValue(QJsonValue::Null)}});
    }
    return result;
}

// Covers properties added at run time with setProperty(), which the meta-object does not list;
// editor hints that were set that way appear here as well.
QJsonObject dynamicPropertiesOf(CBlock *block)
{
    QJsonObject result;
    const auto nameList = block->dynamicPropertyNames();
    for (const QByteArray &name : nameList)
        result.insert(QString::fromUtf8(name), jsonValue(block->property(name.constData())));
    return result;
}

// A missing key or a value that is no string gives an empty string, so printText() then prints the
// bare label.
QString text(const QJsonValue &value)
{
    return value.toString();
}

void printText(const QJsonObject &description)
{
    printLine(QStringLiteral("type: ") + text(description[QLatin1String("type")]));
    printLine(QStringLiteral("name: ") + text(description[QLatin1String("name")]));
    printLine(QStringLiteral("class: ") + text(description[QLatin1String("class")]));
    printLine(QStringLiteral("plugin: ") + text(description[QLatin1String("plugin")]));
    // Null is what blockDescription() stores when naturalSize() found no size.
    const QJsonValue icon = description[QLatin1String("icon")];
    printLine(QStringLiteral("icon: ")
              + (icon.isNull() ? QStringLiteral("none")
                               : QStringLiteral("%1x%2")
                                         .arg(icon[QLatin1String("width")].toInt())
                                         .arg(icon[QLatin1String("height")].toInt())));
    for (const char *direction : {"inputs", "outputs"}) {
        // Drops the plural: "inputs" gives "input", the word that starts each port's line.
        const QString word = QLatin1String(direction).chopped(1);
        const auto portList = description[QLatin1String(direction)].toArray();
        for (const QJsonValue &port : portList) {
            // One arg() for all, so that a "%" in a name is never taken for a marker.
            printLine(QStringLiteral("%1 %2 (data type %3): %4")
                              .arg(word,
                                   text(port[QLatin1String("name")]),
                                   QString::number(port[QLatin1String("dataType")].toInt()),
                                   text(port[QLatin1String("label")])));
        }
    }
    const auto parameterList = description[QLatin1String("parameters")].toArray();
    for (const QJsonValue &parameter : parameterList) {
        const QJsonValue editor = parameter[QLatin1String("editor")];
        printLine(QStringLiteral("parameter %1 (%2): %3 = %4, editor %5")
                          .arg(text(parameter[QLatin1String("name")]),
                               text(parameter[QLatin1String("label")]),
                               text(parameter[QLatin1String("type")]),
                               jsonText(parameter[QLatin1String("value")]),
                               editor.isNull() ? QStringLiteral("none") : jsonText(editor)));
    }
    const QJsonObject dynamic = description[QLatin1String("dynamicProperties")].toObject();
    // QJsonObject keeps its keys sorted, so these lines come out by name and not in the order the
    // block set them.
    for (auto it = dynamic.begin(); it != dynamic.end(); ++it)
        printLine(QStringLiteral("property %1 = %2").arg(it.key(), jsonText(it.value())));
    // An empty text from checkParams() stands for success; otherwise it is the complaint to show.
    const QString check = text(description[QLatin1String("check")]);
    printLine(check.isEmpty() ? QStringLiteral("check passed") : QStringLiteral("check: ") + check);
}
} // namespace

QSize naturalSize(const QIcon &icon)
{
    QSize largest;
    const auto sizeList = icon.availableSizes();
    for (const QSize &size : sizeList) {
        // Compared by area, and the first of equals stays: of 16x16, 48x48 and 32x64 the result is
        // 48x48, as 2304 exceeds 2048.
        if (size.width() * size.height() > largest.width() * largest.height())
            largest = size;
    }
    // Scalable icons list no sizes; they are drawn at the size they are asked for.
    if (!icon.isNull() && largest.isEmpty())
        largest = icon.actualSize(QSize(256, 256));
    // For a null icon this is still the default, invalid size, which counts as empty.
    return largest;
}

// Needs a live block, but the result holds only JSON values, so it can be used after the block is
// gone.
QJsonObject blockDescription(const BlockPlugin &plugin, CBlock *block)
{
    // Each answer goes into a local right after its own step. Called inside the initializer at the
    // end, they would all run under a single step.
    ChildChannel::beginStep(QStringLiteral("blockIcon"));
    const QSize icon = naturalSize(block->blockIcon());
    ChildChannel::beginStep(QStringLiteral("checkParams"));
    const QString check = block->checkParams();
    ChildChannel::beginStep(QStringLiteral("blockType"));
    const QString type = block->blockType();
    ChildChannel::beginStep(QStringLiteral("blockShowName"));
    const QString name = block->blockShowName();
    ChildChannel::beginStep(QStringLiteral("inPorts"));
    const QJsonArray inputs = portsOf(block->inPorts());
    ChildChannel::beginStep(QStringLiteral("outPorts"));
    const QJsonArray outputs = portsOf(block->outPorts());
    // Covers the rest of the initializer: the class name, the parameters and the dynamic
    // properties. parametersOf() names its own calls more closely within it.
    ChildChannel::beginStep(QStringLiteral("a property read"));
    return QJsonObject{
            {QStringLiteral("type"), type},
            {QStringLiteral("name"), name},
            {QStringLiteral("class"), QString::fromUtf8(block->metaObject()->className())},
            {QStringLiteral("plugin"), plugin.file},
            {QStringLiteral("icon"),
             icon.isEmpty() ? QJsonValue(QJsonValue::Null)
                            : QJsonObject{{QStringLiteral("width"), icon.width()},
                                          {QStringLiteral("height"), icon.height()}}},
            {QStringLiteral("inputs"), inputs},
            {QStringLiteral("outputs"), outputs},
            {QStringLiteral("parameters"), parametersOf(block)},
            {QStringLiteral("dynamicProperties"), dynamicPropertiesOf(block)},
            {QStringLiteral("check"), check},
    };
}

namespace {
int describeBlock(const LoadedPlugin &plugin, const QString &format)
{
    ChildChannel::beginStep(QStringLiteral("newInstance"));
    std::unique_ptr<CBlock> block = makeBlock(plugin);
    if (!block)
        return ExitUsage;
    const QJsonObject description = blockDescription(plugin, block.get());
    // The block is destroyed as a step of its own and before anything is printed, so a crash in
    // its destructor is named and no description precedes it.
    ChildChannel::beginStep(QStringLiteral("the destructor"));
    block.reset();
    // A format that is neither of the two named here falls through to plain text.
    if (format == QLatin1String("json"))
        printJson(description);
    else if (format == QLatin1String("markdown"))
        MarkdownPage::print(description);
    else
        printText(description);
    return ExitOk;
}
} // namespace

// The channel goes unused, because steps are announced through static functions of ChildChannel;
// the parameter keeps the signature in line with editInChild().
int describeInChild(const ChildRequest &request, const LoadedPlugin &plugin, ChildChannel *)
{
    return describeBlock(plugin, request.format);
}
