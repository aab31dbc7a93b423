// Runs the built fbdview as a person runs it and keeps what it said.
#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

struct FbdviewRun
{
    int exitCode = -1;
    // Killed by a signal or still running at the time limit.
    bool crashed = false;
    QByteArray out;
    QByteArray err;

    QStringList outLines() const
    {
        return QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // The lines of standard error that fbdview wrote itself, without Qt's own notices.
    QStringList errorLines() const
    {
        QStringList lines;
        const auto lineList = QString::fromUtf8(err).split(QLatin1Char('\n'));
        for (const QString &line : lineList) {
            if (line.startsWith(QLatin1String("fbdview: ")))
                lines.append(line);
        }
        return lines;
    }
    QJsonObject json() const { return QJsonDocument::fromJson(out).object(); }
};

inline FbdviewRun runFbdview(const QStringList &arguments,
                             const QByteArray &input = QByteArray(),
                             QProcessEnvironment environment
                             = QProcessEnvironment::systemEnvironment())
{
    FbdviewRun run;
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(FBDVIEW_PATH), arguments);
    if (!process.waitForStarted()) {
        run.crashed = true;
        return run;
    }
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
    }
    run.crashed = process.exitStatus() != QProcess::NormalExit;
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// Runs script under sh in folder (the test's own when empty), with $FBDVIEW and $PLUGIN set,
// as a pipeline would run fbdview.
inline FbdviewRun runShell(const QString &script,
                           QProcessEnvironment environment
                           = QProcessEnvironment::systemEnvironment(),
                           const QString &folder = QString())
{
    environment.insert(QStringLiteral("FBDVIEW"), QStringLiteral(FBDVIEW_PATH));
    environment.insert(QStringLiteral("PLUGIN"), QStringLiteral(ALARMDELAY_PLUGIN_PATH));
    FbdviewRun run;
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script});
    if (!process.waitForStarted() || !process.waitForFinished(240000)) {
        process.kill();
        process.waitForFinished();
        run.crashed = true;
    }
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// The broken plug-in fixture called name.
inline QString brokenPlugin(const char *name)
{
    return QStringLiteral(BROKEN_PLUGIN_DIR "/lib%1.so").arg(QLatin1String(name));
}

// The fixture called name of a block as an outside author writes it, with one mistake.
inline QString userPlugin(const char *name)
{
    return QStringLiteral(BROKEN_PLUGIN_DIR "/user/lib%1.so").arg(QLatin1String(name));
}
