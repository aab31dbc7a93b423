/*
 * Answers JSON Lines input: a line that is not blank holds an object of parameter values and gets
 * one JSON object back, saying whether a block takes them. checkBatch opens the input and hands it
 * to checkLines, or with more than one job to checkInJobs, which cuts it with splitLines, answers
 * the first range itself and starts this same program for the later ones. checkLines numbers the
 * lines and lets one BatchChecker turn them into answers, either a refusal or the result of
 * writing the values to a new block. Answers leave in input order, so the workers' output waits in
 * files until the first range is through. The exit code tells valid input from findings and from a
 * run that failed.
 */
#include "batchchecker.h"

#include "linereader.h"
#include "output.h"
#include "parameterwriter.h"
#include "pluginfinder.h"

#include <cblock.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryFile>
#include <QVarLengthArray>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Past this many distinct texts the cache of escaped ones starts again.
constexpr int kEscapedCacheSize = 256;

// One value of the input line, already converted to the type of its parameter but not yet given to
// a block.
struct Write
{
    QMetaProperty property;
    QVariant value;
};

// A message the block sent: during the write of one parameter (its index), or outside any.
struct Message
{
    // An index into the sorted writes of check(), or -1 when no write was running.
    int write;
    QString text;
};

// A value as JSON; whole numbers, which most values are, without a detour through a document.
QByteArray valueText(const QVariant &value)
{
    if (value.userType() == QMetaType::Int)
        return QByteArray::number(value.toInt());
    return jsonText(QJsonValue::fromVariant(value)).toUtf8();
}
} // namespace

// Collects the parameters by name once, so that find() need not search the meta-object for each
// key of each line.
BatchChecker::BatchChecker(const BlockPlugin &plugin)
    : m_plugin(plugin)
{
    const auto parameters = ParameterWriter::parameters(plugin.root->metaObject());
    for (const QMetaProperty &property : parameters)
        m_parameters.insert(QString::fromUtf8(property.name()), property);
}

// Sets *property and returns true if the name is a writable parameter. An unknown name and a
// read-only parameter both miss the quick look-up and go on to ParameterWriter::find.
bool BatchChecker::find(const QString &name, QMetaProperty *property, QString *error) const
{
    const auto found = m_parameters.constFind(name);
    if (found != m_parameters.constEnd() && found->isWritable()) {
        *property = *found;
        return true;
    }
    // The message says what the parameters are; that is worth the slow way.
    return ParameterWriter::find(m_plugin.root->metaObject(), name, property, error);
}

// The reference points into the cache and holds only until the next call, which may clear it.
// Callers therefore append the bytes to their output before they ask for another text.
const QByteArray &BatchChecker::escaped(const QString &text)
{
    auto found = m_escaped.constFind(text);
    if (found != m_escaped.constEnd())
        return *found;
    // Messages can quote the input, so without a bound the cache would grow with it. With 256
    // texts held, the next new one empties the cache and becomes its only entry; a text found
    // above clears nothing.
    if (m_escaped.size() >= kEscapedCacheSize)
        m_escaped.clear();
    return *m_escaped.insert(text, quoted(text).toUtf8());
}

// Appends the answer for a line that reached no block. It has no line break, which checkLines
// adds, and no "check" or "errors" member, which tells a refusal from the answer of a block.
void BatchChecker::refuse(qint64 line, const QString &error, QByteArray *out)
{
    // The members in the order a JSON object writes them: by name.
    out->append("{\"error\":");
    out->append(escaped(error));
    out->append(",\"line\":");
    out->append(QByteArray::number(line));
    out->append(",\"valid\":false}");
}

