// The floors for check --batch: what checking JSON lines on the plug-in costs in one process
// with nothing of fbdview's. Each line is read, parsed with QJsonDocument::fromJson, written
// to a block by name, checked, and answered with one line:
//   batchfloor PLUGIN fresh    a new block from newInstance() for each line, as a host loads
//                              each stored parameter set, and as fbdview does
//   batchfloor PLUGIN reused   one block for all lines
// The block's texts need no escaping, so the answer is written as it stands.
#include <cblock.h>

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPluginLoader>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {
struct Checked
{
    bool valid = true;
    QString check;
};

// messages is the count of the block's error messages, which its connection raises during
// the writes.
Checked checkOn(CBlock *block, const QJsonObject &object, const int &messages)
{
    Checked checked;
    const int before = messages;
    for (auto it = object.begin(); it != object.end(); ++it)
        checked.valid = block->setProperty(it.key().toUtf8().constData(), it.value().toVariant())
                        && checked.valid;
    checked.check = block->checkParams();
    checked.valid = checked.valid && messages == before && checked.check.isEmpty();
    return checked;
}
} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "minimal");
    QGuiApplication app(argc, argv);
    if (argc != 3 || (std::strcmp(argv[2], "fresh") != 0 && std::strcmp(argv[2], "reused") != 0)) {
        std::fprintf(stderr, "usage: batchfloor PLUGIN fresh|reused < LINES\n");
        return 2;
    }
    const bool fresh = std::strcmp(argv[2], "fresh") == 0;
    // Relative to the folder it was started in, not to the program.
    QPluginLoader loader(QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath());
    QObject *root = loader.instance();
    QFile input;
    if (!root || !input.open(stdin, QIODevice::ReadOnly))
        return 2;

    int messages = 0;
    auto newBlock = [root, &messages] {
        std::unique_ptr<CBlock> block(qobject_cast<CBlock *>(root->metaObject()->newInstance()));
        if (!block)
            std::exit(2);
        QObject::connect(
                block.get(), &CBlock::signalErrorDisplay, block.get(), [&messages] { ++messages; });
        return block;
    };
    std::unique_ptr<CBlock> reused;
    if (!fresh)
        reused = newBlock();
    qint64 line = 0;
    while (true) {
        const QByteArray bytes = input.readLine();
        if (bytes.isEmpty())
            break;
        ++line;
        const QJsonDocument document = QJsonDocument::fromJson(bytes);
        Checked checked{false, QString()};
        if (document.isObject()) {
            std::unique_ptr<CBlock> own;
            if (fresh)
                own = newBlock();
            checked = checkOn(fresh ? own.get() : reused.get(), document.object(), messages);
        }
        const QByteArray answer = "{\"check\":\"" + checked.check.toUtf8()
                                  + "\",\"line\":" + QByteArray::number(line)
                                  + ",\"valid\":" + (checked.valid ? "true" : "false") + "}\n";
        std::fwrite(answer.constData(), 1, size_t(answer.size()), stdout);
    }
    return std::fflush(stdout) == 0 ? 0 : 2;
}
