#include "batchchecker.h"
#include "blockloader.h"
#include "childcommands.h"
#include "childprocess.h"
#include "commandline.h"
#include "exitcode.h"
#include "jsonlines.h"
#include "output.h"

#include <cblock.h>

#include <QCommandLineParser>

#include <unistd.h>

namespace {
int checkLines(const LoadedPlugin &plugin,
               const QString &name,
               const QCommandLineParser &parser,
               ChildChannel *channel)
{
    qint64 maxLineBytes = parser.value(QStringLiteral("max-line-bytes")).toLongLong();
    qint64 start = -1;
    qint64 end = -1;
    qint64 firstLine = 1;
    const QStringList range = parser.value(QStringLiteral("range")).split(QLatin1Char(':'));
    if (range.size() == 3) {
        start = range.at(0).toLongLong();
        end = range.at(1).toLongLong();
        firstLine = range.at(2).toLongLong();
    }
    if (!makeBlock(plugin))
        return ExitUsage;

    BatchChecker checker(plugin);
    LineReader reader(STDIN_FILENO, maxLineBytes, start >= 0 ? end - start : -1, start);
    bool allValid = true;
    QByteArray bytes;
    QByteArray answer;
    qint64 lines = 0;
    qint64 answers = 0;
    for (qint64 line = firstLine;; ++line) {
        // What has been answered leaves before the reader may wait for more, so that a host
        // can keep one fbdview open as its validator; a file is answered in large writes.
        if (!reader.hasBuffered())
            flushOutput();
        const LineReader::Result read = reader.next(&bytes);
        if (read == LineReader::End)
            break;
        if (read == LineReader::Error) {
            printError(QStringLiteral("cannot read %1: %2").arg(name, reader.errorString()));
            return ExitUsage;
        }
        ++lines;
        setProgressLine(line);
        answer.clear();
        if (read == LineReader::TooLong) {
            checker.refuse(line,
                           QStringLiteral("the line is longer than %1 bytes (--max-line-bytes)")
                                   .arg(maxLineBytes),
                           &answer);
            allValid = false;
        } else {
            const QByteArray content = bytes.trimmed();
            if (content.isEmpty())
                continue;
            allValid = checker.check(line, content, &answer) && allValid;
        }
        answer.append('\n');
        printBytes(answer);
        ++answers;
    }
    flushOutput();
    setProgressLine(0);
    channel->send("count", QByteArray::number(lines) + ' ' + QByteArray::number(answers));
    return allValid ? ExitOk : ExitFindings;
}
} // namespace

int batchInChild(const QCommandLineParser &parser,
                 const LoadedPlugin &plugin,
                 ChildChannel *channel)
{
    mapProgress(parser);
    return checkLines(plugin, inputName(parser), parser, channel);
}
