// A host on its own framework library: loads the block plug-in named on the command line,
// makes one block through the invokable constructor and prints its type key and DelayTime.
#include <cblock.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QPluginLoader>
#include <QVariant>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: blockhost PLUGIN\n");
        return 2;
    }
    QPluginLoader loader(QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath());
    auto *root = qobject_cast<CBlock *>(loader.instance());
    if (!root) {
        std::fprintf(stderr, "blockhost: no block: %s\n", qPrintable(loader.errorString()));
        return 1;
    }
    QObject *made = root->metaObject()->newInstance();
    auto *block = qobject_cast<CBlock *>(made);
    if (!block) {
        std::fprintf(stderr, "blockhost: the plug-in made no block\n");
        delete made;
        return 1;
    }
    std::printf("%s DelayTime=%d\n",
                qPrintable(block->blockType()),
                block->property("DelayTime").toInt());
    delete block;
    return 0;
}
