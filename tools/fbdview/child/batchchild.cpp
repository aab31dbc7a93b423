#include "batchchecker.h"
#include "blockloader.h"
#include "childchannel.h"
#include "childcommands.h"
#include "childrequest.h"
#include "exitcode.h"
#include "jsonlines.h"
#include "linetags.h"
#include "output.h"
#include "watchmarks.h"

#include <cblock.h>

namespace {
// Most answers fit; a longer one grows the buffer once, for the lines after it too.
constexpr int kAnswerRoom = 256;

// Makes one block before any line, so that a class that makes none is reported once, and
// reports to the parent that it is ready for the lines.
bool makesBlocks(const LoadedPlugin &plugin, ChildChannel *channel)
{
    ChildChannel::beginStep(QStringLiteral("newInstance"));
    std::unique_ptr<CBlock> first = makeBlock(plugin);
    if (!first)
        return false;
    ChildChannel::beginStep(QStringLiteral("the destructor"));
    first.reset();
    channel->send("ready", QByteArray());
    return true;
}

// The answer to one tagged line; false when the line is refused or not valid.
bool answerLine(BatchChecker *checker,
                const QByteArray &bytes,
                qint64 line,
                qint64 maxLineBytes,
                QByteArray *answer)
{
    // resize(0) keeps the room that reserve() set aside; clear() would not.
    answer->resize(0);
    if (bytes.at(0) == kTooLongTag) {
        checker->refuse(line,
                        QStringLiteral("the line is longer than %1 bytes (--max-line-bytes)")
                                .arg(maxLineBytes),
                        answer);
        return false;
    }
    const QByteArray tagged = QByteArray::fromRawData(bytes.constData() + 1, bytes.size() - 1);
    const bool valid = checker->check(line, tagged.trimmed(), answer);
    watchCall(NoCall);
    return valid;
}

int notFbdviewsLines()
{
    printError(QStringLiteral("check --batch: the lines handed over are not fbdview's"));
    return ExitUsage;
}

int checkLines(const LoadedPlugin &plugin,
               int fd,
               qint64 maxLineBytes,
               bool answerEachLine,
               ChildChannel *channel)
{
    BatchChecker checker(plugin);
    // One byte more for the tag before each line; a number line may be longer than the
    // lines themselves.
    LineReader reader(fd, qMax<qint64>(maxLineBytes, kLongestNumberLine) + 1);
    // Waiting for lines has no deadline; each call into the block marks its own.
    channel->beginUntimed(QStringLiteral("check"));
    bool allValid = true;
    QByteArray bytes;
    QByteArray answer;
    // Room kept from line to line.
    answer.reserve(kAnswerRoom);
    for (qint64 line = 1;;) {
        // What has been answered is written before the reader may wait for more, so that a
        // host can keep one fbdview open as its validator; a file is answered in large writes.
        if (answerEachLine || !reader.hasBuffered())
            flushOutput();
        const LineReader::Result read = reader.next(&bytes);
        if (read == LineReader::End)
            break;
        const char tag = bytes.isEmpty() ? '\0' : bytes.at(0);
        if (read != LineReader::Line
            || (tag != kLineTag && tag != kTooLongTag && tag != kNumberTag))
            return notFbdviewsLines();
        if (tag == kNumberTag) {
            bool isNumber = false;
            line = bytes.mid(1).toLongLong(&isNumber);
            if (!isNumber || line < 1)
                return notFbdviewsLines();
            continue;
        }
        watchLine(line);
        allValid = answerLine(&checker, bytes, line, maxLineBytes, &answer) && allValid;
        answer.append('\n');
        printBytes(answer);
        ++line;
    }
    flushOutput();
    watchLine(0);
    return allValid ? ExitOk : ExitFindings;
}
} // namespace

int batchInChild(const ChildRequest &request, const LoadedPlugin &plugin, ChildChannel *channel)
{
    if (request.lines < 0) {
        printError(QStringLiteral("check --batch: no lines were handed over"));
        return ExitUsage;
    }
    if (!makesBlocks(plugin, channel))
        return ExitUsage;
    return checkLines(plugin, request.lines, request.maxLineBytes, request.answerEachLine, channel);
}
