#include "markdownpage.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

// A block's reference page with Markdown's own characters in every text a plug-in gives: each
// stands for itself, in prose, in code spans and in table cells, and no table loses its shape.
class MarkdownPageTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyField_data();
    void everyField();
    void tableShape_data();
    void tableShape();
    void codeSpans_data();
    void codeSpans();
};

namespace {
// What a hostile plug-in declares everywhere: each character that Markdown reads, a backtick,
// and a line break (CR LF) before the last letter.
const QString kHostile = QStringLiteral("x|[]<>*_\\&~#`\r\ny");
// kHostile as prose: every one escaped, the line break as spaces.
const QString kProse = QStringLiteral(R"(x\|\[\]\<\>\*\_\\\&\~\#\`  y)");
// kHostile as a code span in a table: only the pipe escaped, a longer fence for the backtick.
const QString kCodeInTable = QStringLiteral(R"(`` x\|[]<>*_\&~#`  y ``)");
// The same outside a table: nothing escaped.
const QString kCodeInText = QStringLiteral(R"(`` x|[]<>*_\&~#`  y ``)");

QJsonObject hostileDescription()
{
    const QJsonObject port{{QStringLiteral("name"), kHostile},
                           {QStringLiteral("dataType"), 4},
                           {QStringLiteral("label"), kHostile}};
    const QJsonObject parameter{{QStringLiteral("name"), kHostile},
                                {QStringLiteral("label"), kHostile},
                                {QStringLiteral("type"), kHostile},
                                {QStringLiteral("value"), kHostile},
                                {QStringLiteral("editor"), kHostile}};
    QJsonObject dynamic;
    dynamic.insert(kHostile, kHostile);
    return QJsonObject{{QStringLiteral("name"), kHostile},
                       {QStringLiteral("type"), kHostile},
                       {QStringLiteral("class"), kHostile},
                       {QStringLiteral("plugin"), QString(QStringLiteral("/plugins/") + kHostile)},
                       {QStringLiteral("icon"), QJsonValue()},
                       {QStringLiteral("inputs"), QJsonArray{port}},
                       {QStringLiteral("outputs"), QJsonArray{port}},
                       {QStringLiteral("parameters"), QJsonArray{parameter}},
                       {QStringLiteral("dynamicProperties"), dynamic},
                       {QStringLiteral("check"), kHostile}};
}

QString hostileIndex()
{
    return MarkdownPage::index({{kHostile, kHostile, kHostile, QStringLiteral("x%7C.md")}});
}

// The cells of a table row as GitHub's Markdown splits it: at each pipe that no backslash
// escapes, a backslash escaping the character after it.
QStringList cellsOf(const QString &row)
{
    QStringList cells;
    QString cell;
    for (int i = 0; i < row.size(); ++i) {
        if (row.at(i) == QLatin1Char('\\') && i + 1 < row.size()) {
            cell += row.at(i);
            cell += row.at(++i);
        } else if (row.at(i) == QLatin1Char('|')) {
            cells.append(cell.trimmed());
            cell.clear();
        } else {
            cell += row.at(i);
        }
    }
    cells.append(cell.trimmed());
    // The pipes that open and close the row.
    return cells.mid(1, cells.size() - 2);
}
} // namespace

