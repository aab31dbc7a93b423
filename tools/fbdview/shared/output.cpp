#include "output.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QUrl>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {
bool g_inputClosed = false;
OutputSink *g_sink = nullptr;
// The first failure to write standard output, told once, when output is flushed.
int g_outputError = 0;
bool g_outputErrorTold = false;

// Standard output leaves in writes of about this size, or when it is flushed.
constexpr int kOutputBuffer = 64 * 1024;

QByteArray &outputBuffer()
{
    static QByteArray buffer;
    return buffer;
}

void drainOutput()
{
    QByteArray &buffer = outputBuffer();
    if (g_outputError == 0 && !buffer.isEmpty())
        g_outputError = writeAll(STDOUT_FILENO, buffer.constData(), buffer.size());
    buffer.clear();
}

void writeError(const QByteArray &bytes)
{
    writeAll(STDERR_FILENO, bytes.constData(), bytes.size());
}
} // namespace

int writeAll(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                pollfd ready{fd, POLLOUT, 0};
                if (::poll(&ready, 1, -1) >= 0 || errno == EINTR)
                    continue;
            }
            return errno ? errno : EIO;
        }
        // Nothing written for something to write would come again forever.
        if (written == 0)
            return EIO;
        data += written;
        size -= written;
    }
    return 0;
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

OutputSink::~OutputSink() = default;

void setOutputSink(OutputSink *sink)
{
    g_sink = sink;
}

void guardStandardStreams()
{
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        const int null = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (null >= 0 && null != fd) {
            ::dup2(null, fd);
            ::close(null);
        }
        if (fd == STDIN_FILENO)
            g_inputClosed = true;
        else if (fd == STDOUT_FILENO)
            g_outputError = EBADF;
    }
}

bool standardInputClosed()
{
    return g_inputClosed;
}

void printBytes(const QByteArray &bytes)
{
    if (g_sink) {
        g_sink->write(bytes);
        return;
    }
    if (g_outputError != 0)
        return;
    outputBuffer().append(bytes);
    if (outputBuffer().size() >= kOutputBuffer)
        drainOutput();
}

void printLine(const QString &text)
{
    printBytes(text.toUtf8() + '\n');
}

void printJson(const QJsonObject &object)
{
    printBytes(QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n');
}

void printError(const QString &message)
{
    // What was printed before comes before.
    if (g_sink)
        g_sink->flush();
    else
        drainOutput();
    writeError("fbdview: " + message.toUtf8() + '\n');
}

bool flushOutput()
{
    if (g_sink)
        return g_sink->flush();
    drainOutput();
    if (g_outputError == 0)
        return true;
    if (!g_outputErrorTold) {
        g_outputErrorTold = true;
        writeError("fbdview: cannot write standard output: "
                   + QByteArray(std::strerror(g_outputError)) + '\n');
    }
    return false;
}

QString jsonText(const QJsonValue &value)
{
    // QJsonDocument writes only arrays and objects; the one element of an array is the value.
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

QString quoted(const QString &text)
{
    return jsonText(text);
}

QString fieldText(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c.unicode() < 0x20) {
            // The JSON escapes without the quotes around them.
            const QString escaped = quoted(QString(c));
            result.append(escaped.constData() + 1, escaped.size() - 2);
        } else {
            result += c;
        }
    }
    return result;
}

QString safeFileName(const QString &name)
{
    // Percent-encoding, dots included, keeps every name inside the folder.
    return QString::fromLatin1(QUrl::toPercentEncoding(name, QByteArray(), "."));
}

bool writeFile(const QString &path, const QByteArray &bytes, QString *error)
{
    const QString shown = QDir::toNativeSeparators(path);
    if (QFileInfo(path).isSymLink()) {
        *error = QStringLiteral("%1 is a symbolic link; not writing through it").arg(shown);
        return false;
    }
    QSaveFile file(path);
    // Unbuffered: buffered, a write cut short by the file size limit was lost in the final
    // flush, and commit() still put the truncated file in place.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        *error = QStringLiteral("cannot write %1: %2").arg(shown, file.errorString());
        return false;
    }
    errno = 0;
    if (file.write(bytes) != bytes.size()) {
        const int reason = errno;
        file.cancelWriting();
        *error = QStringLiteral("cannot write %1: %2")
                         .arg(shown, reason ? systemError(reason) : file.errorString());
        return false;
    }
    if (!file.commit()) {
        *error = QStringLiteral("cannot write %1: %2").arg(shown, file.errorString());
        return false;
    }
    return true;
}
