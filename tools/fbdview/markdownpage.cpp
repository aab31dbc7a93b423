/*
 * Turns the JSON description of a block into a Markdown page on standard output: a title, a list
 * of facts, tables of ports, parameters and dynamic properties, and the result of the check.
 * Values from the description pass through cell() or code() before they are placed, because the
 * row and item printers insert text as it is. A missing text or list does not stop the page; it
 * comes out empty.
 */
#include "markdownpage.h"

#include "output.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QStringList>
#include <QVector>

namespace {
// Gives an empty string for a value that is not a string, so numbers need toInt() or jsonText()
// instead.
QString text(const QJsonValue &value)
{
    return value.toString();
}

// Keeps a value within one table cell and on one line. Backslashes are doubled first, or those
// added for the pipes would be doubled too: a|b\c becomes a\|b\\c.
QString cell(const QString &value)
{
    QString escaped = value;
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('|'), QLatin1String("\\|"));
    escaped.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return escaped;
}

QString code(const QString &value)
{
    // A backtick inside needs a longer fence, with spaces so that it may start or end the span.
    if (value.contains(QLatin1Char('`')))
        return QStringLiteral("`` ") + cell(value) + QStringLiteral(" ``");
    // A bare pipe would split a table cell even inside a code span, hence cell() here as well.
    return QLatin1Char('`') + cell(value) + QLatin1Char('`');
}

void printRow(const QStringList &cells)
{
    printLine(QStringLiteral("| ") + cells.join(QStringLiteral(" | ")) + QStringLiteral(" |"));
}

// The row of dashes is what makes Markdown read the lines as a table, and the empty line at the
// end closes it. Without rows the header still appears. Each row must have as many cells as the
// header.
void printTable(const QStringList &header, const QVector<QStringList> &rows)
{
    printRow(header);
    QStringList rule;
    for (int i = 0; i < header.size(); ++i)
        rule.append(QStringLiteral("---"));
    printRow(rule);
    for (const QStringList &row : rows)
        printRow(row);
    printLine(QString());
}

void printHeading(const QString &title)
{
    printLine(QStringLiteral("## ") + title);
    printLine(QString());
}

void printItem(const QString &label, const QString &value)
{
    // Both texts go in with one arg() call, so a value that itself contains %1 or %2 is left as it
    // is.
    printLine(QStringLiteral("- **%1:** %2").arg(label, value));
}
} // namespace

void MarkdownPage::print(const QJsonObject &description)
{
    printLine(QStringLiteral("# ") + cell(text(description[QLatin1String("name")])));
    printLine(QString());
    printItem(tr("Type key"), code(text(description[QLatin1String("type")])));
    printItem(tr("Class"), code(text(description[QLatin1String("class")])));
    // Shows the file name alone, without the folder the plug-in was loaded from.
    printItem(tr("Plug-in file"),
              code(QFileInfo(text(description[QLatin1String("plugin")])).fileName()));
    const QJsonValue icon = description[QLatin1String("icon")];
    // Only an explicit null counts as having no icon. An absent key is undefined to Qt, not null,
    // and would take the branch with the size.
    printItem(tr("Icon"),
              icon.isNull() ? tr("none")
                            : tr("%1 × %2 pixels")
                                      .arg(icon[QLatin1String("width")].toInt())
                                      .arg(icon[QLatin1String("height")].toInt()));
    printLine(QString());

    // Each pair holds the key in the description and the translated heading; the key must stay
    // untranslated for the lookup.
    const QVector<QPair<QString, QString>> directions = {
            {QStringLiteral("inputs"), tr("Inputs")}, {QStringLiteral("outputs"), tr("Outputs")}};
    for (const auto &direction : directions) {
        QVector<QStringList> rows;
        for (const QJsonValue &port : description[direction.first].toArray()) {
            rows.append({code(text(port[QLatin1String("name")])),
                         QString::number(port[QLatin1String("dataType")].toInt()),
                         cell(text(port[QLatin1String("label")]))});
        }
        printHeading(direction.second);
        printTable({tr("Port"), tr("Data type"), tr("Name")}, rows);
    }

    QVector<QStringList> parameters;
    for (const QJsonValue &parameter : description[QLatin1String("parameters")].toArray()) {
        const QJsonValue editor = parameter[QLatin1String("editor")];
        // jsonText() keeps the quotes of a string, so the text "1" and the number 1 look different
        // in the value column.
        parameters.append({code(text(parameter[QLatin1String("name")])),
                           cell(text(parameter[QLatin1String("label")])),
                           code(text(parameter[QLatin1String("type")])),
                           code(jsonText(parameter[QLatin1String("value")])),
                           editor.isNull() ? tr("none") : cell(jsonText(editor))});
    }
    printHeading(tr("Parameters"));
    printTable({tr("Parameter"),
                tr("Name"),
                tr("Type"),
                tr("Value of a new block"),
                tr("Editor kind")},
               parameters);

    QVector<QStringList> properties;
    const QJsonObject dynamic = description[QLatin1String("dynamicProperties")].toObject();
    // QJsonObject iterates in key order, so the rows come out sorted by property name.
    for (auto it = dynamic.begin(); it != dynamic.end(); ++it)
        properties.append({code(it.key()), code(jsonText(it.value()))});
    printHeading(tr("Dynamic properties"));
    printTable({tr("Property"), tr("Value")}, properties);

    const QString check = text(description[QLatin1String("check")]);
    printHeading(tr("Check"));
    printLine(check.isEmpty() ? tr("A new block passes its check.")
                              : tr("A new block reports: %1").arg(cell(check)));
}
