#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// JSON Lines as fbdview reads them: lines of bounded length, and a scan for the duplicate
// keys that Qt's JSON reader does not report.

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

    // Reads fd from where it stands, waiting when it was opened without blocking.
    LineReader(int fd, qint64 maxLineBytes);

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
    QString m_error;
};

// Whether a key appears twice in one object of a JSON text, anywhere in it, as Qt's reader
// would read the keys; the first such key goes to key. Reads only as much structure as that
// needs: the text may be invalid JSON. When order is given, it gets the keys of an outermost
// object in the order written, which a QJsonObject does not keep; it stays empty when that is
// the order the object keeps them in (ASCII keys by name), or a key repeats.
bool findDuplicateKey(const QByteArray &json, QString *key, QStringList *order = nullptr);
