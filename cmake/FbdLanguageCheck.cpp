// The kit's helper for a block's languages, on Qt Core alone.
//
//   FbdLanguageCheck <language>...
// prints each argument that QLocale takes for a language, one a line. The kit refuses a
// catalogue named for anything else: QTranslator looks catalogues up by the locale's names,
// so a host would never load it.
//
//   FbdLanguageCheck --catalogues <block> <lupdate> <source language> <scratch.ts>
//                    <ts file>... -- <source file or folder>...
// is the block's catalogue test: lupdate reads the texts of the code into the scratch file,
// never into the author's, and each .ts file must hold every one of them, finished (but in
// the source language, where the text shows as written), and no other.
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QXmlStreamReader>

#include <cstdio>

namespace {
struct Message
{
    QString key;
    bool finished;
    bool obsolete;
};

// The messages of a .ts file, each keyed by context and source text; false if it cannot be read.
bool readMessages(const QString &path, QVector<Message> *messages, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    QXmlStreamReader xml(&file);
    QString context;
    QString source;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const QString name = xml.name().toString();
        if (name == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (name == QLatin1String("source")) {
            source = xml.readElementText();
        } else if (name == QLatin1String("translation")) {
            const QString type = xml.attributes().value(QLatin1String("type")).toString();
            const bool numerus = xml.attributes().value(QLatin1String("numerus")).toString()
                                 == QLatin1String("yes");
            const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            Message message;
            message.key = context + QLatin1String(" \"") + source + QLatin1Char('"');
            message.finished = type.isEmpty() && (numerus || !text.isEmpty());
            message.obsolete
                    = type == QLatin1String("obsolete") || type == QLatin1String("vanished");
            messages->append(message);
        }
    }
    if (xml.hasError()) {
        *error = xml.errorString();
        return false;
    }
    return true;
}

void say(const QString &text)
{
    std::printf("%s\n", text.toUtf8().constData());
}

int checkCatalogues(const QStringList &arguments)
{
    const int separator = arguments.indexOf(QStringLiteral("--"));
    if (arguments.size() < 5 || separator < 5) {
        say(QStringLiteral("usage: --catalogues <block> <lupdate> <source language> <scratch.ts> "
                           "<ts file>... -- <sources>..."));
        return 2;
    }
    const QString block = arguments.at(0);
    const QString lupdate = arguments.at(1);
    const QLocale source(arguments.at(2));
    const QString scratch = arguments.at(3);
    const QStringList catalogues = arguments.mid(4, separator - 4);
    const QStringList sources = arguments.mid(separator + 1);

    QFile::remove(scratch);
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(lupdate,
                  QStringList{QStringLiteral("-locations"),
                              QStringLiteral("none"),
                              QStringLiteral("-no-obsolete"),
                              QStringLiteral("-source-language"),
                              arguments.at(2)}
                          + sources + QStringList{QStringLiteral("-ts"), scratch});
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        say(QStringLiteral("lupdate failed: ") + QString::fromLocal8Bit(process.readAll()));
        return 2;
    }
    QVector<Message> fresh;
    QString error;
    if (!readMessages(scratch, &fresh, &error)) {
        say(QStringLiteral("cannot read what lupdate wrote, %1: %2").arg(scratch, error));
        return 2;
    }
    QSet<QString> texts;
    for (const Message &message : fresh)
        texts.insert(message.key);

    const QString fix = QStringLiteral("; run the target %1_lupdate, translate what Qt Linguist "
                                       "marks unfinished and build again")
                                .arg(block);
    int faults = 0;
    for (const QString &catalogue : catalogues) {
        QVector<Message> messages;
        if (!readMessages(catalogue, &messages, &error)) {
            say(QStringLiteral("FAIL %1: cannot be read: %2").arg(catalogue, error));
            ++faults;
            continue;
        }
        // catalogue names <block>_<language>.ts; the language of its own source texts shows
        // them as written.
        const QString language = catalogue.section(QLatin1Char('/'), -1).mid(block.size() + 1);
        const QString languageName = language.left(language.size() - 3);
        const bool ofSource = QLocale(languageName).language() == source.language();
        QSet<QString> held;
        for (const Message &message : messages) {
            if (message.obsolete || !texts.contains(message.key)) {
                say(QStringLiteral("FAIL %1: keeps %2, which the code no longer shows%3")
                            .arg(catalogue, message.key, fix));
                ++faults;
                continue;
            }
            held.insert(message.key);
            if (!message.finished && !ofSource) {
                say(QStringLiteral("FAIL %1: leaves %2 unfinished, so users of %3 see the "
                                   "source text%4")
                            .arg(catalogue, message.key, languageName, fix));
                ++faults;
            }
        }
        for (const Message &message : fresh) {
            if (!held.contains(message.key)) {
                say(QStringLiteral("FAIL %1: lacks %2%3").arg(catalogue, message.key, fix));
                ++faults;
            }
        }
        if (faults == 0)
            say(QStringLiteral("ok %1: each of the %2 texts of the code")
                        .arg(catalogue)
                        .arg(fresh.size()));
    }
    return faults == 0 ? 0 : 1;
}
} // namespace

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    if (arguments.value(0) == QLatin1String("--catalogues"))
        return checkCatalogues(arguments.mid(1));
    for (const QString &argument : arguments) {
        if (QLocale(argument).language() != QLocale::C)
            std::printf("%s\n", argument.toLocal8Bit().constData());
    }
    return 0;
}
