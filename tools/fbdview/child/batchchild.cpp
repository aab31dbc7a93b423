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

int checkLines(const LoadedPlugin &plugin, const ChildRequest &request, ChildChannel *channel)
{
    const qint64 maxLineBytes = request.maxLineBytes;
    const int fd = request.lines;
    if (fd < 0) {
        printError(QStringLiteral("check --batch: no lines were handed over"));
        return ExitUsage;
    }
    // A block before any line, so that a class that makes none is told once.
    ChildChannel::beginStep(QStringLiteral("newInstance"));
    std::unique_ptr<CBlock> first = makeBlock(plugin);
    if (!first)
        return ExitUsage;
    ChildChannel::beginStep(QStringLiteral("the destructor"));
    first.reset();
    channel->send("ready", QByteArray());

    BatchChecker checker(plugin);
    // One byte more for the tag before each line; a number line may be longer than the
    // lines themselves.
    LineReader reader(fd, qMax<qint64>(maxLineBytes, kLongestNumberLine) + 1);
    // Waiting for lines has no deadline; each call into the block marks its own.
    channel->beginUntimed(QStringLiteral("check"));
    bool allValid = true;
    QByteArray bytes;
    QByteArray answer;
    // Room kept from line to line: resize(0) keeps what reserve() set aside, clear() does not.
    answer.reserve(kAnswerRoom);
    for (qint64 line = 1;;) {
        // What has been answered leaves before the reader may wait for more, so that a host
        // can keep one fbdview open as its validator; a file is answered in large writes.
        if (!reader.hasBuffered())
            flushOutput();
        const LineReader::Result read = reader.next(&bytes);
        if (read == LineReader::End)
            break;
        const char tag = bytes.isEmpty() ? '\0' : bytes.at(0);
        if (read != LineReader::Line
            || (tag != kLineTag && tag != kTooLongTag && tag != kNumberTag)) {
            printError(QStringLiteral("check --batch: the lines handed over are not fbdview's"));
            return ExitUsage;
        }
        if (tag == kNumberTag) {
            bool isNumber = false;
            line = bytes.mid(1).toLongLong(&isNumber);
            if (!isNumber || line < 1) {
                printError(QStringLiteral("check --batch: the lines handed over are not "
                                          "fbdview's"));
                return ExitUsage;
            }
            continue;
        }
        watchLine(line);
        answer.resize(0);
        if (tag == kTooLongTag) {
            checker.refuse(line,
                           QStringLiteral("the line is longer than %1 bytes (--max-line-bytes)")
                                   .arg(maxLineBytes),
                           &answer);
            allValid = false;
        } else {
            const QByteArray tagged
                    = QByteArray::fromRawData(bytes.constData() + 1, bytes.size() - 1);
            const QByteArray content = tagged.trimmed();
            allValid = checker.check(line, content, &answer) && allValid;
            watchCall(NoCall);
        }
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
    return checkLines(plugin, request, channel);
}
