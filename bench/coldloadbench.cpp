// A cold load in a fresh process, against the same code loading a small plug-in of Qt's.
#include <QLibraryInfo>
#include <QProcess>

#include "paired.h"

namespace {

// Seconds that the probe reports for loading plugin in a fresh process, or -1.
double coldLoad(const QString &plugin, bool expectBlock, QString *error)
{
    QProcess probe;
    probe.start(QStringLiteral(COLDLOAD_PROBE_PATH), {plugin});
    // A probe that does not start, or does not finish within 30 seconds, leaves an empty reply,
    // which the size test below turns into an error.
    const QList<QByteArray> reply = probe.waitForFinished(30000)
                                            ? probe.readAllStandardOutput().trimmed().split(' ')
                                            : QList<QByteArray>();
    // The probe prints nanoseconds and a flag. The flag must be 1 for our plug-in and 0 for Qt's,
    // so a load that yields the wrong kind of object is not taken as a figure.
    if (probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0 || reply.size() != 2
        || (reply.at(1) == "1") != expectBlock) {
        *error = QStringLiteral("cannot load %1: %2")
                         .arg(plugin, QString::fromLocal8Bit(probe.readAllStandardError()));
        return -1;
    }
    // Nanoseconds to seconds: a reply of "2500000 1" gives 0.0025.
    return reply.at(0).toDouble() * 1e-9;
}

QString qtPlugin()
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    const QString plugins = QLibraryInfo::path(QLibraryInfo::PluginsPath);
#else
    const QString plugins = QLibraryInfo::location(QLibraryInfo::PluginsPath);
#endif
    return plugins + QStringLiteral("/imageformats/libqico.so");
}

void coldLoads(benchmark::State &state)
{
    const QString ours = QStringLiteral(ALARMDELAY_PLUGIN_PATH);
    const QString qts = qtPlugin();
    QString error;
    runPaired(
            state,
            [&] { return coldLoad(ours, true, &error); },
            [&] { return coldLoad(qts, false, &error); });
    // A failed load has added its -1 to the sums in runPaired, so the run is marked as an error
    // and its figures are not used.
    if (!error.isEmpty())
        state.SkipWithError(qPrintable(error));
}

} // namespace

BENCHMARK(coldLoads)
        ->Name("coldload")
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond)
        ->Iterations(20)
        ->Repetitions(7);
