#include "frame.h"

#include <QStringBuilder>

#include <cstring>

const QByteArray kBegin = QByteArrayLiteral("begin");
const QByteArray kUntimed = QByteArrayLiteral("untimed");
const QByteArray kCall = QByteArrayLiteral("call");
const QByteArray kLine = QByteArrayLiteral("line");
const QByteArray kFinish = QByteArrayLiteral("finish");
const QByteArray kOut = QByteArrayLiteral("out");
const QByteArray kFile = QByteArrayLiteral("file");

namespace {
constexpr int kLongestKind = 16;
// "<kind> <length>\n" is never longer than this.
constexpr int kLongestHeader = kLongestKind + 1 + 10 + 1;

bool isKind(const QByteArray &kind)
{
    if (kind.isEmpty() || kind.size() > kLongestKind)
        return false;
    for (const char c : kind) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
            return false;
    }
    return true;
}
} // namespace

QByteArray frameBytes(const QByteArray &kind, const QByteArray &payload)
{
    return kind + ' ' + QByteArray::number(payload.size()) + '\n' + payload;
}

void FrameReader::feed(const QByteArray &bytes)
{
    if (m_broken)
        return;
    // What was taken is dropped once it is most of the buffer, so that it stays small.
    if (m_pos > 0 && m_pos >= m_buffer.size() / 2) {
        m_buffer.remove(0, m_pos);
        m_pos = 0;
    }
    m_buffer.append(bytes);
}

bool FrameReader::next(Frame *frame)
{
    if (m_broken || m_pos >= m_buffer.size())
        return false;
    const qsizetype available = m_buffer.size() - m_pos;
    const char *start = m_buffer.constData() + m_pos;
    const auto *newline = static_cast<const char *>(
            std::memchr(start, '\n', size_t(qMin<qsizetype>(available, kLongestHeader))));
    if (!newline) {
        m_broken = available >= kLongestHeader;
        return false;
    }
    const QByteArray header(start, int(newline - start));
    const int space = header.indexOf(' ');
    const QByteArray kind = header.left(space);
    const QByteArray length = space < 0 ? QByteArray() : header.mid(space + 1);
    bool isNumber = !length.isEmpty() && length.size() <= 10;
    for (const char c : length)
        isNumber = isNumber && c >= '0' && c <= '9';
    const qint64 size = isNumber ? length.toLongLong() : -1;
    if (!isKind(kind) || size < 0 || size > kMaxPayload) {
        m_broken = true;
        return false;
    }
    const qsizetype headerSize = header.size() + 1;
    if (available - headerSize < size)
        return false;
    frame->kind = kind;
    frame->payload = m_buffer.mid(m_pos + headerSize, int(size));
    m_pos += headerSize + size;
    return true;
}
