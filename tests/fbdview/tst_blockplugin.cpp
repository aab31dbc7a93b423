/*
 * Checks two free functions that work on a list of plug-ins: one warns of type keys that several
 * files declare, the other picks the plug-in to work on or says why none can be picked. The lists
 * are made by pluginsOf() from short words in the test tables, not from files on disk. Qt Test
 * calls a test once for each row that its namesake ending in _data adds, and QFETCH reads the
 * row's columns by name, so names and types must agree between the two.
 */
#include "blockplugin.h"

#include <QTest>

// Which plug-in a command works on among those found, and the warnings for a type key that
// several files declare, with one, two and three files.
class BlockPluginTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test finds the tests through the meta-object, so a new one has to be declared among these
    // slots to run.
    void duplicateWarnings_data();
    void duplicateWarnings();
    void choosePlugin_data();
    void choosePlugin();
};

namespace {
// Both the folder of the made-up files and the one given to choosePlugin(). The expected texts
// below spell it out, so they have to change along with it.
const QString kSearched = QStringLiteral("/plugins");

// Plug-ins from "file:key" words: a.so:x is /plugins/a.so, which declares the type key x.
QVector<BlockPlugin> pluginsOf(const QString &words)
{
    QVector<BlockPlugin> plugins;
    // Skipping empty parts makes "" a list of no plug-ins; otherwise it would give one plug-in
    // without a name or key.
    const QStringList list = words.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &word : list) {
        BlockPlugin plugin;
        plugin.file = kSearched + QLatin1Char('/') + word.section(QLatin1Char(':'), 0, 0);
        // Takes all after the first colon, so "a.so:" gives the file /plugins/a.so with an empty
        // key.
        plugin.typeKey = word.section(QLatin1Char(':'), 1);
        plugins.append(plugin);
    }
    return plugins;
}
} // namespace

void BlockPluginTest::duplicateWarnings_data()
{
    // A string literal streamed into a row is stored as a QString, which is why plain literals fit
    // this column; the warnings need a real QStringList.
    QTest::addColumn<QString>("plugins");
    QTest::addColumn<QStringList>("warnings");

    QTest::newRow("none") << "" << QStringList();
    QTest::newRow("one file") << "a.so:x" << QStringList();
    QTest::newRow("two files, two keys") << "a.so:x b.so:y" << QStringList();
    // Keys are compared with case, so x and X are two keys and give no warning.
    QTest::newRow("two files, keys that differ in case") << "a.so:x b.so:X" << QStringList();
    QTest::newRow("two files, one key")
            << "a.so:x b.so:x"
            << QStringList{QStringLiteral(
                       R"(the type key "x" is declared by /plugins/a.so, /plugins/b.so)")};
    QTest::newRow("three files, three keys") << "a.so:x b.so:y c.so:z" << QStringList();
    // The files that share a key need not be neighbours: a.so and c.so are named together, and
    // b.so, with a key of its own, is left out.
    QTest::newRow("three files, two of one key")
            << "a.so:x b.so:y c.so:x"
            << QStringList{QStringLiteral(
                       R"(the type key "x" is declared by /plugins/a.so, /plugins/c.so)")};
    // One warning for the key, with all its files, not one for each pair.
    QTest::newRow("three files, one key")
            << "a.so:x b.so:x c.so:x"
            << QStringList{QStringLiteral(R"(the type key "x" is declared by /plugins/a.so, )"
                                          R"(/plugins/b.so, /plugins/c.so)")};
    // An empty key counts as a key like others, so two files without one are reported too.
    QTest::newRow("the empty key twice")
            << "a.so: b.so:"
            << QStringList{QStringLiteral(
                       R"(the type key "" is declared by /plugins/a.so, /plugins/b.so)")};
}

void BlockPluginTest::duplicateWarnings()
{
    QFETCH(QString, plugins);
    QFETCH(QStringList, warnings);

    // The leading :: reaches the free function, which the test of the same name hides here. The
    // whole list is compared, so an extra warning or another order of files fails as well.
    QCOMPARE(::duplicateWarnings(pluginsOf(plugins)), warnings);
}

