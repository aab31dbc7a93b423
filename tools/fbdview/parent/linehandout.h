#pragma once

#include <QByteArray>

#include <deque>
#include <vector>

// The lines of check --batch as fbdview hands them out. It numbers the lines of the input
// itself, hands each one that is not blank to a worker, tagged as the worker reads them (see
// kLineTag), in runs of a few lines so that every worker has some, and takes the workers'
// answers back, one line for each line handed out, printed in input order.
//
// What it holds is bounded: a worker is handed no more lines while its lines not yet printed,
// and the answers to them that wait for those of lines before, come to kHeldBytes (past that
// by at most what was read at once), and a line longer than the limit is passed over, never
// kept. So it holds, for each worker, kHeldBytes and the answers to the lines among them, and
// one line up to the limit.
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
    // Whether every worker holds as much as it may: read no more until answers come back.
    bool full() const;
    // What is to be written to the worker's pipe; the caller takes away what it wrote.
    QByteArray &outgoing(int worker) { return m_workers[size_t(worker)].out; }

    // The answers that the worker sent; false when they are more than the lines it was
    // handed.
    bool answer(int worker, const QByteArray &bytes);
    // The answers ready to print, in input order, taken.
    QByteArray takeReady();

    // The lines of the input so far, blank ones included.
    qint64 lines() const { return m_lines; }
    // The first line handed out, to any worker or to this one, that has no whole answer yet;
    // 0 when there is none.
    qint64 firstUnanswered() const;
    qint64 firstUnanswered(int worker) const;

private:
    // Lines that follow each other, handed to one worker.
    struct Run
    {
        int worker;
        qint64 firstLine;
        qint64 handed = 0;
        qint64 answered = 0;
        qint64 bytes = 0;
        bool open = true;
        QByteArray answers;
    };
    struct Worker
    {
        QByteArray out;
        // The runs not yet answered, by their index; the first takes the answers that come.
        std::deque<qint64> pending;
        qint64 held = 0;
        // The number the worker gives the next line it is handed.
        qint64 nextLine = 1;
    };

    void addLine(const char *data, qint64 size, bool tooLong);
    void openRun();
    void closeRun();
    void advance();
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
    QByteArray m_partial;
    bool m_inLine = false;
    bool m_tooLong = false;
    QByteArray m_ready;
};
