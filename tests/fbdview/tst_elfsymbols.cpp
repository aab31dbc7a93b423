#include "elfsymbols.h"

#include <QTest>

#include <cstdint>

// The reader of a plug-in's imported symbols, on the files the build makes and on small ELF
// files made here, whole and damaged in each field it trusts.
class ElfSymbolsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void builtFiles_data();
    void builtFiles();
    void madeFiles_data();
    void madeFiles();
};

namespace {
// A small ELF shared object: the header, then the section headers (none, .dynsym, .dynstr),
// then a symbol table of a null symbol, an undefined "foo", a defined "bar" and an undefined
// "baz", then their names.
struct ElfFile
{
    bool is64;
    bool bigEndian;
    QByteArray bytes;

    int address() const { return is64 ? 8 : 4; }
    int headerSize() const { return is64 ? 0x40 : 0x28; }
    int symbolSize() const { return is64 ? 24 : 16; }
    int sectionHeaders() const { return is64 ? 0x40 : 0x34; }
    int symbols() const { return sectionHeaders() + 3 * headerSize(); }
    int strings() const { return symbols() + 4 * symbolSize(); }

    void put(int offset, int width, quint64 value)
    {
        for (int i = 0; i < width; ++i) {
            const int at = bigEndian ? width - 1 - i : i;
            bytes[offset + at] = char((value >> (8 * i)) & 0xff);
        }
    }
    // Offsets of the fields of section header index.
    int sectionField(int index, int field) const
    {
        return sectionHeaders() + index * headerSize() + field;
    }
    int typeField(int index) const { return sectionField(index, 4); }
    int offsetField(int index) const { return sectionField(index, is64 ? 0x18 : 0x10); }
    int sizeField(int index) const { return sectionField(index, is64 ? 0x20 : 0x14); }
    int linkField(int index) const { return sectionField(index, is64 ? 0x28 : 0x18); }
    int entrySizeField(int index) const { return sectionField(index, is64 ? 0x38 : 0x24); }
    int symbolName(int index) const { return symbols() + index * symbolSize(); }
    int symbolIndex(int index) const { return symbols() + index * symbolSize() + (is64 ? 6 : 14); }

    ElfFile(bool wide, bool big)
        : is64(wide)
        , bigEndian(big)
    {
        const QByteArray names("\0foo\0bar\0baz\0", 13);
        bytes = QByteArray(strings() + names.size(), '\0');
        bytes.replace(strings(), names.size(), names);
        bytes[0] = '\x7f';
        bytes.replace(1, 3, "ELF");
        bytes[4] = char(is64 ? 2 : 1);
        bytes[5] = char(bigEndian ? 2 : 1);
        bytes[6] = 1;
        put(0x10, 2, 3); // ET_DYN
        put(is64 ? 0x28 : 0x20, address(), quint64(sectionHeaders()));
        put(is64 ? 0x3a : 0x2e, 2, quint64(headerSize()));
        put(is64 ? 0x3c : 0x30, 2, 3);
        put(typeField(1), 4, 11);
        put(offsetField(1), address(), quint64(symbols()));
        put(sizeField(1), address(), quint64(4 * symbolSize()));
        put(linkField(1), 4, 2);
        put(entrySizeField(1), address(), quint64(symbolSize()));
        put(typeField(2), 4, 3);
        put(offsetField(2), address(), quint64(strings()));
        put(sizeField(2), address(), quint64(names.size()));
        put(symbolName(1), 4, 1);
        put(symbolName(2), 4, 5);
        put(symbolIndex(2), 2, 7);
        put(symbolName(3), 4, 9);
    }
};
} // namespace

void ElfSymbolsTest::builtFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("imported");
    QTest::addColumn<bool>("installs");

    QTest::newRow("alarmdelay") << QStringLiteral(ALARMDELAY_PLUGIN_PATH)
                                << QByteArray("_ZN16QCoreApplication9translateEPKcS1_S1_i")
                                << false;
    QTest::newRow("a block that installs a translator")
            << QStringLiteral(BROKEN_PLUGIN_DIR "/libcrashingtranslatorblock.so")
            << QByteArray("_ZN16QCoreApplication17installTranslatorEP11QTranslator") << true;
}

void ElfSymbolsTest::builtFiles()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, imported);
    QFETCH(bool, installs);

    QByteArrayList names;
    QString error;
    QVERIFY2(ElfSymbols::importedFromFile(file, &names, &error), qPrintable(error));
    QVERIFY(names.contains(imported));
    QCOMPARE(names.contains("_ZN16QCoreApplication17installTranslatorEP11QTranslator"), installs);
    // Defined symbols are not imports: the entry points are the plug-in's own.
    QVERIFY(!names.contains("qt_plugin_instance"));
}

