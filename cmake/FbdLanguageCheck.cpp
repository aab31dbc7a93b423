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
// the source language, where the text shows as written), and no other. A finished
// translation keeps its source's placeholders (%1 to %99, %n); in a language written without
// Chinese characters it holds none; and the catalogue of the source language translates
// nothing, since a host shows the source texts in it as written.
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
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
    QString source;
    // The translation, or each of its plural forms.
    QStringList forms;
    bool finished;
    bool obsolete;
};

// The placeholders of a text that QString::arg and tr()'s count fill in, each once.
QStringList placeholders(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("%L?([1-9][0-9]?|n)"));
    QStringList found;
    auto matches = pattern.globalMatch(text);
    while (matches.hasNext()) {
        const QString name = QLatin1Char('%') + matches.next().captured(1);
        if (!found.contains(name))
            found.append(name);
    }
    found.sort();
    return found;
}

bool hasChineseCharacters(const QString &text)
{
    const auto codePoints = text.toUcs4();
    for (const uint c : codePoints) {
        if ((c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF)
            || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x3134F))
            return true;
    }
    return false;
}

// Chinese, Japanese and Korean are written with Chinese characters.
bool writtenWithChineseCharacters(const QLocale &locale)
{
    switch (locale.script()) {
    case QLocale::SimplifiedHanScript:
    case QLocale::TraditionalHanScript:
    case QLocale::HanScript:
    case QLocale::HanWithBopomofoScript:
    case QLocale::JapaneseScript:
    case QLocale::KoreanScript:
        return true;
    default:
        return false;
    }
}

QString listed(const QStringList &names)
{
    return names.isEmpty() ? QStringLiteral("none") : names.join(QStringLiteral(" "));
}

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
            Message message;
            if (numerus) {
                while (xml.readNextStartElement()) {
                    if (xml.name() == QLatin1String("numerusform"))
                        message.forms.append(xml.readElementText());
                    else
                        xml.skipCurrentElement();
                }
            } else {
                message.forms.append(xml.readElementText());
            }
            message.key = context + QLatin1String(" \"") + source + QLatin1Char('"');
            message.source = source;
            message.finished = type.isEmpty() && (numerus || !message.forms.first().isEmpty());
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

// What is wrong with a finished translation in a catalogue of the language, if anything.
QString translationFault(const Message &message, const QLocale &language, bool ofSource)
{
    for (const QString &form : message.forms) {
        if (ofSource && !form.isEmpty() && form != message.source)
            return QStringLiteral("is translated as \"%1\", but %2 is the block's declared source "
                                  "language, whose texts show as written; if the texts in the code "
                                  "are in another language, declare it (SOURCE_LANGUAGE of "
                                  "fbd_add_block, FBD_SOURCE_LANGUAGE with qmake)")
                    .arg(form, QLocale::languageToString(language.language()));
        if (ofSource)
            continue;
        const QStringList expected = placeholders(message.source);
        const QStringList found = placeholders(form);
        if (found != expected)
            return QStringLiteral("is translated as \"%1\", with the placeholders %2 where the "
                                  "source has %3, so arg() and the count fill in the wrong "
                                  "places; keep each placeholder of the source")
                    .arg(form, listed(found), listed(expected));
        if (!writtenWithChineseCharacters(language) && hasChineseCharacters(form))
            return QStringLiteral("is translated as \"%1\"%2, with Chinese characters, which "
                                  "%3 is written without; translate it")
                    .arg(form,
                         form == message.source ? QStringLiteral(", the source text itself")
                                                : QString(),
                         QLocale::languageToString(language.language()));
    }
    return QString();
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
    for (const Message &message : qAsConst(fresh))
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
        for (const Message &message : qAsConst(messages)) {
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
            if (!message.finished)
                continue;
            const QString fault = translationFault(message, QLocale(languageName), ofSource);
            if (!fault.isEmpty()) {
                say(QStringLiteral("FAIL %1: %2 %3").arg(catalogue, message.key, fault));
                ++faults;
            }
        }
        for (const Message &message : qAsConst(fresh)) {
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
