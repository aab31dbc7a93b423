#include "jsonlines.h"

#include "systemio.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QVarLengthArray>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <list>

#include <poll.h>
#include <unistd.h>

namespace {
constexpr qsizetype kChunk = 64 * 1024;
} // namespace

LineReader::LineReader(int fd, qint64 maxLineBytes)
    : m_fd(fd)
    , m_maxLineBytes(maxLineBytes)
    , m_buffer(kChunk, Qt::Uninitialized)
{}

bool LineReader::fill()
{
    if (m_atEnd)
        return false;
    m_pos = 0;
    m_end = 0;
    while (true) {
        const ssize_t got = ::read(m_fd, m_buffer.data(), size_t(m_buffer.size()));
        if (got > 0) {
            m_end = got;
            return true;
        }
        if (got < 0 && mayRetry(m_fd, POLLIN))
            continue;
        if (got < 0)
            m_error = systemError(errno);
        m_atEnd = true;
        return false;
    }
}

LineReader::Result LineReader::next(QByteArray *line)
{
    line->clear();
    bool tooLong = false;
    bool any = false;
    while (true) {
        if (m_pos == m_end && !fill()) {
            if (!m_error.isEmpty())
                return Error;
            if (!any)
                return End;
            return tooLong ? TooLong : Line;
        }
        any = true;
        const char *start = m_buffer.constData() + m_pos;
        const auto *newline
                = static_cast<const char *>(std::memchr(start, '\n', size_t(m_end - m_pos)));
        const qsizetype length = newline ? newline - start : m_end - m_pos;
        if (!tooLong && line->size() + length > m_maxLineBytes) {
            tooLong = true;
            line->clear();
            line->squeeze();
        }
        if (!tooLong)
            line->append(start, length);
        m_pos += length;
        if (newline) {
            ++m_pos;
            return tooLong ? TooLong : Line;
        }
    }
}

namespace {
// A key, compared as Qt's reader compares keys. Qt 5 takes two keys of the same length,
// written without escapes, for the same key when they agree up to a NUL byte in them, so such
// a key is compared by its length and what comes before the NUL.
struct Key
{
    const char *data = nullptr;
    qsizetype size = 0;
    qsizetype compared = 0;

    Key() = default;
    Key(const char *data, qsizetype size, bool escaped)
        : data(data)
        , size(size)
        , compared(size)
    {
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
        if (!escaped) {
            if (const void *nul = std::memchr(data, 0, size_t(size)))
                compared = static_cast<const char *>(nul) - data;
        }
#else
        Q_UNUSED(escaped);
#endif
    }

    bool operator==(const Key &other) const
    {
        return size == other.size && compared == other.compared
               && std::memcmp(data, other.data, size_t(compared)) == 0;
    }
    bool operator<(const Key &other) const
    {
        if (size != other.size)
            return size < other.size;
        if (compared != other.compared)
            return compared < other.compared;
        return std::memcmp(data, other.data, size_t(compared)) < 0;
    }
};

// Whether keys[from...] stand in the order a QJsonObject keeps them in: by name, which for
// ASCII keys is the order of their bytes. Most lines are written so.
bool inOrderByName(const QVarLengthArray<Key, 16> &keys, qsizetype from)
{
    for (qsizetype i = from; i < keys.size(); ++i) {
        const Key &key = keys[i];
        if (key.compared != key.size)
            return false;
        for (qsizetype c = 0; c < key.size; ++c) {
            if (uchar(key.data[c]) >= 0x80)
                return false;
        }
        if (i > from) {
            const Key &before = keys[i - 1];
            const int compared
                    = std::memcmp(before.data, key.data, size_t(qMin(before.size, key.size)));
            if (compared > 0 || (compared == 0 && before.size >= key.size))
                return false;
        }
    }
    return true;
}

// A key that appears twice among keys[from...], or null; the keys are reordered.
const Key *repeatedKey(QVarLengthArray<Key, 16> &keys, qsizetype from)
{
    const qsizetype count = keys.size() - from;
    if (count < 2)
        return nullptr;
    Key *begin = keys.data() + from;
    Key *end = keys.data() + keys.size();
    // Small objects, the usual ones, are compared pair by pair; large ones sorted first.
    if (count <= 8) {
        for (Key *a = begin; a != end; ++a) {
            for (Key *b = a + 1; b != end; ++b) {
                if (*a == *b)
                    return a;
            }
        }
        return nullptr;
    }
    std::sort(begin, end);
    const Key *found = std::adjacent_find(begin, end);
    return found == end ? nullptr : found;
}
} // namespace

bool findDuplicateKey(const QByteArray &json, QString *key, QStringList *order)
{
    // The keys of every open object, each object's from the index its entry in starts holds.
    QVarLengthArray<Key, 16> keys;
    QVarLengthArray<qsizetype, 16> starts;
    // Whether each open bracket is an object; arrays hold no keys.
    QVarLengthArray<bool, 16> isObject;
    // Keys written with escapes, as Qt's reader reads them; a list, so that none moves.
    std::list<QByteArray> decoded;
    // Closes the innermost open object; true when a key of it repeats. The empty key is a
    // key like any other.
    auto closeObject = [&]() {
        // Taken before the scan for a repeat, which may sort the keys.
        if (order && starts.size() == 1 && !inOrderByName(keys, starts.last())) {
            for (qsizetype i = starts.last(); i < keys.size(); ++i)
                order->append(QString::fromUtf8(keys[i].data, int(keys[i].size)));
        }
        const Key *repeated = repeatedKey(keys, starts.last());
        if (repeated) {
            *key = QString::fromUtf8(repeated->data, int(repeated->size));
            if (order)
                order->clear();
            return true;
        }
        keys.resize(starts.last());
        starts.removeLast();
        return false;
    };

    bool expectKey = false;
    const char *p = json.constData();
    const char *end = p + json.size();
    while (p < end) {
        const char c = *p;
        if (c == '"') {
            const char *begin = ++p;
            bool escaped = false;
            while (p < end && *p != '"') {
                if (*p == '\\') {
                    escaped = true;
                    if (++p == end)
                        break;
                }
                ++p;
            }
            if (p >= end)
                break;
            if (expectKey && !isObject.isEmpty() && isObject.last()) {
                Key found(begin, p - begin, escaped);
                if (escaped) {
                    // Escapes may spell one key two ways; Qt's reader says what it means.
                    decoded.push_back(QJsonDocument::fromJson(
                                              "[\"" + QByteArray(begin, int(found.size)) + "\"]")
                                              .array()
                                              .at(0)
                                              .toString()
                                              .toUtf8());
                    found = Key(decoded.back().constData(), decoded.back().size(), true);
                }
                keys.append(found);
            }
            ++p;
            expectKey = false;
            continue;
        }
        switch (c) {
        case '{':
            isObject.append(true);
            starts.append(keys.size());
            expectKey = true;
            break;
        case '[':
            isObject.append(false);
            expectKey = false;
            break;
        case '}':
        case ']':
            if (isObject.isEmpty())
                return false;
            if (isObject.last() && closeObject())
                return true;
            isObject.removeLast();
            expectKey = false;
            break;
        case ',':
            expectKey = !isObject.isEmpty() && isObject.last();
            break;
        case ':':
            expectKey = false;
            break;
        default:
            break;
        }
        ++p;
    }
    // A text that ends inside objects still reaches the reader: their keys count too.
    while (!starts.isEmpty()) {
        if (closeObject())
            return true;
    }
    return false;
}
