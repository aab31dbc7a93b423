/*
 * Turns a block into one JSON object and prints it as JSON, Markdown or text, so that the three
 * formats rest on the same data. Without --out, describeCommand hands over to runOnBlock. With it,
 * describeBlocks finds the blocks, runs a child for each, captures the page the child prints, and
 * writes the files and the index itself. describeInChild is the child's end: it makes the block
 * and prints its description.
 */
#include "describe.h"

#include "blockcommand.h"
#include "blockloader.h"
#include "markdownpage.h"
#include "output.h"
#include "parameterwriter.h"

#include <cblock.h>

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QJsonArray>
#include <QSet>

namespace {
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

// A block names the editor of a parameter in a property of its own: for a parameter Gain it is
// _ValueEditType_Gain. Where that property is missing, property() returns an invalid QVariant, and
// "editor" becomes null, which printText shows as "none".
QJsonArray parametersOf(CBlock *block)
{
    QJsonArray result;
    const auto propertyList = ParameterWriter::parameters(block->metaObject());
    for (const QMetaProperty &property : propertyList) {
        const QString name = QString::fromUtf8(property.name());
        const QVariant editor = block->property(
                QString(QStringLiteral("_ValueEditType_") + name).toUtf8().constData());
        result.append(
                QJsonObject{{QStringLiteral("name"), name},
                            {QStringLiteral("label"), block->paramShowName(name)},
                            {QStringLiteral("type"), QString::fromUtf8(property.typeName())},
                            {QStringLiteral("value"), jsonValue(property.read(block))},
                            {QStringLiteral("editor"),
                             editor.isValid() ? jsonValue(editor) : QJsonValue(QJsonValue::Null)}});
    }
    return result;
}

// Holds whatever was set on the object by name without being declared in its class, so an editor
// hint set that way shows up here as well.
QJsonObject dynamicPropertiesOf(CBlock *block)
{
    QJsonObject result;
    const auto nameList = block->dynamicPropertyNames();
    for (const QByteArray &name : nameList)
        result.insert(QString::fromUtf8(name), jsonValue(block->property(name.constData())));
    return result;
}

// Gives an empty string for a missing key or a value that is not a string, so printText needs no
// tests of its own.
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
    const QJsonValue icon = description[QLatin1String("icon")];
    printLine(QStringLiteral("icon: ")
              + (icon.isNull() ? QStringLiteral("none")
                               : QStringLiteral("%1x%2")
                                         .arg(icon[QLatin1String("width")].toInt())
                                         .arg(icon[QLatin1String("height")].toInt())));
    for (const char *direction : {"inputs", "outputs"}) {
        // Dropping the last letter turns the key "inputs" into the word "input" for each line.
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
    for (auto it = dynamic.begin(); it != dynamic.end(); ++it)
        printLine(QStringLiteral("property %1 = %2").arg(it.key(), jsonText(it.value())));
    // An empty text from checkParams() counts as a pass; any other text is the block's complaint.
    const QString check = text(description[QLatin1String("check")]);
    printLine(check.isEmpty() ? QStringLiteral("check passed") : QStringLiteral("check: ") + check);
}
} // namespace

// Compares by area: of 16x16, 48x48 and 32x32, the areas 256, 2304 and 1024 pick 48x48. A null
// icon gives back the invalid default size, for which isEmpty() is true; blockDescription turns
// that into a null "icon".
QSize naturalSize(const QIcon &icon)
{
    // A default QSize is -1 by -1, whose product is 1, so a 1x1 picture does not replace it and is
    // left to the actualSize() call below.
    QSize largest;
    const auto sizeList = icon.availableSizes();
    for (const QSize &size : sizeList) {
        if (size.width() * size.height() > largest.width() * largest.height())
            largest = size;
    }
    // Scalable icons list no sizes; they are drawn at the size they are asked for.
    if (!icon.isNull() && largest.isEmpty())
        largest = icon.actualSize(QSize(256, 256));
    return largest;
}

// The values in the braces are evaluated from top to bottom, so checkParams() runs after the
// ports, parameters and dynamic properties have been read. Calls into the block run plug-in code,
// so this belongs in a child process.
QJsonObject blockDescription(const BlockPlugin &plugin, CBlock *block)
{
    const QSize icon = naturalSize(block->blockIcon());
    return QJsonObject{
            {QStringLiteral("type"), block->blockType()},
            {QStringLiteral("name"), block->blockShowName()},
            {QStringLiteral("class"), QString::fromUtf8(block->metaObject()->className())},
            {QStringLiteral("plugin"), plugin.file},
            {QStringLiteral("icon"),
             icon.isEmpty() ? QJsonValue(QJsonValue::Null)
                            : QJsonObject{{QStringLiteral("width"), icon.width()},
                                          {QStringLiteral("height"), icon.height()}}},
            {QStringLiteral("inputs"), portsOf(block->inPorts())},
            {QStringLiteral("outputs"), portsOf(block->outPorts())},
            {QStringLiteral("parameters"), parametersOf(block)},
            {QStringLiteral("dynamicProperties"), dynamicPropertiesOf(block)},
            {QStringLiteral("check"), block->checkParams()},
    };
}

