/*
 * Checks ElfSection::read and Catalogues::sourceLanguage against small ELF files built in memory.
 * image() lays out a well-formed file and returns it with setters, so a data row can spoil one
 * field and state the result it expects. read() feeds the bytes to the reader through a QBuffer,
 * while sourceLanguage() writes them to a temporary file first because that call takes a path.
 * Where no usable language can be read, the expected answer is "zh". The last test gives both
 * calls paths that lead to no regular file.
 */
#include "catalogues.h"
#include "elfsection.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

Q_DECLARE_METATYPE(ElfSection::Result)

namespace {

const QByteArray kSection = QByteArrayLiteral(".fbd_source_language");

// A small ELF file as a linker lays one out: the header, the section contents, then the
// section header table with the null section, the section names and the section asked for.
// Each field can be changed afterwards at the offsets it returns.
struct Image
{
    QByteArray bytes;
    bool is64 = true;
    bool big = false;

    int headerSize() const { return is64 ? 64 : 52; }
    int entrySize() const { return is64 ? 64 : 40; }
    int tableAt = 0;

    // Overwrites width bytes in place, so the room for them has to exist already. The value is
    // taken from its lowest byte up, and in a big-endian file the positions run backwards: 3 in
    // two bytes at 60 puts 3 at 61 and 0 at 60. Bits above the width are dropped.
    void put(int at, quint64 value, int width)
    {
        for (int i = 0; i < width; ++i) {
            const int index = big ? at + width - 1 - i : at + i;
            bytes[index] = char(value >> (8 * i));
        }
    }
    // A field of the file header, by its 64-bit and 32-bit offsets.
    void header(int at64, int at32, quint64 value, int width)
    {
        put(is64 ? at64 : at32, value, width);
    }
    // A field of section entry index.
    void entry(int index, int at64, int at32, quint64 value, int width64, int width32)
    {
        put(tableAt + index * entrySize() + (is64 ? at64 : at32), value, is64 ? width64 : width32);
    }
    void setShoff(quint64 value) { header(40, 32, value, is64 ? 8 : 4); }
    void setShentsize(quint64 value) { header(58, 46, value, 2); }
    void setShnum(quint64 value) { header(60, 48, value, 2); }
    void setShstrndx(quint64 value) { header(62, 50, value, 2); }
    void setName(int index, quint64 value) { entry(index, 0, 0, value, 4, 4); }
    void setType(int index, quint64 value) { entry(index, 4, 4, value, 4, 4); }
    void setOffset(int index, quint64 value) { entry(index, 24, 16, value, 8, 4); }
    void setSize(int index, quint64 value) { entry(index, 32, 20, value, 8, 4); }
    void setLink(int index, quint64 value) { entry(index, 40, 24, value, 4, 4); }
};

// Header fields that are not set here, such as the file type and the machine, stay zero, and the
// rows still expect such a file to be read. With "en\0" in a 64-bit file the names start at 64,
// the contents at 96 and the table at 99, for 291 bytes in all, so the table is not aligned.
Image image(const QByteArray &contents,
            bool is64 = true,
            bool big = false,
            const QByteArray &name = kSection)
{
    Image elf;
    elf.is64 = is64;
    elf.big = big;
    // A section's name is an offset into this table: ".shstrtab" starts at 1, after the leading
    // NUL, and takes nine characters and a NUL, so name starts at 11.
    const QByteArray names = QByteArray(1, '\0') + ".shstrtab" + '\0' + name + '\0';
    elf.bytes = QByteArray(elf.headerSize(), '\0');
    // The literal is split because E is a hex digit and would otherwise be read as part of the
    // \x7f escape.
    elf.bytes.replace(0,
                      4,
                      "\x7f"
                      "ELF");
    elf.bytes[4] = char(is64 ? 2 : 1);
    elf.bytes[5] = char(big ? 2 : 1);
    elf.bytes[6] = 1;
    const int namesAt = elf.bytes.size();
    elf.bytes += names;
    const int contentsAt = elf.bytes.size();
    elf.bytes += contents;
    elf.tableAt = elf.bytes.size();
    // The entries are added as zeros first, which gives the setters below bytes to write to and
    // leaves entry 0 as the null section.
    elf.bytes += QByteArray(3 * elf.entrySize(), '\0');
    elf.setShoff(quint64(elf.tableAt));
    elf.setShentsize(quint64(elf.entrySize()));
    elf.setShnum(3);
    elf.setShstrndx(1);
    elf.setName(1, 1);
    elf.setType(1, 3); // SHT_STRTAB
    elf.setOffset(1, quint64(namesAt));
    elf.setSize(1, quint64(names.size()));
    elf.setName(2, 11);
    elf.setType(2, 1); // SHT_PROGBITS
    elf.setOffset(2, quint64(contentsAt));
    elf.setSize(2, quint64(contents.size()));
    return elf;
}

} // namespace

class ElfSectionTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void read_data();
    void read();
    void sourceLanguage_data();
    void sourceLanguage();
    void notRegularFiles();
};

void ElfSectionTest::read_data()
{
    using Result = ElfSection::Result;
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<Result>("result");
    QTest::addColumn<QByteArray>("contents");

    // The explicit length keeps the NUL, at which the constructor would otherwise stop.
    const QByteArray en("en\0", 3);
    QTest::newRow("64-bit, little-endian") << image(en).bytes << Result::Found << en;
    QTest::newRow("32-bit, big-endian") << image(en, false, true).bytes << Result::Found << en;
    QTest::newRow("64-bit, big-endian") << image(en, true, true).bytes << Result::Found << en;
    QTest::newRow("32-bit, little-endian") << image(en, false).bytes << Result::Found << en;
    QTest::newRow("empty section") << image(QByteArray()).bytes << Result::Found << QByteArray();
    // 64 is the limit that read() passes, so this section just fits, while the 65 bytes of the
    // last row are refused as Damaged.
    QTest::newRow("largest section")
            << image(QByteArray(64, 'a')).bytes << Result::Found << QByteArray(64, 'a');
    {
        Image elf = image(en);
        // Past 0xff00 sections, the count and the names' index are in the null entry.
        elf.setShnum(0);
        elf.setShstrndx(0xffff);
        elf.setSize(0, 3);
        elf.setLink(0, 1);
        QTest::newRow("extended numbering") << elf.bytes << Result::Found << en;
    }

    QTest::newRow("other section")
            << image(en, true, false, ".fbd_other").bytes << Result::Missing << QByteArray();
    QTest::newRow("name's prefix")
            << image(en, true, false, kSection.chopped(1)).bytes << Result::Missing << QByteArray();
    QTest::newRow("longer name") << image(en, true, false, kSection + 'x').bytes << Result::Missing
                                 << QByteArray();
    {
        Image elf = image(en);
        // An offset of zero means that the file has no section table, which ELF allows, so the
        // result is Missing and not Damaged.
        elf.setShoff(0);
        QTest::newRow("no section headers") << elf.bytes << Result::Missing << QByteArray();
    }
    {
        Image elf = image(en);
        elf.setName(2, 0xffffffff);
        QTest::newRow("name past the names") << elf.bytes << Result::Missing << QByteArray();
    }
    {
        // The names end in the middle of the section's name, with no NUL after it.
        Image elf = image(en);
        // Keeps offsets 0 to 15, which leaves the five characters ".fbd_" of the name.
        elf.setSize(1, 11 + 5);
        QTest::newRow("name cut by the table's end")
                << elf.bytes << Result::Missing << QByteArray();
    }

    QTest::newRow("empty file") << QByteArray() << Result::NotElf << QByteArray();
    QTest::newRow("text") << QByteArray("#!/bin/sh\necho hello\n") << Result::NotElf
                          << QByteArray();
    QTest::newRow("magic only") << QByteArray("\x7f"
                                              "ELF")
                                << Result::NotElf << QByteArray();
    {
        QByteArray bytes = image(en).bytes;
        bytes[4] = 3;
        QTest::newRow("unknown class") << bytes << Result::NotElf << QByteArray();
        bytes = image(en).bytes;
        bytes[5] = 0;
        QTest::newRow("unknown byte order") << bytes << Result::NotElf << QByteArray();
    }

    const QByteArray whole = image(en).bytes;
    // The magic, class and byte order are whole here, so the file counts as ELF, but 40 bytes are
    // fewer than the 64 of its header. The bare magic above is NotElf instead.
    QTest::newRow("header cut") << whole.left(40) << Result::Damaged << QByteArray();
    QTest::newRow("table cut") << whole.chopped(10) << Result::Damaged << QByteArray();
    {
        Image elf = image(en);
        elf.setShoff(quint64(elf.bytes.size()));
        QTest::newRow("table past the end") << elf.bytes << Result::Damaged << QByteArray();
        // This is 2^64 - 9. Adding the table's 192 bytes wraps around to 183, which lies inside
        // the 291-byte file, so a check on the plain sum would let it through.
        elf.setShoff(~quint64(0) - 8);
        QTest::newRow("table offset wraps") << elf.bytes << Result::Damaged << QByteArray();
    }
    {
        Image elf = image(en);
        elf.setShentsize(10);
        QTest::newRow("entries too small") << elf.bytes << Result::Damaged << QByteArray();
    }
    {
        Image elf = image(en);
        elf.setShnum(0);
        elf.setSize(0, quint64(1) << 40);
        QTest::newRow("a trillion sections") << elf.bytes << Result::Damaged << QByteArray();
        // The count in the header is still 0, so now both places say there are no sections,
        // although the header gives the table an offset.
        elf.setSize(0, 0);
        QTest::newRow("no sections") << elf.bytes << Result::Damaged << QByteArray();
    }
    {
        Image elf = image(en);
        elf.setShstrndx(3);
        QTest::newRow("names index past the table") << elf.bytes << Result::Damaged << QByteArray();
    }
    {
        Image elf = image(en);
        elf.setSize(1, quint64(elf.bytes.size()));
        QTest::newRow("names past the end") << elf.bytes << Result::Damaged << QByteArray();
        // A fresh image, so that the type is the only thing wrong and the size is in range again.
        // Type 8 is SHT_NOBITS, a section with no bytes in the file.
        elf = image(en);
        elf.setType(1, 8);
        QTest::newRow("names take no room") << elf.bytes << Result::Damaged << QByteArray();
    }
    {
        Image elf = image(en);
        elf.setOffset(2, ~quint64(0) - 1);
        QTest::newRow("contents offset wraps") << elf.bytes << Result::Damaged << QByteArray();
        elf = image(en);
        elf.setSize(2, quint64(elf.bytes.size()));
        QTest::newRow("contents past the end") << elf.bytes << Result::Damaged << QByteArray();
        elf = image(en);
        elf.setType(2, 8);
        QTest::newRow("contents take no room") << elf.bytes << Result::Damaged << QByteArray();
    }
    QTest::newRow("section too large")
            << image(QByteArray(65, 'a')).bytes << Result::Damaged << QByteArray();
}

