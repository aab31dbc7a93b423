// The floor for a command that works on one block: a bare program on the minimal platform, as
// fbdview's children run, that loads the plug-in, makes a block from the root's invokable
// constructor, writes DelayTime, reads every property, sizes the icon, checks the block and
// prints what it found, in one process.
#include <cblock.h>

#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QMetaProperty>
#include <QPluginLoader>

#include <cstdio>
#include <memory>

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "minimal");
    QGuiApplication app(argc, argv);
    // Relative to the folder it was started in, not to the program.
    QPluginLoader loader(
            QFileInfo(QString::fromLocal8Bit(argc > 1 ? argv[1] : "")).absoluteFilePath());
    QObject *root = loader.instance();
    if (!root)
        return 1;
    std::unique_ptr<CBlock> block(qobject_cast<CBlock *>(root->metaObject()->newInstance()));
    if (!block)
        return 1;
    block->setProperty("DelayTime", 5);

    QString found = block->blockType() + QLatin1Char(' ') + block->blockShowName();
    const QMetaObject *meta = block->metaObject();
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        found += QLatin1Char(' ') + block->paramShowName(QString::fromUtf8(property.name()))
                 + QLatin1Char('=') + property.read(block.get()).toString();
    }
    const auto dynamicNames = block->dynamicPropertyNames();
    for (const QByteArray &name : dynamicNames)
        found += QLatin1Char(' ') + QString::fromUtf8(name) + QLatin1Char('=')
                 + block->property(name.constData()).toString();
    const auto iconSizes = block->blockIcon().availableSizes();
    found += QStringLiteral(" icons %1 check '%2'").arg(iconSizes.size()).arg(block->checkParams());
    std::puts(found.toUtf8().constData());
    return 0;
}