// Appends exactly one answer to out on each path and returns whether the line is valid. The steps
// go from the text to the block: repeated keys, syntax, names and types, and only then a block
// with its writes and checkParams.
bool BatchChecker::check(qint64 line, const QByteArray &bytes, QByteArray *out)
{
    // Qt's reader keeps what a repeated key held until the document goes, and a line that
    // names a parameter twice has no one meaning anyway.
    const QString repeated = duplicateKey(bytes);
    if (!repeated.isEmpty()) {
        refuse(line,
               QStringLiteral("the key %1 appears twice in one object").arg(quoted(repeated)),
               out);
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        // The offset counts from 0 and the message from 1, so an error at offset 0 is reported at
        // character 1.
        QString reason
                = QStringLiteral("not JSON: %1 at character %2")
                          .arg(parseError.errorString(), QString::number(parseError.offset + 1));
        if (parseError.error == QJsonParseError::IllegalNumber)
            reason += QStringLiteral(
                    " (a number must be one that a double holds: neither as large as "
                    "1e400 nor as close to zero as 1e-400)");
        refuse(line, reason, out);
        return false;
    }
    if (!document.isObject()) {
        refuse(line, QStringLiteral("not a JSON object"), out);
        return false;
    }

    // Every value converts before the block sees any; the writes go in the order the class
    // declares its parameters, since a JSON object keeps no order of its own.
    QVarLengthArray<Write, 8> writes;
    const QJsonObject object = document.object();
    QString error;
    for (auto it = object.begin(); it != object.end(); ++it) {
        Write write;
        // The first key that is unknown or whose value does not convert refuses the whole line, so
        // the answer names one such error even if more keys are wrong.
        if (!find(it.key(), &write.property, &error)
            || !ParameterWriter::fromJson(write.property, it.value(), &write.value, &error)) {
            refuse(line, error, out);
            return false;
        }
        writes.append(write);
    }
    // The sort has to come before the write loop: messages and untaken keep indices into writes,
    // and these must not move afterwards.
    std::sort(writes.begin(), writes.end(), [](const Write &a, const Write &b) {
        return a.property.propertyIndex() < b.property.propertyIndex();
    });

    // A new block for each line keeps the values of one line from influencing the answer to the
    // next.
    const std::unique_ptr<CBlock> block = PluginFinder::newBlock(m_plugin);
    QVarLengthArray<Message, 4> messages;
    int current = -1;
    // The signal carries only a text. The handler adds current, which the write loop sets, and so
    // ties the message to its parameter. Messages sent before this connection, while the block is
    // made, are not recorded.
    QObject::connect(block.get(),
                     &CBlock::signalErrorDisplay,
                     block.get(),
                     [&messages, &current](const QString &message) {
                         messages.append({current, message});
                     });
    QVarLengthArray<int, 4> untaken;
    for (int i = 0; i < writes.size(); ++i) {
        current = i;
        // A false result means that the property system did not carry out the write. A setter that
        // refuses a value can still give true here and shows only through its message, which is
        // why both are collected.
        if (!writes[i].property.write(block.get(), writes[i].value))
            untaken.append(i);
        current = -1;
    }
    const QString check = block->checkParams();

    // The members in the order a JSON object writes them: by name.
    const bool valid = messages.isEmpty() && untaken.isEmpty() && check.isEmpty();
    out->append("{\"check\":");
    out->append(escaped(check));
    out->append(",\"errors\":[");
    bool first = true;
    auto addError = [&](int write, const QByteArray &message) {
        if (!first)
            out->append(',');
        first = false;
        out->append("{\"message\":");
        // The message must be appended before escaped() is called for the parameter name below: it
        // usually is a reference into the cache, which that call may clear.
        out->append(message);
        if (write < 0) {
            out->append(",\"parameter\":null,\"value\":null}");
            return;
        }
        out->append(",\"parameter\":");
        out->append(escaped(QString::fromUtf8(writes[write].property.name())));
        out->append(",\"value\":");
        out->append(valueText(writes[write].value));
        out->append('}');
    };
    // As they came: each message during its write, a write the block did not take after it.
    int next = 0;
    // The indices in untaken rise, since the writes were tried in order, so the single position
    // next is enough to walk them beside writes.
    for (int i = -1; i < writes.size(); ++i) {
        for (const Message &message : messages) {
            if (message.write == i && i >= 0)
                addError(i, escaped(message.text));
        }
        if (i >= 0 && next < untaken.size() && untaken[next] == i) {
            addError(i, escaped(QStringLiteral("the block did not take the value")));
            ++next;
        }
    }
    // Messages outside a write come last, as they did in time: after the connection, checkParams
    // is the one step that runs the block with current at -1.
    for (const Message &message : messages) {
        if (message.write < 0)
            addError(-1, escaped(message.text));
    }
    out->append("],\"line\":");
    out->append(QByteArray::number(line));
    out->append(valid ? ",\"valid\":true}" : ",\"valid\":false}");
    return valid;
}