void ElfSectionTest::read()
{
    QFETCH(QByteArray, file);
    QFETCH(ElfSection::Result, result);
    QFETCH(QByteArray, contents);

    QBuffer device(&file);
    QVERIFY(device.open(QIODevice::ReadOnly));
    // Starts out filled, so the rows that expect empty contents also show that a failed or empty
    // read clears the old value.
    QByteArray found("left from before");
    QCOMPARE(ElfSection::read(&device, kSection, 64, &found), result);
    QCOMPARE(found, contents);
}

void ElfSectionTest::sourceLanguage_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("language");

    QTest::newRow("en, as the kit writes it") << image(QByteArray("en\0", 3)).bytes << "en";
    QTest::newRow("without the NUL") << image("en").bytes << "en";
    QTest::newRow("with a territory") << image(QByteArray("zh_TW\0", 6)).bytes << "zh_TW";
    QTest::newRow("no section") << image("en", true, false, ".other").bytes << "zh";
    QTest::newRow("empty") << image(QByteArray()).bytes << "zh";
    QTest::newRow("no language") << image("xx").bytes << "zh";
    QTest::newRow("control byte") << image("e\x01n").bytes << "zh";
    QTest::newRow("a path") << image("../en").bytes << "zh";
    // Keeps the 64-byte header and six bytes of the names, so the table offset in the header, 98,
    // points past the end.
    QTest::newRow("damaged") << image("en").bytes.left(70) << "zh";
    QTest::newRow("not ELF") << QByteArray("en") << "zh";
}

void ElfSectionTest::sourceLanguage()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, language);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile plugin(dir.filePath(QStringLiteral("libblock.so")));
    QVERIFY(plugin.open(QIODevice::WriteOnly));
    QCOMPARE(plugin.write(file), qint64(file.size()));
    // Flushes the buffered bytes, so the call below finds the whole file when it opens it by name.
    plugin.close();
    QCOMPARE(Catalogues::sourceLanguage(plugin.fileName()), language);
}

void ElfSectionTest::notRegularFiles()
{
    // None is waited on or read: a FIFO without a writer would block an open without O_NONBLOCK.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fifo = dir.filePath(QStringLiteral("libfifo.so"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QByteArray contents;
    // Reading /dev/zero would never come to an end, and the last path does not exist. A missing
    // file gets the same result as the others.
    for (const QString &path :
         {fifo, dir.path(), QStringLiteral("/dev/zero"), dir.filePath(QStringLiteral("none"))}) {
        QCOMPARE(ElfSection::read(path, kSection, 64, &contents), ElfSection::Result::NotElf);
        QCOMPARE(Catalogues::sourceLanguage(path), QStringLiteral("zh"));
    }
}

QTEST_GUILESS_MAIN(ElfSectionTest)
#include "tst_elfsection.moc"
