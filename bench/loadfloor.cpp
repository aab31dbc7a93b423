// The floor for a command that works on one block: a bare program that loads the plug-in
// in a QGuiApplication, on the minimal platform as fbdview's children do, and prints its
// identifier.
#include <QGuiApplication>
#include <QJsonObject>
#include <QPluginLoader>

#include <cstdio>

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "minimal");
    QGuiApplication app(argc, argv);
    QPluginLoader loader(QString::fromLocal8Bit(argc > 1 ? argv[1] : ""));
    if (!loader.instance())
        return 1;
    std::puts(loader.metaData().value(QLatin1String("IID")).toString().toUtf8().constData());
    return 0;
}