void ElfSymbolsTest::madeFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The undefined names, or the error.
    QTest::addColumn<QByteArrayList>("names");
    QTest::addColumn<QString>("error");

    const QByteArrayList found{"foo", "baz"};
    for (const bool is64 : {false, true}) {
        for (const bool big : {false, true}) {
            const QByteArray kind = QByteArray(is64 ? "64-bit" : "32-bit")
                                    + (big ? ", big-endian" : ", little-endian");
            // newRow keeps a copy of the name.
            auto row = [&kind](const char *name) -> QTestData & {
                return QTest::newRow(QByteArray(kind + name).constData());
            };
            const ElfFile whole(is64, big);
            row(": whole") << whole.bytes << found << QString();

            ElfFile file = whole;
            file.bytes.truncate(file.strings() + 6);
            row(": strings cut short")
                    << file.bytes << QByteArrayList()
                    << QStringLiteral("the dynamic symbol table lies past the end of the file");
            file = whole;
            file.put(file.sizeField(2), file.address(), 5);
            row(": a name past its table")
                    << file.bytes << QByteArrayList()
                    << QStringLiteral("a symbol's name lies outside the string table");
            file = whole;
            file.put(file.sizeField(2), file.address(), 4);
            row(": a name without its end")
                    << file.bytes << QByteArrayList()
                    << QStringLiteral("a symbol's name runs past the end of the string table");
            file = whole;
            file.put(file.offsetField(1), file.address(), ~quint64(0) - 8);
            row(": a table offset that wraps")
                    << file.bytes << QByteArrayList()
                    << QStringLiteral("the dynamic symbol table lies past the end of the file");
            file = whole;
            file.put(file.sizeField(1), file.address(), ~quint64(0));
            row(": a table size that wraps")
                    << file.bytes << QByteArrayList()
                    << QStringLiteral("the dynamic symbol table lies past the end of the file");
            file = whole;
            file.put(file.entrySizeField(1), file.address(), 0);
            row(": symbols of no size")
                    << file.bytes << QByteArrayList()
                    << QStringLiteral("the dynamic symbols have entries too small to be symbols");
            file = whole;
            file.put(file.linkField(1), 4, 7);
            row(": a string table that is not there")
                    << file.bytes << QByteArrayList()
                    << QStringLiteral("the dynamic symbols name no string table");
            file = whole;
            file.put(file.linkField(1), 4, 1);
            row(": a string table that is the symbols")
                    << file.bytes << QByteArrayList()
                    << QStringLiteral("the dynamic symbols name no string table");
            file = whole;
            file.put(is64 ? 0x28 : 0x20, file.address(), quint64(file.bytes.size()) - 4);
            row(": section headers past the end")
                    << file.bytes << QByteArrayList()
                    << QStringLiteral("the section headers lie past the end of the file");
            file = whole;
            file.put(is64 ? 0x3c : 0x30, 2, 0xffff);
            row(": an extended section count")
                    << file.bytes << QByteArrayList()
                    << QStringLiteral("the section headers are of a size or number not read here");
            file = whole;
            file.put(is64 ? 0x28 : 0x20, file.address(), 0);
            row(": no section headers") << file.bytes << QByteArrayList()
                                        << QStringLiteral("the file has no section headers");
            file = whole;
            file.put(file.symbolName(3), 4, 4);
            row(": an empty name") << file.bytes << QByteArrayList{"foo"} << QString();
            file = whole;
            file.put(file.typeField(1), 4, 2);
            row(": no dynamic symbols") << file.bytes << QByteArrayList() << QString();
            file = whole;
            file.bytes.truncate(is64 ? 0x30 : 0x22);
            row(": header cut short") << file.bytes << QByteArrayList()
                                      << QStringLiteral("the ELF header is cut short");
        }
    }
    QTest::newRow("empty") << QByteArray() << QByteArrayList() << QStringLiteral("not an ELF file");
    QTest::newRow("a text") << QByteArray("#!/bin/sh\nexit 0\n") << QByteArrayList()
                            << QStringLiteral("not an ELF file");
    QByteArray unknownClass = ElfFile(true, false).bytes;
    unknownClass[4] = 3;
    QTest::newRow("an unknown class")
            << unknownClass << QByteArrayList()
            << QStringLiteral("an ELF file of an unknown class or byte order");
}

void ElfSymbolsTest::madeFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArrayList, names);
    QFETCH(QString, error);

    QByteArrayList found;
    QString reason;
    QCOMPARE(ElfSymbols::imported(bytes, &found, &reason), error.isEmpty());
    QCOMPARE(reason, error);
    QCOMPARE(found, error.isEmpty() ? names : found);
}

QTEST_GUILESS_MAIN(ElfSymbolsTest)
#include "tst_elfsymbols.moc"
