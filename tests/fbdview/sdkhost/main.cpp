// Loads the installed alarm delay plug-in from the folder the package names, makes a block
// and writes a parameter by name, as any host would.
#include <cblock.h>

#include <QCoreApplication>
#include <QDir>
#include <QPluginLoader>

#include <cstdio>
#include <memory>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QPluginLoader loader(
            QDir(QStringLiteral(FBD_PLUGIN_DIR)).filePath(QStringLiteral("libalarmdelay.so")));
    auto *root = qobject_cast<CBlock *>(loader.instance());
    if (!root) {
        std::fprintf(stderr, "sdkhost: %s\n", qPrintable(loader.errorString()));
        return 1;
    }
    std::unique_ptr<CBlock> block(qobject_cast<CBlock *>(root->metaObject()->newInstance()));
    if (!block) {
        std::fprintf(stderr, "sdkhost: no block from %s\n", qPrintable(loader.fileName()));
        return 1;
    }
    block->setProperty("DelayTime", 300);
    std::printf("%s DelayTime=%d\n",
                qPrintable(block->blockType()),
                block->property("DelayTime").toInt());
    return 0;
}