void MarkdownPageTest::everyField_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("line");

    const QString page = MarkdownPage::text(hostileDescription());
    QTest::newRow("name") << page << QStringLiteral("# ") + kProse;
    QTest::newRow("type key") << page << QStringLiteral("- **Type key:** ") + kCodeInText;
    QTest::newRow("class") << page << QStringLiteral("- **Class:** ") + kCodeInText;
    QTest::newRow("plug-in file") << page << QStringLiteral("- **Plug-in file:** ") + kCodeInText;
    QTest::newRow("port") << page << QStringLiteral("| %1 | 4 | %2 |").arg(kCodeInTable, kProse);
    QTest::newRow("parameter") << page
                               << QStringLiteral("| %1 | %2 | %1 | %3 | %4 |")
                                          .arg(kCodeInTable,
                                               kProse,
                                               QStringLiteral(R"(`` "x\|[]<>*_\\&~#`\r\ny" ``)"),
                                               QStringLiteral(
                                                       R"("x\|\[\]\<\>\*\_\\\\\&\~\#\`\\r\\ny")"));
    QTest::newRow("dynamic property")
            << page
            << QStringLiteral("| %1 | %2 |")
                       .arg(kCodeInTable, QStringLiteral(R"(`` "x\|[]<>*_\\&~#`\r\ny" ``)"));
    QTest::newRow("check") << page << QStringLiteral("A new block reports: ") + kProse;
    QTest::newRow("index")
            << hostileIndex()
            << QStringLiteral("| [%1](x%7C.md) | %2 | %2 |").arg(kProse, kCodeInTable);
}

void MarkdownPageTest::everyField()
{
    QFETCH(QString, page);
    QFETCH(QString, line);

    const QStringList lines = page.split(QLatin1Char('\n'));
    QVERIFY2(lines.contains(line), qPrintable(QStringLiteral("%1\nnot in\n%2").arg(line, page)));
}

void MarkdownPageTest::tableShape_data()
{
    QTest::addColumn<QString>("page");

    QTest::newRow("page") << MarkdownPage::text(hostileDescription());
    QTest::newRow("index") << hostileIndex();
}

void MarkdownPageTest::tableShape()
{
    QFETCH(QString, page);

    // Every row of a table has the cells of the header before it, and nothing is on a line of
    // its own that belongs in one. Markdown ends a line at a carriage return too.
    const QStringList lines = page.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    int columns = 0;
    int rows = 0;
    for (const QString &line : lines) {
        if (!line.startsWith(QLatin1Char('|'))) {
            columns = 0;
            continue;
        }
        const int cells = cellsOf(line).size();
        if (columns == 0)
            columns = cells;
        QVERIFY2(cells == columns, qPrintable(line));
        ++rows;
    }
    QVERIFY(rows > 0);
    QVERIFY2(!lines.contains(QStringLiteral("y")), qPrintable(page));
}

void MarkdownPageTest::codeSpans_data()
{
    // A port name, in the first cell of the inputs' table.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("cell");

    QTest::newRow("plain") << "I1"
                           << "`I1`";
    QTest::newRow("backslash") << R"(a\b)"
                               << R"(`a\b`)";
    QTest::newRow("pipe") << "a|b"
                          << R"(`a\|b`)";
    // No text shows a backslash before a pipe in a table: the run is doubled, the cell kept.
    QTest::newRow("backslash before a pipe") << R"(a\|b)"
                                             << R"(`a\\\|b`)";
    QTest::newRow("backtick") << "a`b"
                              << "`` a`b ``";
    QTest::newRow("two backticks") << "a``b"
                                   << "``` a``b ```";
    QTest::newRow("backtick at the start") << "`a"
                                           << "`` `a ``";
    QTest::newRow("space at the start") << " a"
                                        << "`  a `";
    QTest::newRow("spaces only") << "  "
                                 << "`  `";
    QTest::newRow("empty") << ""
                           << "";
}

void MarkdownPageTest::codeSpans()
{
    QFETCH(QString, name);
    QFETCH(QString, cell);

    const QJsonObject port{{QStringLiteral("name"), name},
                           {QStringLiteral("dataType"), 2},
                           {QStringLiteral("label"), QStringLiteral("L")}};
    const QString page = MarkdownPage::text({{QStringLiteral("inputs"), QJsonArray{port}}});
    const QStringList lines = page.split(QLatin1Char('\n'));
    const QString row = QStringLiteral("| %1 | 2 | L |").arg(cell);
    QVERIFY2(lines.contains(row), qPrintable(QStringLiteral("%1\nnot in\n%2").arg(row, page)));
}

QTEST_GUILESS_MAIN(MarkdownPageTest)
#include "tst_markdownpage.moc"
