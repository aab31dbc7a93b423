// Loads one plug-in in a fresh process as a host does (load, root instance, first object from
// the root's invokable constructor) and prints the nanoseconds it took and whether a block came.
#include <cblock.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPluginLoader>

#include <cstdio>
#include <memory>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PLUGIN\n", argv[0]);
        return 2;
    }

    QElapsedTimer timer;
    timer.start();
    QPluginLoader loader(QString::fromLocal8Bit(argv[1]));
    QObject *root = loader.instance();
    if (!root) {
        std::fprintf(stderr, "%s\n", qPrintable(loader.errorString()));
        return 1;
    }
    std::unique_ptr<QObject> first(root->metaObject()->newInstance());
    const qint64 elapsed = timer.nsecsElapsed();

    std::printf("%lld %d\n",
                static_cast<long long>(elapsed),
                qobject_cast<CBlock *>(first.get()) != nullptr);
    return 0;
}
