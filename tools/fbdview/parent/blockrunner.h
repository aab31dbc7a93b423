#pragma once

#include "blockplugin.h"
#include "childprocess.h"
#include "childrequest.h"
#include "options.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// The parent's side of a command that works on one block: it chooses the block among those
// found and runs the command on it in a child. The child loads the plug-in, runs the
// command's own code and sends what it prints over its channel.

// One run of a request on plugin in a child, with a deadline of timeoutSeconds for each call.
class BlockRunner
{
public:
    BlockRunner(const ChildRequest &request, int timeoutSeconds, const BlockPlugin &plugin);

    // The read end of the pipe that the child reads its lines from. It is closed here once
    // the child has started. The child's standard input is always /dev/null.
    void setLines(int fd) { m_lines = fd; }
    // What the child prints goes to sink instead of standard output. The sink returns false,
    // after reporting why, when it cannot take it.
    void setSink(std::function<bool(const QByteArray &bytes)> sink) { m_sink = std::move(sink); }
    // What the child prints is kept in captured.
    void capture(QByteArray *captured)
    {
        setSink([captured](const QByteArray &bytes) {
            captured->append(bytes);
            return true;
        });
    }
    // Called when the child reports that it is ready for its lines: it loaded the expected
    // block and made one.
    void setReadyHandler(std::function<void()> handler) { m_ready = std::move(handler); }
    // Files the child sends are written into folder, and their names printed.
    void setFolder(const QString &folder) { m_folder = folder; }

    // The child, to run alone or among others (see ChildProcess::runAll()).
    ChildProcess *prepare();
    // The exit code the child finished with, once it has ended; ExitUsage, after reporting
    // it, when the child did not finish its work. line, when given, is the batch line that
    // the child did not answer.
    int result(qint64 line = 0);

    // Whether the child found another block in the file than the probe reported.
    bool stale() const { return m_stale; }

private:
    bool take(const Frame &frame);

    ChildRequest m_request;
    int m_timeoutSeconds;
    BlockPlugin m_plugin;
    int m_lines = -1;
    std::function<bool(const QByteArray &)> m_sink;
    std::function<void()> m_ready;
    QString m_folder;
    std::unique_ptr<ChildProcess> m_child;
    bool m_stale = false;
};

// The parent's work on the block chosen. When a child finds the file changed and retry is
// set, it sets stale and reports nothing, so that the caller can try again.
using ParentWork = std::function<int(const BlockPlugin &plugin, bool retry, bool *stale)>;

// Runs work on the one block that options ask for.
int runCommandOnBlock(const BlockOptions &options, const ParentWork &work);
// Runs request on the one block that options ask for, in one child: the parent's side of
// describe, check --set, edit and render. The files the child sends are written into folder.
int runCommandOnBlock(const BlockOptions &options,
                      const ChildRequest &request,
                      const QString &folder = QString());
