// fbdview: loads an FBD block plug-in as a host does and prints what its block declares.
#include <cblock.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QMetaProperty>
#include <QPluginLoader>
#include <QTextStream>

#include <memory>

namespace {
QString defaultPluginDir()
{
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../../plugins"));
}
} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("fbdview"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Loads an FBD block plug-in and describes its block."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("plugin"), QStringLiteral("Block plug-in file."), QStringLiteral("FILE")});
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);

    QString file = parser.value(QStringLiteral("plugin"));
    if (file.isEmpty())
        file = QDir(defaultPluginDir()).absoluteFilePath(QStringLiteral("libalarmdelay.so"));

    QPluginLoader loader(file);
    if (loader.metaData().value(QLatin1String("IID")).toString() != QLatin1String(CBlock_iid)) {
        err << "fbdview: " << file << " is not an FBD block plug-in\n";
        return 2;
    }
    CBlock *root = qobject_cast<CBlock *>(loader.instance());
    if (!root) {
        err << "fbdview: cannot load " << file << ": " << loader.errorString() << "\n";
        return 2;
    }
    std::unique_ptr<CBlock> block(qobject_cast<CBlock *>(root->metaObject()->newInstance()));
    if (!block) {
        err << "fbdview: " << file << " cannot create a block\n";
        return 2;
    }

    out << "type: " << block->blockType() << "\n";
    out << "name: " << block->blockShowName() << "\n";
    for (const CPort &port : block->inPorts())
        out << "input: " << port.name() << " (" << int(port.dataType()) << ") " << port.showName() << "\n";
    for (const CPort &port : block->outPorts())
        out << "output: " << port.name() << " (" << int(port.dataType()) << ") " << port.showName() << "\n";
    const QMetaObject *mo = block->metaObject();
    for (int i = mo->propertyOffset(); i < mo->propertyCount(); ++i) {
        const QMetaProperty p = mo->property(i);
        out << "parameter: " << p.name() << " = " << p.read(block.get()).toString() << " ("
            << block->paramShowName(QString::fromLatin1(p.name())) << ")\n";
    }
    for (const QByteArray &name : block->dynamicPropertyNames())
        out << "property: " << name << " = " << block->property(name).toString() << "\n";
    out << "check: " << block->checkParams() << "\n";
    return 0;
}
