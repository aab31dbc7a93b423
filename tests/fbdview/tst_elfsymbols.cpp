/*
 * Checks ElfSymbols from two sides. files() reads the names a built plug-in imports and looks for
 * one known symbol, or expects an error when the path is no ELF file. tables() passes a symbol
 * table and its string table straight to ElfSymbols::undefined. SymbolTables builds them for both
 * classes and both byte orders, and the rows then change them to show which flaws are errors and
 * which symbols are just left out.
 */
#include "elfsymbols.h"

#include <QTemporaryDir>
#include <QTest>

// The reader of a plug-in's imported symbols: on the files the build makes, and on symbol
// tables made here, whole and damaged in each field it trusts.
class ElfSymbolsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void files_data();
    void files();
    void tables_data();
    void tables();
};

namespace {
// A .dynsym table of a null symbol, an undefined "foo", a defined "bar" and an undefined
// "baz", and its .dynstr table.
struct SymbolTables
{
    bool is64;
    bool bigEndian;
    QByteArray symbols;
    // The names start at 1, 5 and 9, each followed by a NUL. The length of 13 keeps these NULs and
    // leaves out the one that ends the literal itself.
    QByteArray strings = QByteArray("\0foo\0bar\0baz\0", 13);

    int entrySize() const { return is64 ? 24 : 16; }
    void put(int offset, int width, quint64 value)
    {
        for (int i = 0; i < width; ++i) {
            const int at = bigEndian ? width - 1 - i : i;
            symbols[offset + at] = char((value >> (8 * i)) & 0xff);
        }
    }
    void setName(int entry, quint64 offset) { put(entry * entrySize(), 4, offset); }
    // Section index 0 marks a symbol as undefined. The field's offset depends on the class because
    // the two lay out the entry in a different order.
    void setSection(int entry, quint64 index)
    {
        put(entry * entrySize() + (is64 ? 6 : 14), 2, index);
    }

    // symbols is sized through entrySize(), which reads is64, so is64 has to stay declared before
    // it: members are set up in the order of declaration. The four entries take 96 bytes in 64-bit
    // form and 64 in 32-bit form. Zeros leave entry 0 null and the others undefined, until "bar"
    // gets section 7.
    SymbolTables(bool wide, bool big)
        : is64(wide)
        , bigEndian(big)
        , symbols(4 * entrySize(), '\0')
    {
        setName(1, 1);
        setName(2, 5);
        setSection(2, 7);
        setName(3, 9);
    }
};
} // namespace

void ElfSymbolsTest::files_data()
{
    QTest::addColumn<QString>("file");
    // An import the file has, or none when it is no ELF file.
    QTest::addColumn<QByteArray>("imported");
    QTest::addColumn<bool>("installs");

    QTest::newRow("alarmdelay") << QStringLiteral(ALARMDELAY_PLUGIN_PATH)
                                << QByteArray("_ZN16QCoreApplication9translateEPKcS1_S1_i")
                                << false;
    QTest::newRow("a block that installs a translator")
            << QStringLiteral(BROKEN_PLUGIN_DIR "/libcrashingtranslatorblock.so")
            << QByteArray("_ZN16QCoreApplication17installTranslatorEP11QTranslator") << true;
    QTest::newRow("a text") << QStringLiteral(SOURCE_FILE) << QByteArray() << false;
    QTest::newRow("a folder") << QStringLiteral(BROKEN_PLUGIN_DIR) << QByteArray() << false;
}

void ElfSymbolsTest::files()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, imported);
    QFETCH(bool, installs);

    QByteArrayList names;
    QString error;
    const bool read = ElfSymbols::imported(file, &names, &error);
    // An empty name in the row stands for a path that has to be refused, with the same message for
    // a text and for a folder.
    if (imported.isEmpty()) {
        QVERIFY(!read);
        QCOMPARE(error, QStringLiteral("not an ELF file"));
        return;
    }
    QVERIFY2(read, qPrintable(error));
    QVERIFY(names.contains(imported));
    QCOMPARE(names.contains("_ZN16QCoreApplication17installTranslatorEP11QTranslator"), installs);
    // Defined symbols are not imports: the entry points are the plug-in's own.
    QVERIFY(!names.contains("qt_plugin_instance"));
}

void ElfSymbolsTest::tables_data()
{
    QTest::addColumn<bool>("is64");
    QTest::addColumn<bool>("bigEndian");
    QTest::addColumn<QByteArray>("symbols");
    QTest::addColumn<QByteArray>("strings");
    // The undefined names, or the error.
    QTest::addColumn<QByteArrayList>("names");
    QTest::addColumn<QString>("error");

    for (const bool is64 : {false, true}) {
        for (const bool big : {false, true}) {
            const QByteArray kind = QByteArray(is64 ? "64-bit" : "32-bit")
                                    + (big ? ", big-endian" : ", little-endian");
            // newRow keeps a copy of the name.
            auto row = [&](const char *name, const SymbolTables &tables) -> QTestData & {
                return QTest::newRow(QByteArray(kind + name).constData())
                       << is64 << big << tables.symbols << tables.strings;
            };
            const SymbolTables whole(is64, big);
            row(": whole", whole) << QByteArrayList{"foo", "baz"} << QString();

            SymbolTables tables = whole;
            // The string table has 13 bytes, so 13 is the first offset outside it.
            tables.setName(3, 13);
            row(": a name past its table", tables)
                    << QByteArrayList()
                    << QStringLiteral("a symbol's name lies outside the string table");
            tables = whole;
            // "baz" now fills bytes 9 to 11 of 12, with no NUL to end it.
            tables.strings.chop(1);
            row(": a name without its end", tables)
                    << QByteArrayList()
                    << QStringLiteral("a symbol's name runs past the end of the string table");
            tables = whole;
            // Offset 4 is the NUL after "foo", so the name is empty. Such a symbol is left out
            // without an error, as is the one with offset 0 below.
            tables.setName(3, 4);
            row(": an empty name", tables) << QByteArrayList{"foo"} << QString();
            tables = whole;
            tables.setName(3, 0);
            row(": a symbol without a name", tables) << QByteArrayList{"foo"} << QString();
            tables = whole;
            // Leaves 95 bytes of 24-byte entries, or 63 bytes of 16-byte ones.
            tables.symbols.chop(1);
            row(": a table that ends inside an entry", tables)
                    << QByteArrayList() << QStringLiteral("the symbol table ends inside an entry");
            tables = whole;
            tables.symbols.truncate(tables.entrySize());
            row(": the null symbol alone", tables) << QByteArrayList() << QString();
            tables = whole;
            tables.symbols.clear();
            tables.strings.clear();
            row(": empty tables", tables) << QByteArrayList() << QString();
        }
    }
}

void ElfSymbolsTest::tables()
{
    QFETCH(bool, is64);
    QFETCH(bool, bigEndian);
    QFETCH(QByteArray, symbols);
    QFETCH(QByteArray, strings);
    QFETCH(QByteArrayList, names);
    QFETCH(QString, error);

    QByteArrayList found;
    QString reason;
    QCOMPARE(ElfSymbols::undefined(symbols, strings, is64, bigEndian, &found, &reason),
             error.isEmpty());
    QCOMPARE(reason, error);
    // After an error, found is compared with itself, so its contents are left open. The empty list
    // in those rows only fills the column.
    QCOMPARE(found, error.isEmpty() ? names : found);
}

QTEST_GUILESS_MAIN(ElfSymbolsTest)
#include "tst_elfsymbols.moc"
