#pragma once

#include <QByteArray>

#include <deque>
#include <vector>

struct iovec;

// The lines of check --batch as fbdview hands them out. It numbers the lines of the input
// itself, hands each one that is not blank to a worker, tagged as the worker reads them (see
// kLineTag), in runs of a few lines, each to the worker with the least left to answer, and
// takes the workers' answers back, one line for each line handed out, printed in input order.
//
// A line is kept until its answer is printed, so that the lines of a worker that ended
// without answering them can be handed to a new one. What it holds is bounded: a worker is
// handed no more lines while its lines not yet printed, and the answers to them that wait
// for those of lines before, come to kHeldBytes (past that by at most what was read at once),
// and a line longer than the limit is passed over, never kept; the caller stops reading a
// worker's answers while kHeldBytes of them wait (see waiting()). So it holds, for each
// worker, twice kHeldBytes and what was read of it at once, and one line up to the limit.
class LineHandout
{
public:
    static constexpr qint64 kHeldBytes = 1 << 20;

    // runLines: the most lines a worker is handed at once, before the next one's turn.
    LineHandout(int workers, qint64 maxLineBytes, int runLines);

    // Takes bytes of the input, as they come.
    void feed(const char *data, qint64 size);
    // The end of the input: a last line without a line break counts too.
    void finish();
    // Whether the worker next in line holds as much as it may: read no more until answers
    // come back.
    bool full() const;

    // The bytes to write to the worker's pipe next, in up to most pieces; returns how many.
    int unwritten(int worker, struct iovec *pieces, int most) const;
    // The first bytes of unwritten() went into the pipe.
    void wrote(int worker, qint64 bytes);

    // The answers that the worker sent; false when they are more than the lines it was
    // handed.
    bool answer(int worker, const QByteArray &bytes);
    // Whether so many of the worker's answers wait for those of lines before that no more
    // of them should be read now.
    bool waiting(int worker) const;
    // The answers ready to print, in input order, taken.
    QByteArray takeReady();
    // The same, left in place: clearReady() once they are printed.
    const QByteArray &ready() const { return m_ready; }
    void clearReady();

    // The worker has ended and a new one takes its place: the lines it was handed and did
    // not answer, those before line, go to the new one. From line on, nothing is handed out
    // or printed any more.
    void handAgain(int worker, qint64 line);
    // Nothing from line on is handed out or printed any more.
    void stopAt(qint64 line);

    // The lines of the input so far, blank ones included.
    qint64 lines() const { return m_lines; }
    // The first line handed out, to any worker or to this one, that has no whole answer yet
    // and is before the line stopAt() was given; 0 when there is none.
    qint64 firstUnanswered() const;
    qint64 firstUnanswered(int worker) const;
    // The last line handed to the worker that has no whole answer yet; 0 when there is none.
    qint64 lastUnanswered(int worker) const;

private:
    // Lines that follow each other, handed to one worker.
    struct Run
    {
        int worker;
        qint64 firstLine;
        qint64 handed = 0;
        qint64 answered = 0;
        // The answers taken to print, and the lines they answer.
        qint64 printed = 0;
        // The bytes of the run's lines counted in its worker's held bytes.
        qint64 bytes = 0;
        bool open = true;
        // The number line that comes first when the worker is not at firstLine already.
        char head[24];
        int headSize = 0;
        // The lines, tagged, each with its line break.
        QByteArray text;
        QByteArray answers;
    };
    struct Worker
    {
        // The runs not yet answered, by their index; the first takes the answers that come.
        std::deque<qint64> pending;
        // The runs not yet written whole, by their index, and what was written of the first.
        std::deque<qint64> toWrite;
        qint64 written = 0;
        qint64 held = 0;
        // The bytes of the answers that wait for those of lines before.
        qint64 waiting = 0;
        // The bytes of the lines handed out and not yet answered.
        qint64 owed = 0;
        // The number the worker gives the next line it is handed.
        qint64 nextLine = 1;
    };

    void addLine(const char *data, qint64 size, bool tooLong);
    void addPartialLine();
    void addLongLine(QByteArray &&tagged);
    void added(Run &current, qint64 bytes);
    void keep(Run &target, const char *data, qint64 size);
    Run &runFor(qint64 line);
    int nextWorker() const;
    void openRun(qint64 line);
    void closeRun();
    void advance();
    static void setHead(Run &each, qint64 line);
    Run &run(qint64 index) { return m_runs[size_t(index - m_firstRun)]; }
    const Run &run(qint64 index) const { return m_runs[size_t(index - m_firstRun)]; }

    std::vector<Worker> m_workers;
    qint64 m_maxLineBytes;
    int m_runLines;
    // The runs from the first not yet printed; m_firstRun is its index.
    std::deque<Run> m_runs;
    qint64 m_firstRun = 0;
    qint64 m_openRun = -1;
    int m_nextWorker = 0;
    qint64 m_lines = 0;
    qint64 m_stopLine = -1;
    // A line that did not come in one piece: its tag and what came of it.
    QByteArray m_partial;
    bool m_inLine = false;
    bool m_tooLong = false;
    QByteArray m_ready;
    std::vector<QByteArray> m_spare;
};
