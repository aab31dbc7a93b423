#include "markdownpage.h"

#include "output.h"
#include "quoting.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QStringList>
#include <QVector>

namespace {
QString stringOf(const QJsonValue &value)
{
    return value.toString();
}

// A text on one line: a line break would end a table's row, an item or the heading. Markdown
// breaks lines at a carriage return as at a line feed.
QString oneLine(const QString &value)
{
    QString line = value;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return line;
}

// A text from a plug-in as Markdown prose, in a table cell or not: nothing in it may end the
// cell, or become a link, an emphasis, a strikethrough, an HTML tag or entity, a code span or
// the heading's closing sequence. Markdown takes a backslash before any of these as the
// character itself.
QString prose(const QString &value)
{
    QString escaped;
    const QString line = oneLine(value);
    for (const QChar c : line) {
        if (QStringLiteral("\\|[]<>*_`~&#").contains(c))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return escaped;
}

// Where a code span stands: in a table, a pipe would end the cell.
enum class Span { InText, InTable };

// A text as a code span, which shows it to the letter: a backslash escapes nothing in one.
QString code(const QString &value, Span where = Span::InTable)
{
    if (value.isEmpty())
        return QString();
    const QString line = oneLine(value);
    QString text;
    int longestTicks = 0;
    int ticks = 0;
    int backslashes = 0;
    for (const QChar c : line) {
        // A table takes a pipe after a backslash as part of the cell before it reads the span,
        // even within one. A run of backslashes before a pipe is doubled, so that the pipe's
        // own stays odd; the span then shows that run twice as long.
        if (c == QLatin1Char('|') && where == Span::InTable) {
            text += QString(backslashes, QLatin1Char('\\')) + QStringLiteral("\\|");
        } else {
            text += c;
        }
        backslashes = c == QLatin1Char('\\') ? backslashes + 1 : 0;
        ticks = c == QLatin1Char('`') ? ticks + 1 : 0;
        longestTicks = qMax(longestTicks, ticks);
    }
    // The fence is longer than any run of backticks inside. A backtick at either end would
    // join the fence, so the text is padded with a space at each end, which Markdown strips
    // again. A text that starts or ends with a space is padded too, or Markdown would strip
    // its own spaces; a text of spaces alone is kept as it is.
    const QString fence(longestTicks + 1, QLatin1Char('`'));
    const bool spaced = line.startsWith(QLatin1Char(' ')) || line.endsWith(QLatin1Char(' '));
    if (longestTicks > 0 || (spaced && line.count(QLatin1Char(' ')) < line.size()))
        text = QLatin1Char(' ') + text + QLatin1Char(' ');
    return fence + text + fence;
}

// The lines of a page, each ending in a line break.
class Page
{
public:
    void line(const QString &text)
    {
        m_text += text;
        m_text += QLatin1Char('\n');
    }
    void row(const QStringList &cells)
    {
        line(QStringLiteral("| ") + cells.join(QStringLiteral(" | ")) + QStringLiteral(" |"));
    }
    void table(const QStringList &header, const QVector<QStringList> &rows)
    {
        row(header);
        QStringList rule;
        for (int i = 0; i < header.size(); ++i)
            rule.append(QStringLiteral("---"));
        row(rule);
        for (const QStringList &cells : rows)
            row(cells);
        line(QString());
    }
    void heading(const QString &title)
    {
        line(QStringLiteral("## ") + title);
        line(QString());
    }
    void item(const QString &label, const QString &value)
    {
        line(QStringLiteral("- **%1:** %2").arg(label, value));
    }
    QString text() const { return m_text; }

private:
    QString m_text;
};
} // namespace

void MarkdownPage::print(const QJsonObject &description)
{
    QString page = text(description);
    page.chop(1);
    printLine(page);
}

QString MarkdownPage::text(const QJsonObject &description)
{
    Page page;
    page.line(QStringLiteral("# ") + prose(stringOf(description[QLatin1String("name")])));
    page.line(QString());
    page.item(tr("Type key"), code(stringOf(description[QLatin1String("type")]), Span::InText));
    page.item(tr("Class"), code(stringOf(description[QLatin1String("class")]), Span::InText));
    page.item(tr("Plug-in file"),
              code(QFileInfo(stringOf(description[QLatin1String("plugin")])).fileName(),
                   Span::InText));
    const QJsonValue icon = description[QLatin1String("icon")];
    page.item(tr("Icon"),
              icon.isNull() ? tr("none")
                            : tr("%1 × %2 pixels")
                                      .arg(icon[QLatin1String("width")].toInt())
                                      .arg(icon[QLatin1String("height")].toInt()));
    page.line(QString());

    const QVector<QPair<QString, QString>> directions = {
            {QStringLiteral("inputs"), tr("Inputs")}, {QStringLiteral("outputs"), tr("Outputs")}};
    for (const auto &direction : directions) {
        QVector<QStringList> rows;
        const auto portList = description[direction.first].toArray();
        for (const QJsonValue &port : portList) {
            rows.append({code(stringOf(port[QLatin1String("name")])),
                         QString::number(port[QLatin1String("dataType")].toInt()),
                         prose(stringOf(port[QLatin1String("label")]))});
        }
        page.heading(direction.second);
        page.table({tr("Port"), tr("Data type"), tr("Name")}, rows);
    }

    QVector<QStringList> parameters;
    const auto parameterList = description[QLatin1String("parameters")].toArray();
    for (const QJsonValue &parameter : parameterList) {
        const QJsonValue editor = parameter[QLatin1String("editor")];
        parameters.append({code(stringOf(parameter[QLatin1String("name")])),
                           prose(stringOf(parameter[QLatin1String("label")])),
                           code(stringOf(parameter[QLatin1String("type")])),
                           code(jsonText(parameter[QLatin1String("value")])),
                           editor.isNull() ? tr("none") : prose(jsonText(editor))});
    }
    page.heading(tr("Parameters"));
    page.table({tr("Parameter"),
                tr("Name"),
                tr("Type"),
                tr("Value of a new block"),
                tr("Editor kind")},
               parameters);

    QVector<QStringList> properties;
    const QJsonObject dynamic = description[QLatin1String("dynamicProperties")].toObject();
    for (auto it = dynamic.begin(); it != dynamic.end(); ++it)
        properties.append({code(it.key()), code(jsonText(it.value()))});
    page.heading(tr("Dynamic properties"));
    page.table({tr("Property"), tr("Value")}, properties);

    const QString check = stringOf(description[QLatin1String("check")]);
    page.heading(tr("Check"));
    page.line(check.isEmpty() ? tr("A new block passes its check.")
                              : tr("A new block reports: %1").arg(prose(check)));
    return page.text();
}

QString MarkdownPage::index(const QVector<QStringList> &blocks)
{
    Page page;
    page.line(QStringLiteral("# ") + tr("Block reference"));
    page.line(QString());
    QVector<QStringList> rows;
    for (const QStringList &block : blocks) {
        // The page name is percent-encoded already, which is also what a link needs.
        rows.append({QStringLiteral("[%1](%2)").arg(prose(block.at(0)), block.at(3)),
                     code(block.at(1)),
                     code(block.at(2))});
    }
    page.table({tr("Name"), tr("Type key"), tr("Plug-in file")}, rows);
    return page.text();
}
