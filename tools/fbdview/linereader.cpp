/*
 * Splits the input of a descriptor into lines of limited length and, separately, scans JSON text
 * for a repeated key. next() consumes the bytes between m_pos and m_end and calls fill() only when
 * none are left, because fill() overwrites the buffer from its start. The end of the input and a
 * read error both stick: later calls read nothing more and give the same result again.
 */
#include "linereader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QVector>

#include <cerrno>
#include <cstring>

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
    // The descriptor is not read again after its end; a terminal, for one, could deliver more
    // input after an end of file.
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
        if (got == 0) {
            m_atEnd = true;
            return false;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // Input opened without blocking: wait until there is something to read.
            pollfd ready{m_fd, POLLIN, 0};
            // If poll() itself fails for another reason than a signal, its errno is the one
            // reported below.
            if (::poll(&ready, 1, -1) >= 0 || errno == EINTR)
                continue;
        }
        m_error = QString::fromLocal8Bit(std::strerror(errno));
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
            // An error wins over a line read in part, so a truncated line is not passed off as the
            // last one.
            if (!m_error.isEmpty())
                return Error;
            // No byte belongs to a further line: "a\n" gives one line and then End, while "a\nb"
            // gives two lines before it.
            if (!any)
                return End;
            return tooLong ? TooLong : Line;
        }
        any = true;
        const char *start = m_buffer.constData() + m_pos;
        const auto *newline
                = static_cast<const char *>(std::memchr(start, '\n', size_t(m_end - m_pos)));
        const qsizetype length = newline ? newline - start : m_end - m_pos;
        // Checked before appending, so the line never grows past the limit. The newline does not
        // count: with a limit of 5, "abcde" is a Line and "abcdef" is TooLong.
        if (!tooLong && line->size() + length > m_maxLineBytes) {
            tooLong = true;
            line->clear();
            line->squeeze();
        }
        if (!tooLong)
            line->append(start, length);
        // Also advances while a line is too long, which is how its remainder is passed over up to
        // the newline.
        m_pos += length;
        if (newline) {
            ++m_pos;
            return tooLong ? TooLong : Line;
        }
    }
}

QString duplicateKey(const QByteArray &json)
{
    // One set of keys for each object that is open; arrays get none.
    QVector<QSet<QByteArray>> objects;
    // One entry for each open brace or bracket, true for an object. The last entry of objects
    // belongs to the innermost true entry here, so both are popped together when an object closes.
    QVector<bool> isObject;
    bool expectKey = false;
    const char *p = json.constData();
    const char *end = p + json.size();
    while (p < end) {
        const char c = *p;
        if (c == '"') {
            const char *begin = p++;
            bool escaped = false;
            while (p < end && *p != '"') {
                // The byte after a backslash is skipped unseen, so an escaped quote does not end
                // the string.
                if (*p == '\\') {
                    escaped = true;
                    if (++p == end)
                        break;
                }
                ++p;
            }
            if (p >= end)
                return QString();
            ++p;
            if (expectKey && !isObject.isEmpty() && isObject.last()) {
                QByteArray key(begin, p - begin);
                // Escapes may spell one key two ways; Qt's reader says what it means.
                if (escaped)
                    key = QJsonDocument::fromJson("[" + key + "]")
                                  .array()
                                  .at(0)
                                  .toString()
                                  .toUtf8();
                else
                    key = key.mid(1, key.size() - 2);
                if (objects.last().contains(key))
                    return QString::fromUtf8(key);
                objects.last().insert(key);
            }
            expectKey = false;
            continue;
        }
        switch (c) {
        case '{':
            isObject.append(true);
            objects.append(QSet<QByteArray>());
            expectKey = true;
            break;
        case '[':
            isObject.append(false);
            expectKey = false;
            break;
        case '}':
        // The two closers are not told apart; either one closes whatever was opened last.
        case ']':
            if (isObject.isEmpty())
                return QString();
            if (isObject.last())
                objects.removeLast();
            isObject.removeLast();
            expectKey = false;
            break;
        case ',':
            // After a comma a string is a key only directly inside an object. In {"a":["x","x"]}
            // the innermost entry is an array, so the repeated "x" is not a duplicate.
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
    return QString();
}