namespace {
// Answers the lines of fd, or of the byte range in options if its start is not negative. Returns
// ExitOk if no line was invalid, ExitFindings if one was, and ExitUsage if the block, the input or
// the output fails.
int checkLines(const BlockPlugin &plugin, const QString &name, int fd, const BatchOptions &options)
{
    if (!PluginFinder::makeBlock(plugin))
        return ExitUsage;
    // Without a range the input is read from where it stands, as a pipe cannot seek.
    if (options.start >= 0 && ::lseek(fd, options.start, SEEK_SET) < 0) {
        printError(QStringLiteral("cannot read %1: %2")
                           .arg(name, QString::fromLocal8Bit(std::strerror(errno))));
        return ExitUsage;
    }

    BatchChecker checker(plugin);
    LineReader reader(
            fd, options.maxLineBytes, options.start >= 0 ? options.end - options.start : -1);
    bool allValid = true;
    QByteArray bytes;
    QByteArray answer;
    // Blank lines get no answer but still count, because continue passes through the increment.
    // The numbers thus agree with splitLines, which counts line breaks: in a file whose second
    // line is blank, the answers carry 1 and 3.
    for (qint64 line = options.firstLine;; ++line) {
        // What has been answered leaves before the reader may wait for more, so that a host
        // can keep one fbdview open as its validator; a file is answered in large writes.
        if (!reader.hasBuffered() && !flushOutput())
            return ExitUsage;
        const LineReader::Result read = reader.next(&bytes);
        if (read == LineReader::End)
            break;
        if (read == LineReader::Error) {
            printError(QStringLiteral("cannot read %1: %2").arg(name, reader.errorString()));
            return ExitUsage;
        }
        answer.clear();
        if (read == LineReader::TooLong) {
            checker.refuse(line,
                           QStringLiteral("the line is longer than %1 bytes (--max-line-bytes)")
                                   .arg(options.maxLineBytes),
                           &answer);
            allValid = false;
        } else {
            const QByteArray content = bytes.trimmed();
            if (content.isEmpty())
                continue;
            // check() stands on the left so that it runs even after an invalid line; the other way
            // round, the first finding would leave the later answers empty.
            allValid = checker.check(line, content, &answer) && allValid;
        }
        answer.append('\n');
        printBytes(answer);
    }
    return flushOutput() ? (allValid ? ExitOk : ExitFindings) : ExitUsage;
}

// Copies what fd gives into file, for input that cannot be split where it lies.
bool copyInput(int fd, QFile *file, QString *error)
{
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    while (true) {
        const ssize_t got = ::read(fd, buffer.data(), size_t(buffer.size()));
        if (got == 0)
            break;
        if (got < 0) {
            // A signal that interrupts the read is no error; the same read is tried again.
            if (errno == EINTR)
                continue;
            *error = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        if (file->write(buffer.constData(), got) != got) {
            *error = file->errorString();
            return false;
        }
    }
    // QFile buffers what it is given. The workers open the copy by name and its size is taken from
    // the descriptor, so the last bytes must have reached the file before either happens.
    if (!file->flush()) {
        *error = file->errorString();
        return false;
    }
    return true;
}

// Splits the bytes of fd (size of them) into up to jobs ranges that end at line breaks; each
// comes with the number of its first line.
struct Range
{
    // The range is half open: start belongs to it, end does not and is the start of the next
    // range.
    qint64 start;
    qint64 end;
    // Counted from 1 over the whole input, so that a worker's answers carry the line numbers of
    // the file and not of its part.
    qint64 firstLine;
};

// Returns at least one range, even for size 0, so callers may use first(). Reading with pread
// leaves the file position alone.
QVector<Range> splitLines(int fd, qint64 size, int jobs)
{
    QVector<qint64> ends;
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    for (int k = 1; k < jobs; ++k) {
        // Aims at equal parts, then moves on to the next line break. With 100 bytes and 4 jobs the
        // aims are 25, 50 and 75; if the break after 50 is at 79, the second range ends at 80 and
        // the third search starts at 80 instead of 75, so no range begins inside another.
        qint64 at = qMax(size * k / jobs, ends.isEmpty() ? 0 : ends.last());
        qint64 end = size;
        while (at < size) {
            const ssize_t got = ::pread(fd, buffer.data(), size_t(buffer.size()), at);
            if (got <= 0)
                break;
            const auto *newline
                    = static_cast<const char *>(std::memchr(buffer.constData(), '\n', size_t(got)));
            if (newline) {
                end = at + (newline - buffer.constData()) + 1;
                break;
            }
            at += got;
        }
        // A search that finds no further line break leaves end at size and adds no cut, so a file
        // with few lines gives fewer ranges than jobs.
        if (end < size && (ends.isEmpty() || end > ends.last()))
            ends.append(end);
    }
    ends.append(size);

    // The first line of each range is one past the line breaks before it.
    QVector<Range> ranges;
    qint64 start = 0;
    qint64 lines = 0;
    qint64 at = 0;
    for (const qint64 end : qAsConst(ends)) {
        ranges.append({start, end, lines + 1});
        while (at < end) {
            const ssize_t got
                    = ::pread(fd, buffer.data(), size_t(qMin<qint64>(buffer.size(), end - at)), at);
            if (got <= 0)
                break;
            const char *p = buffer.constData();
            const char *stop = p + got;
            // Stepping past each break found may bring p to stop; memchr over zero bytes then
            // gives null and ends the loop.
            while ((p = static_cast<const char *>(std::memchr(p, '\n', size_t(stop - p))))) {
                ++lines;
                ++p;
            }
            at += got;
        }
        start = end;
    }
    return ranges;
}

// The path and fd must name the same regular file: this process reads through fd, while the
// workers open the path themselves and so have file positions of their own.
int checkInJobs(const BlockPlugin &plugin,
                const QString &name,
                const QString &path,
                int fd,
                const BatchOptions &options)
{
    struct stat info;
    if (::fstat(fd, &info) != 0) {
        printError(QStringLiteral("cannot read %1: %2")
                           .arg(name, QString::fromLocal8Bit(std::strerror(errno))));
        return ExitUsage;
    }
    const QVector<Range> ranges = splitLines(fd, qint64(info.st_size), options.jobs);

    // This process answers the first part as it goes; each worker writes the answers to a
    // later part to a file of its own, printed in order once this process is through.
    std::vector<std::unique_ptr<QTemporaryFile>> outputs;
    // Declared after outputs and so destroyed before it: on an early return the processes end
    // before their files are removed.
    std::vector<std::unique_ptr<QProcess>> workers;
    const QVector<Range> later = ranges.mid(1);
    for (const Range &range : later) {
        auto output = std::make_unique<QTemporaryFile>();
        // Opening creates the file and gives it the name that the worker's output is sent to.
        if (!output->open()) {
            printError(QStringLiteral("cannot make a file for a worker's answers: %1")
                               .arg(output->errorString()));
            return ExitUsage;
        }
        auto worker = std::make_unique<QProcess>();
        worker->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        worker->setStandardOutputFile(output->fileName());
        // Keeps the workers away from this process's standard input.
        worker->setStandardInputFile(QProcess::nullDevice());
        worker->start(
                QCoreApplication::applicationFilePath(),
                {QStringLiteral("check"),
                 QStringLiteral("--batch"),
                 path,
                 QStringLiteral("--plugin"),
                 plugin.file,
                 QStringLiteral("--lang"),
                 options.language,
                 QStringLiteral("--max-line-bytes"),
                 QString::number(options.maxLineBytes),
                 QStringLiteral("--range"),
                 QStringLiteral("%1:%2:%3").arg(range.start).arg(range.end).arg(range.firstLine)});
        outputs.push_back(std::move(output));
        workers.push_back(std::move(worker));
    }
    // The range is set even when it covers the whole file, because checkLines then seeks to its
    // start. A copy made by checkBatch needs that: writing it left the position at its end.
    BatchOptions first = options;
    first.start = ranges.first().start;
    first.end = ranges.first().end;
    first.firstLine = ranges.first().firstLine;
    int result = checkLines(plugin, name, fd, first);
    for (const auto &worker : workers) {
        // Also true for a worker that could not be started, as there is nothing to wait for. The
        // loop goes on to the other workers, so each failure gets its message.
        if (!worker->waitForFinished(-1) || worker->exitStatus() != QProcess::NormalExit) {
            printError(QStringLiteral("a worker process for %1 ended abnormally: %2")
                               .arg(name, worker->errorString()));
            result = ExitUsage;
        } else {
            // The larger code stands for the whole run, which relies on ExitOk, ExitFindings and
            // ExitUsage rising in this order.
            result = qMax(result, worker->exitCode());
        }
    }
    // After a failure the workers' answers are not printed, even those of workers that finished,
    // since the output would have a gap.
    if (result == ExitUsage)
        return ExitUsage;

    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (const auto &output : outputs) {
        output->seek(0);
        while (true) {
            const qint64 got = output->read(buffer.data(), buffer.size());
            if (got < 0) {
                printError(QStringLiteral("cannot read a worker's answers: %1")
                                   .arg(output->errorString()));
                return ExitUsage;
            }
            if (got == 0)
                break;
            // fromRawData refers to the buffer without copying it, so each block is flushed before
            // the next read overwrites it. The cast to int fits, as a read gives at most the
            // buffer's 1 MiB.
            printBytes(QByteArray::fromRawData(buffer.constData(), int(got)));
            if (!flushOutput())
                return ExitUsage;
        }
    }
    return result;
}
} // namespace

// Returns the exit code of the run. One job reads the input as a stream, which also serves pipes
// and a host that waits for each answer; more jobs need a file that can be split.
int checkBatch(const BlockPlugin &plugin, const QString &file, const BatchOptions &options)
{
    const bool standardInput = file == QLatin1String("-");
    const QString name
            = standardInput ? QStringLiteral("standard input") : QDir::toNativeSeparators(file);
    int fd = STDIN_FILENO;
    if (standardInput) {
        if (standardInputClosed()) {
            printError(QStringLiteral("cannot read standard input: it is closed"));
            return ExitUsage;
        }
        if (::isatty(fd))
            printError(QStringLiteral("reading JSON Lines from the terminal; end with Ctrl-D"));
    } else {
        // O_CLOEXEC keeps the descriptor from the worker processes, which open the input by its
        // path.
        fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            printError(QStringLiteral("cannot read %1: %2")
                               .arg(name, QString::fromLocal8Bit(std::strerror(errno))));
            return ExitUsage;
        }
    }
    // Closes on each return below what was opened here; standard input was not, and stays open.
    const auto closeInput = qScopeGuard([&] {
        if (!standardInput)
            ::close(fd);
    });
    if (options.jobs <= 1)
        return checkLines(plugin, name, fd, options);

    // The workers read their part of a regular file where it lies; anything else is copied
    // to one first.
    struct stat info;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
        return checkInJobs(plugin, name, QFileInfo(file).absoluteFilePath(), fd, options);
    // Tried before copying, so that a plug-in that gives no block ends the run without first
    // reading the whole input.
    if (!PluginFinder::makeBlock(plugin))
        return ExitUsage;
    // Has to live until checkInJobs returns, since the workers read it by name and its destructor
    // removes it.
    QTemporaryFile copy;
    QString error;
    if (!copy.open() || !copyInput(fd, &copy, &error)) {
        printError(QStringLiteral("cannot keep %1 for the workers: %2")
                           .arg(name, error.isEmpty() ? copy.errorString() : error));
        return ExitUsage;
    }
    return checkInJobs(plugin, name, copy.fileName(), copy.handle(), options);
}