namespace {
int describeBlock(const LoadedPlugin &plugin, const QString &format)
{
    // The block is destroyed when this function returns, while the caller still holds plugin.
    const std::unique_ptr<CBlock> block = makeBlock(plugin);
    if (!block)
        return ExitUsage;
    const QJsonObject description = blockDescription(plugin, block.get());
    if (format == QLatin1String("json"))
        printJson(description);
    else if (format == QLatin1String("markdown"))
        MarkdownPage::print(description);
    else
        printText(description);
    return ExitOk;
}

// The reference pages of the blocks, one child each, written here with an index.
int describeBlocks(const QCommandLineParser &parser, bool useCache, bool *stale)
{
    const QString type = parser.value(QStringLiteral("type"));
    const QString folder = parser.value(QStringLiteral("out"));
    const FoundBlocks found = findBlocks(parser, true, useCache);
    // A failure of 0 or more is an exit status to pass on; a negative one means that the search
    // itself went through.
    if (found.failure >= 0)
        return found.failure;
    for (const QString &error : found.errors)
        printError(QStringLiteral("skipped ") + error);
    // In a search, a plug-in that cannot be used is skipped. One named with --plugin was the whole
    // request, so its error ends the command.
    if (!parser.value(QStringLiteral("plugin")).isEmpty() && !found.errors.isEmpty())
        return ExitUsage;

    const QString shown = QDir::toNativeSeparators(folder);
    // mkpath() also succeeds when the folder is already there. An empty --out gets this far
    // because describeCommand asks only whether the option was set.
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        printError(QStringLiteral("cannot create the folder %1").arg(quoted(shown)));
        return ExitUsage;
    }
    const QDir dir(folder);
    QVector<QStringList> rows;
    // The index has its own name; no block's page may take it.
    QSet<QString> names{QStringLiteral("index")};
    int result = ExitOk;
    for (const BlockPlugin &plugin : found.plugins) {
        if (!type.isEmpty() && plugin.typeKey != type)
            continue;
        // Declared before the child that fills it, so it outlives that child. checkUsage lets
        // --out through with markdown alone, so what is captured is a Markdown page.
        QByteArray text;
        BlockChild child(parser, plugin);
        child.capture(&text);
        child.prepare()->run();
        // Tested before the child's result, because a failure that comes from an outdated cache
        // entry says nothing about the block. The status returned here is dropped: describeCommand
        // sees *stale and starts over.
        if (child.stale() && plugin.cached && useCache) {
            *stale = true;
            return ExitUsage;
        }
        const int described = child.result();
        // One block that fails does not stop the others. Their pages and the index are still
        // written, and the final status tells of the failure.
        if (described != ExitOk) {
            result = ExitUsage;
            continue;
        }
        // Two plug-ins with one type key each keep a page of their own.
        QString name = safeFileName(plugin.typeKey);
        // Names are compared in lower case, so that two pages cannot overwrite each other where
        // file names ignore case. If safeFileName leaves the keys as they are, PID, pid and PID
        // again become PID.md, pid-2.md and PID-3.md, and a block called Index gets Index-2.md.
        for (int n = 2; names.contains(name.toLower()); ++n)
            name = safeFileName(plugin.typeKey) + QLatin1Char('-') + QString::number(n);
        names.insert(name.toLower());
        const QString page = dir.filePath(name + QStringLiteral(".md"));
        QString error;
        if (!writeFile(page, text, &error)) {
            printError(error);
            return ExitUsage;
        }
        printLine(QDir::toNativeSeparators(page));
        // Added after the page is written, so the index lists no page that failed.
        rows.append({plugin.displayName,
                     plugin.typeKey,
                     QFileInfo(plugin.file).fileName(),
                     name + QStringLiteral(".md")});
    }
    // Also reached when blocks were found but each child failed; no index is written then.
    if (rows.isEmpty()) {
        printError(type.isEmpty() ? QStringLiteral("no block to describe")
                                  : QStringLiteral("no block of the type %1").arg(quoted(type)));
        return ExitUsage;
    }
    const QString index = dir.filePath(QStringLiteral("index.md"));
    QString error;
    if (!writeFile(index, MarkdownPage::index(rows).toUtf8(), &error)) {
        printError(error);
        return ExitUsage;
    }
    printLine(QDir::toNativeSeparators(index));
    return result;
}
} // namespace

// --out decides between one block and a folder of pages. The second run, without the cache, cannot
// set stale, since describeBlocks does so only when useCache is true, so there are never more than
// two runs.
int describeCommand(const QCommandLineParser &parser)
{
    if (!parser.isSet(QStringLiteral("out")))
        return runOnBlock(parser);
    bool stale = false;
    const int result = describeBlocks(parser, true, &stale);
    // A cache that was wrong costs a probe, never a wrong page.
    return stale ? describeBlocks(parser, false, &stale) : result;
}

// The channel stays unnamed because the description goes out as ordinary printed output, which the
// parent can capture as a page.
int describeInChild(const QCommandLineParser &parser, const LoadedPlugin &plugin, ChildChannel *)
{
    return describeBlock(plugin, parser.value(QStringLiteral("format")));
}
