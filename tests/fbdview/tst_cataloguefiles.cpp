/*
 * Checks how a plug-in's translation catalogues are found by file name and how one of them is
 * judged against the texts a block shows. The first test lays out an installed tree in a temporary
 * folder and compares what findCatalogues() returns, and the findings it adds, with the names in
 * the row. The second gives checkCatalogue() the English catalogue of the alarm delay block and
 * compares the status and the start of the reason.
 */
#include "cataloguecheck.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Lets a test table hold such a vector as a column, which addColumn() needs a known meta-type for.
Q_DECLARE_METATYPE(QVector<BlockText>)

// Which files beside a plug-in are its catalogues, as conform reads the folder: a file named
// for no language is a FAIL, and one of a block with a longer name is left alone.
class CatalogueFilesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the tests, so that a path set in the caller's environment does not reach
    // them.
    void initTestCase() { qunsetenv("FBD_TRANSLATION_PATH"); }
    void catalogues_data();
    void catalogues();
    void textsLookedUp_data();
    void textsLookedUp();
};

void CatalogueFilesTest::catalogues_data()
{
    // Each a list of names with spaces between.
    QTest::addColumn<QString>("files");
    QTest::addColumn<QString>("languages");
    QTest::addColumn<QString>("misnamed");

    QTest::newRow("language") << "pulse_en.qm"
                              << "en"
                              << "";
    QTest::newRow("language and territory") << "pulse_zh_CN.qm"
                                            << "zh_CN"
                                            << "";
    // A misnamed file shows up only among the failures, not among the languages.
    QTest::newRow("no language") << "pulse_cn.qm"
                                 << ""
                                 << "pulse_cn.qm";
    QTest::newRow("a block with a longer name") << "pulse_counter_en.qm"
                                                << ""
                                                << "";
    // Nothing tells whose it is; a block of that name would fail it too.
    QTest::newRow("a longer name and no language") << "pulse_counter_cn.qm"
                                                   << ""
                                                   << "pulse_counter_cn.qm";
    // None of these is "pulse_" and something more, so they are neither found nor reported.
    QTest::newRow("other blocks") << "pulsecounter_en.qm other_en.qm pulse.qm"
                                  << ""
                                  << "";
    // The languages are expected as "de en", although pulse_en.qm is made first; the misnamed file
    // between them does not stop the search.
    QTest::newRow("together") << "pulse_en.qm pulse_xx.qm pulse_de.qm"
                              << "de en"
                              << "pulse_xx.qm";
}

void CatalogueFilesTest::catalogues()
{
    QFETCH(QString, files);
    QFETCH(QString, languages);
    QFETCH(QString, misnamed);
    // Turns an empty column into an empty list, which then equals a result with nothing in it.
    const auto names
            = [](const QString &text) { return text.split(QLatin1Char(' '), Qt::SkipEmptyParts); };

    // The catalogue folder that goes with lib/fbd/plugins, as in an installed tree.
    QTemporaryDir prefix;
    QVERIFY(prefix.isValid());
    const QDir root(prefix.path());
    QVERIFY(root.mkpath(QStringLiteral("lib/fbd/plugins")));
    QVERIFY(root.mkpath(QStringLiteral("share/fbd/translations")));
    // Only the path is needed: the test makes the folder but no plug-in file.
    const QString plugin = root.filePath(QStringLiteral("lib/fbd/plugins/libpulse.so"));
    const QStringList fileList = names(files);
    for (const QString &file : fileList) {
        QFile catalogue(root.filePath(QStringLiteral("share/fbd/translations/") + file));
        // Opening for writing creates the file, and it stays empty, as these rows are about names
        // alone.
        QVERIFY(catalogue.open(QIODevice::WriteOnly));
    }

    FindingList findings;
    const QVector<CatalogueFile> found = findCatalogues(plugin, &findings);
    QStringList foundLanguages;
    for (const CatalogueFile &catalogue : found) {
        foundLanguages.append(catalogue.language);
        // Builds the path again from the language, so zh_CN must come with pulse_zh_CN.qm in the
        // translations folder.
        QCOMPARE(catalogue.path,
                 root.filePath(QStringLiteral("share/fbd/translations/pulse_%1.qm")
                                       .arg(catalogue.language)));
    }
    QCOMPARE(foundLanguages, names(languages));
    QStringList checks;
    for (const Finding &finding : qAsConst(findings)) {
        QCOMPARE(finding.status, Finding::Fail);
        // Drops the first word of the check's name; what remains must be the name of the file at
        // fault.
        checks.append(finding.check.section(QLatin1Char(' '), 1));
    }
    QCOMPARE(checks, names(misnamed));
}

void CatalogueFilesTest::textsLookedUp_data()
{
    QTest::addColumn<QVector<BlockText>>("texts");
    // The status travels as an int, so the enum needs no meta-type declaration.
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("reason");

    QTest::newRow("a text it translates")
            << QVector<BlockText>{{"QObject", "告警延迟", QByteArray(), -1}} << int(Finding::Ok)
            << "translates each of the 1 texts the block shows";
    // The text is looked up in its context, and a single one without a translation is enough to
    // fail the catalogue.
    QTest::newRow("a text it lacks")
            << QVector<BlockText>{{"AlarmDelayPlugin", "没有", QByteArray(), -1}}
            << int(Finding::Fail) << "no translation into en of \"没有\"";
    // A block whose texts bypass tr() shows them untranslated in every language.
    QTest::newRow("no texts") << QVector<BlockText>() << int(Finding::Fail)
                              << "the block asked to translate none of the texts it shows";
}

void CatalogueFilesTest::textsLookedUp()
{
    QFETCH(QVector<BlockText>, texts);
    QFETCH(int, status);
    QFETCH(QString, reason);

    // TRANSLATIONS_DIR has to be a string literal, since it is joined to the file name as the code
    // is compiled.
    const Finding finding = checkCatalogue(
            {QStringLiteral(TRANSLATIONS_DIR "/alarmdelay_en.qm"), QStringLiteral("en")},
            texts,
            QStringLiteral("alarmdelay"));
    QCOMPARE(int(finding.status), status);
    // Compares only the start, so the reason may go on after it; a failure prints it whole.
    QVERIFY2(finding.reason.startsWith(reason), qPrintable(finding.reason));
}

QTEST_GUILESS_MAIN(CatalogueFilesTest)
#include "tst_cataloguefiles.moc"