void BlockPluginTest::choosePlugin_data()
{
    QTest::addColumn<QString>("plugins");
    QTest::addColumn<QString>("type");
    // The file chosen, or empty when none is.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("error");

    QTest::newRow("none") << ""
                          << ""
                          << ""
                          << "no block plug-in in /plugins; give one with --plugin FILE";
    // With nothing found, the type asked for plays no part: the message is the same as without
    // one.
    QTest::newRow("none of a type") << ""
                                    << "x"
                                    << ""
                                    << "no block plug-in in /plugins; give one with --plugin FILE";

    QTest::newRow("one") << "a.so:x"
                         << ""
                         << "/plugins/a.so"
                         << "";
    QTest::newRow("one, its type") << "a.so:x"
                                   << "x"
                                   << "/plugins/a.so"
                                   << "";
    // With a single plug-in, the error names its file and key instead of listing the keys found.
    QTest::newRow("one, another type") << "a.so:x"
                                       << "y"
                                       << ""
                                       << R"(/plugins/a.so: the type key is "x", not "y")";

    QTest::newRow("one, its type in capitals") << "a.so:x"
                                               << "X"
                                               << ""
                                               << R"(/plugins/a.so: the type key is "x", not "X")";
    // Case decides between the two: X picks b.so, although a.so with x comes first.
    QTest::newRow("two that differ in case, the second's type") << "a.so:x b.so:X"
                                                                << "X"
                                                                << "/plugins/b.so"
                                                                << "";

    QTest::newRow("two, no type") << "a.so:x b.so:y"
                                  << ""
                                  << ""
                                  << "several block types in /plugins (x, y); "
                                     "choose one with --type KEY";
    QTest::newRow("two, the second's type") << "a.so:x b.so:y"
                                            << "y"
                                            << "/plugins/b.so"
                                            << "";
    QTest::newRow("two, another type") << "a.so:x b.so:y"
                                       << "z"
                                       << ""
                                       << R"(no block of the type "z" in /plugins (found: x, y))";
    // Only one key is there, but choosing by type could not tell the files apart, so the error
    // asks for a file instead of a type.
    QTest::newRow("two of one type, no type")
            << "a.so:x b.so:x"
            << ""
            << ""
            << R"(the type key "x" is ambiguous: /plugins/a.so, /plugins/b.so all declare it; )"
               "give the file with --plugin FILE";
    QTest::newRow("two of one type, that type")
            << "a.so:x b.so:x"
            << "x"
            << ""
            << R"(the type key "x" is ambiguous: /plugins/a.so, /plugins/b.so all declare it; )"
               "give the file with --plugin FILE";

    QTest::newRow("three, the last's type") << "a.so:x b.so:y c.so:z"
                                            << "z"
                                            << "/plugins/c.so"
                                            << "";
    // Three files but two keys: x is listed once, and the error asks for a type, though x itself
    // would then prove ambiguous.
    QTest::newRow("three, no type") << "a.so:x b.so:y c.so:x"
                                    << ""
                                    << ""
                                    << "several block types in /plugins (x, y); "
                                       "choose one with --type KEY";
    // That x is shared does no harm to a request for y, which only b.so declares.
    QTest::newRow("three, the single one's type") << "a.so:x b.so:y c.so:x"
                                                  << "y"
                                                  << "/plugins/b.so"
                                                  << "";
    QTest::newRow("three, the shared type")
            << "a.so:x b.so:y c.so:x"
            << "x"
            << ""
            << R"(the type key "x" is ambiguous: /plugins/a.so, /plugins/c.so all declare it; )"
               "give the file with --plugin FILE";
    QTest::newRow("three of one type, no type")
            << "a.so:x b.so:x c.so:x"
            << ""
            << ""
            << R"(the type key "x" is ambiguous: /plugins/a.so, /plugins/b.so, /plugins/c.so )"
               "all declare it; give the file with --plugin FILE";
    QTest::newRow("three, another type")
            << "a.so:x b.so:y c.so:z"
            << "w"
            << ""
            << R"(no block of the type "w" in /plugins (found: x, y, z))";
}

void BlockPluginTest::choosePlugin()
{
    QFETCH(QString, plugins);
    QFETCH(QString, type);
    QFETCH(QString, file);
    QFETCH(QString, error);

    // A marker that no row expects, to show below whether a failed choice wrote to the result.
    BlockPlugin chosen;
    chosen.file = QStringLiteral("untouched");
    QString message;
    const bool found = ::choosePlugin(pluginsOf(plugins), type, kSearched, &chosen, &message);
    // An empty file column stands for a failed choice, so the rows need no column of their own for
    // the returned value.
    QCOMPARE(found, !file.isEmpty());
    // On success the error column is empty, so this also checks that no message is left behind; a
    // null QString equals an empty one.
    QCOMPARE(message, error);
    // On success the chosen file must be the expected one; on failure the caller's plug-in must
    // keep its old value.
    QCOMPARE(chosen.file, found ? file : QStringLiteral("untouched"));
}

// Runs the tests with a QCoreApplication, so they need no display.
QTEST_GUILESS_MAIN(BlockPluginTest)
#include "tst_blockplugin.moc"
