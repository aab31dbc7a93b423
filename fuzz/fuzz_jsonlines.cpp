// fbdview's JSON Lines reader and its duplicate-key scan against Qt's JSON reader. The first
// byte sets the longest line, the rest is the input. The reader must give each line as it
// stands, or refuse it as too long exactly when it is; the scan must find a repeated key in
// a line that Qt reads exactly when Qt's objects hold fewer members than the line names.
// A line is then refused exactly when a key repeats or Qt refuses it, and nothing hangs.
#include "jsonlines.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <sys/mman.h>
#include <unistd.h>

namespace {
// The members a valid JSON text names: its colons outside strings.
qsizetype namedMembers(const QByteArray &json)
{
    qsizetype colons = 0;
    bool inString = false;
    for (qsizetype i = 0; i < json.size(); ++i) {
        const char c = json.at(i);
        if (inString && c == '\\')
            ++i;
        else if (c == '"')
            inString = !inString;
        else if (!inString && c == ':')
            ++colons;
    }
    return colons;
}

qsizetype heldMembers(const QJsonValue &value)
{
    qsizetype members = 0;
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        members += object.size();
        for (auto it = object.begin(); it != object.end(); ++it)
            members += heldMembers(it.value());
    } else if (value.isArray()) {
        const QJsonArray array = value.toArray();
        for (const QJsonValue &element : array)
            members += heldMembers(element);
    }
    return members;
}

[[noreturn]] void fail(const char *what, const QByteArray &line)
{
    std::fprintf(stderr, "%s: %s\n", what, line.toHex().constData());
    std::abort();
}

void checkLine(const QByteArray &line)
{
    QString key;
    QStringList order;
    const bool repeats = findDuplicateKey(line, &key, &order);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError)
        return;
    // check --batch writes an object's members in this order, then any that the scan read
    // otherwise than Qt (a NUL or a byte that is not UTF-8 in a key): none may come twice.
    if (document.isObject() && !repeats) {
        const QJsonObject object = document.object();
        QSet<QString> written;
        for (const QString &name : qAsConst(order)) {
            if (!object.contains(name))
                continue;
            if (written.contains(name))
                fail("a key in order twice", line);
            written.insert(name);
        }
        if (written.size() > object.size())
            fail("more keys in order than the object has", line);
    }
    const QJsonValue root
            = document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
    const bool lost = heldMembers(root) < namedMembers(line);
    if (repeats != lost)
        fail(repeats ? "a repeated key that Qt does not see" : "a repeated key not found", line);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const qint64 maxLineBytes = 1 + data[0];
    const QByteArray input(reinterpret_cast<const char *>(data + 1), int(size - 1));
    static const int fd = ::memfd_create("fuzz_jsonlines", MFD_CLOEXEC);
    if (fd < 0 || ::ftruncate(fd, 0) != 0
        || ::pwrite(fd, input.constData(), size_t(input.size()), 0) != input.size())
        std::abort();
    ::lseek(fd, 0, SEEK_SET);

    QList<QByteArray> expected = input.split('\n');
    if (input.endsWith('\n') || input.isEmpty())
        expected.removeLast();
    LineReader reader(fd, maxLineBytes);
    QByteArray line;
    for (const QByteArray &wanted : qAsConst(expected)) {
        const LineReader::Result read = reader.next(&line);
        if (read == LineReader::TooLong) {
            if (wanted.size() <= maxLineBytes)
                fail("refused as too long", wanted);
            continue;
        }
        if (read != LineReader::Line || line != wanted)
            fail("not the line as it stands", wanted);
        checkLine(line);
    }
    if (reader.next(&line) != LineReader::End)
        fail("more lines than the input has", input);
    return 0;
}
