// A host in brief: loads the alarm delay plug-in, makes a block, writes a parameter and
// reads every parameter back by name.
#include <cblock.h>

#include <QCoreApplication>
#include <QDir>
#include <QMetaProperty>
#include <QPluginLoader>

#include <cstdio>
#include <memory>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // FBD_PLUGIN_DIR is the package's FbdBlock_PLUGIN_DIR (see CMakeLists.txt).
    QPluginLoader loader(
            QDir(QStringLiteral(FBD_PLUGIN_DIR)).filePath(QStringLiteral("libalarmdelay.so")));
    auto *root = qobject_cast<CBlock *>(loader.instance());
    if (!root) {
        std::fprintf(stderr, "sdkhost: %s\n", qPrintable(loader.errorString()));
        return 1;
    }
    // One block for each diagram element; it has no parent, and the host owns it.
    std::unique_ptr<CBlock> block(qobject_cast<CBlock *>(root->metaObject()->newInstance()));
    if (!block) {
        std::fprintf(stderr, "sdkhost: no block from %s\n", qPrintable(loader.fileName()));
        return 1;
    }
    block->setProperty("DelayTime", 300);
    // The parameters are the block's user properties.
    std::printf("%s", qPrintable(block->blockType()));
    const QMetaObject *metaObject = block->metaObject();
    for (int i = 0; i < metaObject->propertyCount(); ++i) {
        const QMetaProperty property = metaObject->property(i);
        if (property.isUser())
            std::printf(
                    " %s=%s", property.name(), qPrintable(property.read(block.get()).toString()));
    }
    std::printf("\n");
    return 0;
}
