#pragma once

#include <QByteArray>
#include <QString>

// Reads lines from a file descriptor with a fixed buffer, so that no line, however long,
// is held in memory beyond the limit. A line past the limit is passed over up to its newline
// and reported as too long; the last line counts even without a newline.
class LineReader
{
public:
    enum Result {
        Line,
        TooLong,
        End,
        Error,
    };

    // Reads at most limit bytes of fd when limit is not negative.
    LineReader(int fd, qint64 maxLineBytes, qint64 limit = -1);

    // The next line, without its line break.
    Result next(QByteArray *line);
    // Whether input is waiting in the buffer, so that next() returns without reading more.
    bool hasBuffered() const { return m_pos < m_end; }
    // What went wrong after Error.
    QString errorString() const { return m_error; }

private:
    // Reads more into the buffer; false at the end of the input or on an error.
    bool fill();

    int m_fd;
    qint64 m_maxLineBytes;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    qsizetype m_end = 0;
    bool m_atEnd = false;
    qint64 m_left;
    QString m_error;
};

// The first key that appears twice in one object of a JSON text, anywhere in it; empty when
// there is none. Reads only as much structure as that needs: the text may be invalid JSON.
QString duplicateKey(const QByteArray &json);
