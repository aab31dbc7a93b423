// The floor for check --batch: reads each line, parses it with QJsonDocument::fromJson and
// writes a one-line answer, with nothing of a block in between.
#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        return 2;
    qint64 line = 0;
    while (true) {
        const QByteArray bytes = input.readLine();
        if (bytes.isEmpty())
            break;
        ++line;
        const QJsonDocument document = QJsonDocument::fromJson(bytes);
        const QByteArray answer = "{\"line\":" + QByteArray::number(line) + ",\"valid\":"
                                  + (document.isObject() ? "true" : "false") + "}\n";
        std::fwrite(answer.constData(), 1, size_t(answer.size()), stdout);
    }
    return std::fflush(stdout) == 0 ? 0 : 2;
}
