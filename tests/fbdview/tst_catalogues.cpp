/*
 * Runs lupdate over a part of the source tree and compares the texts it finds with a committed .ts
 * catalogue. Each row names a catalogue and the source folders it covers; the test has lupdate
 * write a fresh catalogue into a temporary folder, reads both files with the same small XML reader
 * and matches messages by context and source text. The committed messages must be finished and
 * keep their placeholders, and each text of the fresh catalogue must be among them. A committed
 * message whose text has gone from the code is not reported.
 */
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

namespace {
struct Message
{
    QString context;
    QString source;
    QString translation;
    bool unfinished = false;
};

// Relies on the element order of a .ts file: the context's name before its messages, and source
// before translation. *error is written only on failure, so the caller passes in an empty string;
// messages read before an XML error are still returned.
QVector<Message> readCatalogue(const QString &path, QString *error)
{
    QVector<Message> messages;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return messages;
    }
    QXmlStreamReader xml(&file);
    QString context;
    Message message;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("message")) {
            // A fresh value keeps the previous message's source out of a message that has none.
            message = Message{context, QString(), QString(), false};
        } else if (xml.name() == QLatin1String("source")) {
            message.source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            // A QStringRef on Qt 5, a QStringView on Qt 6.
            const auto type = xml.attributes().value(QLatin1String("type"));
            message.unfinished = type == QLatin1String("unfinished");
            // The attributes are read first because this call moves the reader on. It raises an
            // error on a child element, so a plural form inside a translation ends the reading
            // with an error.
            message.translation = xml.readElementText();
            messages.append(message);
        }
    }
    if (xml.hasError())
        *error = xml.errorString();
    return messages;
}

// A set ignores order and repetition: "%1 of %2" and "%2: %1, %1" both give %1 and %2.
QSet<QString> placeholders(const QString &text)
{
    QSet<QString> result;
    QRegularExpressionMatchIterator it
            = QRegularExpression(QStringLiteral("%\\d+")).globalMatch(text);
    while (it.hasNext())
        result.insert(it.next().captured());
    return result;
}
} // namespace

// The committed catalogues hold a finished translation of every text that the code shows.
class CataloguesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void complete_data();
    void complete();
};

void CataloguesTest::complete_data()
{
    QTest::addColumn<QString>("catalogue");
    QTest::addColumn<QStringList>("sources");

    QTest::newRow("block in English")
            << "translations/alarmdelay_en.ts"
            << QStringList{QStringLiteral("block"), QStringLiteral("dialogs")};
    QTest::newRow("fbdview in Chinese")
            << "translations/fbdview_zh.ts" << QStringList{QStringLiteral("tools/fbdview")};
}

void CataloguesTest::complete()
{
    QFETCH(QString, catalogue);
    QFETCH(QStringList, sources);

    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString fresh = scratch.filePath(QStringLiteral("fresh.ts"));
    QStringList arguments{
            QStringLiteral("-locations"), QStringLiteral("none"), QStringLiteral("-no-obsolete")};
    for (const QString &source : sources)
        arguments.append(QStringLiteral(SOURCE_DIR "/") + source);
    arguments << QStringLiteral("-ts") << fresh;
    QProcess lupdate;
    lupdate.start(QStringLiteral(LUPDATE_PATH), arguments);
    QVERIFY(lupdate.waitForFinished(60000));
    QCOMPARE(lupdate.exitCode(), 0);

    QString error;
    const QVector<Message> found = readCatalogue(fresh, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QVector<Message> ours = readCatalogue(QStringLiteral(SOURCE_DIR "/") + catalogue, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // With nothing found, the last loop would pass without checking a single text.
    QVERIFY(!found.isEmpty());

    QSet<QString> translated;
    for (const Message &message : ours) {
        // The context is part of the key, as one source text can need a translation in each of
        // several contexts.
        const QString where = message.context + QLatin1Char('/') + message.source;
        QVERIFY2(!message.unfinished && !message.translation.isEmpty(),
                 qPrintable(QStringLiteral("unfinished: ") + where));
        QVERIFY2(placeholders(message.translation) == placeholders(message.source),
                 qPrintable(QStringLiteral("placeholders differ: ") + where));
        translated.insert(where);
    }
    for (const Message &message : found) {
        const QString where = message.context + QLatin1Char('/') + message.source;
        QVERIFY2(translated.contains(where), qPrintable(QStringLiteral("missing: ") + where));
    }
}

QTEST_GUILESS_MAIN(CataloguesTest)
#include "tst_catalogues.moc"
