// Runs every benchmark, each with its baseline in the same run, and prints the ratio table.
// Exit status 1 when a figure misses its target.
#include "benchenv.h"
#include "ratioreporter.h"

#include <cblock.h>

#include <QApplication>
#include <QPluginLoader>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace {
// Null until main has loaded the plug-in, so alarmDelayRoot() is for benchmark bodies, which run
// after that, and not for static initialisers.
QObject *root = nullptr;
// The handler that quietOffscreen replaced and passes the remaining messages on to.
QtMessageHandler defaultHandler = nullptr;

// The offscreen platform warns on every dialog shown; the other messages still go out.
void quietOffscreen(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (!message.contains(QLatin1String("does not support propagateSizeHints")))
        defaultHandler(type, context, message);
}
} // namespace

QObject *alarmDelayRoot()
{
    return root;
}

int main(int argc, char *argv[])
{
    std::vector<char *> args(argv, argv + argc);
    char aggregates[] = "--benchmark_report_aggregates_only=true";
    // Goes in right behind the program name, ahead of the caller's own arguments.
    args.insert(args.begin() + 1, aggregates);
    // Counted before the closing null is added, so that args[count] is null, as in a real argv.
    int count = int(args.size());
    args.push_back(nullptr);
    // Initialize takes out the flags it knows and lowers count. Whatever is left stops the run
    // with status 2, so the Qt platform is chosen by the environment and not by an option.
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 2;

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Installed before QApplication exists, so the filter is already in place when the platform
    // starts.
    defaultHandler = qInstallMessageHandler(quietOffscreen);
    QApplication app(count, args.data());

    QPluginLoader loader(QStringLiteral(ALARMDELAY_PLUGIN_PATH));
    root = loader.instance();
    if (!qobject_cast<CBlock *>(root)) {
        std::fprintf(stderr,
                     "cannot load %s: %s\n",
                     ALARMDELAY_PLUGIN_PATH,
                     qPrintable(loader.errorString()));
        return 2;
    }

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // The second text must equal the Name() of a registered benchmark, or its row reads "not
    // measured" and the run fails. A target of 1.10 lets ours cost a tenth more than the baseline.
    const std::vector<Comparison> comparisons = {
            {"block creation, both by newInstance", "create, both by newInstance", "s", 1.10},
            {"  our constructor alone / floor's", "create, constructor alone", "s", 0},
            {"  newInstance / the floor by new", "create", "s", 0},
            {"  Qt's newInstance lookup, on the floor", "create, Qt's lookup", "s", 0},
            {"heap held per block / floor", "heap", "B", 1.05},
            {"100000 blocks, last / first 1000, / floor's", "population", "x", 1.10},
            {"editParam round trip / plain QDialog", "editParam", "s", 1.20},
            {"cold load in a fresh process / Qt's qico", "coldload", "s", 0},
    };
    return reporter.printTable(comparisons) ? 0 : 1;
}
