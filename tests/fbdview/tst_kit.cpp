/*
 * Runs ctest, the installed fbdview and cmake as child processes and holds their exit codes and
 * printed text against expected findings. No block is loaded into this process: one test reads
 * plug-in metadata straight from the file, the others see a block only through a tool's output.
 * The rows of the data functions pair a block with the start of the message it must cause, and an
 * empty message means that the block must pass. The paths arrive as string macros of the build,
 * and the kit's blocks must already be built under KIT_BUILD_DIR.
 */
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QPluginLoader>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The kit as a new block author meets it: each block of tests/kit, built by sdk_install on
// the installed kit, gets one thing wrong, and its conform test (fbd_add_conform_test) fails
// with one FAIL that names the fault and the fix.
class KitTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs the slots by name: it calls X_data() first and then X() once per row, so
    // renaming one of a pair cuts the test off from its rows.
    void conformTest_data();
    void conformTest();
    void catalogueTest_data();
    void catalogueTest();
    void catalogueNamedForNoLanguage();
    void renderWithoutIcon();
    void sourceLanguage();
    void metadataAsQtWrites_data();
    void metadataAsQtWrites();
};

namespace {
// An exitCode of -1 covers a program that did not start, ran out of time or crashed. A check for a
// nonzero code accepts these too, so the tests that expect a failure also look for text in output.
struct Run
{
    int exitCode = -1;
    QString output;
};

// Blocks until the program ends. When it does not start or takes longer than two minutes, the
// result keeps exitCode -1 and an empty output, and whatever was printed until then is dropped.
Run run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    // readAll() below reads one channel only; without merging, text written to stderr would be
    // missing from output.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    Run result;
    if (!process.waitForStarted() || !process.waitForFinished(120000)) {
        // The process has to be gone before the QProcess is destroyed at the return, hence the
        // second wait after kill().
        process.kill();
        process.waitForFinished();
        return result;
    }
    // exitCode() means something only after a normal exit; a crash becomes -1, but its output is
    // still kept.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    // The expected messages quote Chinese texts, so decoding in the locale's encoding could spoil
    // the comparison.
    result.output = QString::fromUtf8(process.readAll());
    return result;
}

// Gives the path of a kit block's library: "kit_silent" becomes
// KIT_BUILD_DIR/lib/fbd/plugins/libkit_silent.so. The macro has to be a string literal, as it is
// joined to the next one at compile time.
QString plugin(const char *name)
{
    return QStringLiteral(KIT_BUILD_DIR "/lib/fbd/plugins/lib%1.so").arg(QLatin1String(name));
}
} // namespace

// The form of failure chooses the branch in conformTest(): empty for a pass, "warn " for a warning
// that --strict turns into a failure, and otherwise the FAIL line itself. A text may stop early,
// since it is compared as a prefix.
void KitTest::conformTest_data()
{
    // The column names are the ones QFETCH asks for, and each row must stream its values in this
    // order and with these types.
    QTest::addColumn<QString>("block");
    // The FAIL line the test prints; empty for a test that passes.
    QTest::addColumn<QString>("failure");

    // Expected texts use single spaces, because conformTest() simplifies the white space of the
    // printed line before it compares.
    QTest::newRow("no ICON") << "kit_noicon"
                             << "FAIL blockIcon: blockIcon() has no picture in any size (-1x-1), "
                                "as an icon of a file or resource that is not there has; give "
                                "fbd_add_block the picture as ICON, which puts it at "
                                ":/icon/kit_noicon.png";
    QTest::newRow("refused silently")
            << "kit_silent"
            << "FAIL refusals Level: refused silently: writing -2147483648, -1, 1000000000, "
               "2147483647 kept 0 and sent no message; send signalErrorDisplay(message) when "
               "refusing a value, so that the user learns why";
    // Differs from the row above in that a message was sent: the fault is now that the refused
    // value was stored all the same.
    QTest::newRow("refused, but stored")
            << "kit_stored"
            << "FAIL refusals Level: refused, but stored: writing -2147483648, -1, 1000000000, "
               "2147483647 sent \"级别在0到100之间\" and stored it; a setter that refuses a value "
               "sends the message and keeps the value it had";
    // The low values land on the value it had, so they count as refused silently.
    QTest::newRow("clamped without telling")
            << "kit_clamping"
            << "FAIL refusals Level: refused silently: writing -2147483648, -1 kept 0 and sent no "
               "message; send signalErrorDisplay(message) when refusing a value, so that the user "
               "learns why; changed without telling: writing 1000000000, 2147483647 stored 100 and "
               "sent no message; refuse such a value with signalErrorDisplay(message) and keep "
               "the old one, rather than store another";
    QTest::newRow("catalogue named _cn")
            << "kit_misnamed"
            << "FAIL catalogue kit_misnamed_cn.qm: " KIT_BUILD_DIR
               "/share/fbd/translations/kit_misnamed_cn.qm is named for \"cn\", which is no "
               "language Qt knows (QLocale gives C), so no host ever loads it; name it "
               "kit_misnamed_<language>.qm with an ISO 639 code, such as kit_misnamed_zh.qm or "
               "kit_misnamed_zh_CN.qm for Chinese, kit_misnamed_en.qm for English";
    QTest::newRow("text missing from the catalogue")
            << "kit_untranslated"
            << "FAIL catalogue kit_untranslated_en.qm: no translation into en of \"级别\" "
               "(context KitBlock), so users of that language see the source text; run the "
               "target kit_untranslated_lupdate, translate the texts in the .ts file (Qt Linguist "
               "marks them unfinished) and build again";
    // How Qt fails on it differs between versions; the finding names the file either way.
    QTest::newRow("damaged catalogue") << "kit_damaged"
                                       << "FAIL catalogue kit_damaged_en.qm: ";
    // plugin() returns its path at run time, so this text is put together with + where other rows
    // join literals. The twins share one key, and each one's test must name the other's file.
    QTest::newRow("one type key, first file")
            << "kit_twin_a"
            << QStringLiteral("FAIL type key: \"twin\" is also the type key of ")
                       + plugin("kit_twin_b")
                       + QStringLiteral("; a host keeps one block per type key, so give each "
                                        "block a key of its own in blockType()");
    // The advice at the end is left out; the row above already compares it in full.
    QTest::newRow("one type key, second file")
            << "kit_twin_b"
            << QStringLiteral("FAIL type key: \"twin\" is also the type key of ")
                       + plugin("kit_twin_a");
    QTest::newRow("a warning, strict by default")
            << "kit_warning"
            << "FAIL strict: the warn above counts as a FAIL under --strict; fix what it says, or "
               "check without --strict (fbd_add_conform_test: RELAXED)";
    // Passing is not enough here: conformTest() also wants the one warning to be printed still.
    QTest::newRow("the same warning, RELAXED") << "kit_relaxed" << QString();
    // Its source language is English: an English catalogue need not repeat the texts.
    QTest::newRow("English source texts") << "kit_english" << QString();
    QTest::newRow("display name the property name, in English source texts")
            << "kit_englishname" << QString();
    QTest::newRow("a text shown past tr()")
            << "kit_hardcoded"
            << "FAIL catalogue kit_hardcoded_en.qm: the block shows \"级别\" "
               "(paramShowName(\"Level\")) in en, which is written without Chinese characters, "
               "so the text was not translated: pass it through tr() where it is shown";
    // The numbers carry 17 significant digits, which tell any two doubles apart: a stored 0.33
    // prints as 0.33000000000000002 and 0.3 as 0.29999999999999999. So even the last-digit step
    // from 0.30000000000000004 to 0.3 counts as a change.
    QTest::newRow("double stored as another")
            << "kit_rounding"
            << "FAIL refusals Ratio: changed without telling: writing 0.33333333333333331 stored "
               "0.33000000000000002 and sent no message, writing 0.30000000000000004 stored "
               "0.29999999999999999 and sent no message; refuse such a value with "
               "signalErrorDisplay(message) and keep the old one, rather than store another";
    QTest::newRow("refused with an empty message")
            << "kit_emptymessage"
            << "FAIL refusals Level: refused with an empty message: writing -2147483648, -1, "
               "1000000000, 2147483647; the user sees an empty box, so say in the message what "
               "the parameter takes";
    QTest::newRow("port without a display name")
            << "kit_unnamedport"
            << "FAIL ports: the input \"RESET\" has no display name; call "
               "setInPortShowName(index, tr(...)) after adding it";
    // A warn names the cause; --strict makes it the test's failure.
    QTest::newRow("slow to make")
            << "kit_slow"
            << "warn make time: the median time to make and delete one block is 30";
    // Both findings, no modal dialog and a dialog left open, are joined in one FAIL line, which
    // keeps to the one failure that conformTest() allows.
    QTest::newRow("editor opened with open()")
            << "kit_modeless"
            << "FAIL editing: editParam(\"\"), editParam(\"Level\"): no modal dialog showed "
               "while it ran; show the editor with exec(), which returns when the user closes "
               "it; it returned with QDialog still shown; a host reads the parameters as "
               "editParam returns, so run the dialog with exec(), not open() or show()";
    QTest::newRow("Cancel writes back")
            << "kit_cancel"
            << "FAIL editing: editParam(\"\"), editParam(\"Level\"): OK without a change "
               "changed Level 0 became 50; Cancel changed Level 0 became 50; a cancelled editor "
               "writes nothing back";
    QTest::newRow("a translator of its own")
            << "kit_translator"
            << "FAIL translators: the plug-in imports QCoreApplication::installTranslator, so it "
               "loads or installs catalogues of its own; a host installs the catalogues of its "
               "language for every block";
    // The other holder of the key lies under SDK_PREFIX and not in the kit's build, so the check
    // has to look at the installed blocks as well.
    QTest::newRow("type key of an installed block")
            << "kit_installed"
            << "FAIL type key: \"alarmdelay\" is also the type key of " SDK_PREFIX
               "/lib/fbd/plugins/libalarmdelay.so";
}

// Runs the one ctest entry of the block, sorts the printed lines into FAIL and warn findings, and
// then judges exit code, counts and text together.
void KitTest::conformTest()
{
    QFETCH(QString, block);
    QFETCH(QString, failure);

    // -V makes ctest print the test's own output, where the findings are. The anchors in the
    // pattern keep out tests whose names merely contain this one.
    const Run test = run(QStringLiteral(CTEST_PATH),
                         {QStringLiteral("--test-dir"),
                          QStringLiteral(KIT_BUILD_DIR),
                          QStringLiteral("-V"),
                          QStringLiteral("-R"),
                          QStringLiteral("^%1_conform$").arg(block)});
    // ctest may exit with 0 when no test matches the pattern. The plug-in's path in the output
    // shows that the block's test was there, without which a row that expects a pass could succeed
    // on nothing.
    QVERIFY2(test.output.contains(plugin(block.toUtf8().constData())), qPrintable(test.output));
    QStringList failures;
    QStringList warnings;
    const auto lineList = test.output.split(QLatin1Char('\n'));
    // "7: FAIL ports: the input" becomes "FAIL ports: the input": section() drops the part before
    // the first ": " and keeps later ones. A line without ": " gives an empty string and is passed
    // over.
    for (const QString &line : lineList) {
        // ctest puts "<test number>: " before each line of the test's output.
        const QString finding = line.section(QStringLiteral(": "), 1).simplified();
        if (finding.startsWith(QLatin1String("FAIL ")))
            failures.append(finding);
        else if (finding.startsWith(QLatin1String("warn ")))
            warnings.append(finding);
    }
    if (failure.isEmpty()) {
        QVERIFY2(test.exitCode == 0, qPrintable(test.output));
        QCOMPARE(failures, QStringList());
        // A passing block must be free of warnings too, except kit_relaxed, whose warning is the
        // point of its row.
        QCOMPARE(warnings.size(), block == QLatin1String("kit_relaxed") ? 1 : 0);
        return;
    }
    QVERIFY2(test.exitCode != 0, qPrintable(test.output));
    // One fault must give one finding; a second FAIL caused by the same fault breaks the test.
    QCOMPARE(failures.size(), 1);
    // For such a row the warning carries the cause, and the only FAIL is the strict one that
    // follows from it. The slow block's text stops after "30", leaving the rest of the measured
    // time open.
    if (failure.startsWith(QLatin1String("warn "))) {
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings.first().startsWith(failure), qPrintable(warnings.first()));
        QVERIFY2(failures.first().startsWith(QLatin1String("FAIL strict: ")),
                 qPrintable(failures.first()));
        return;
    }
    QVERIFY2(failures.first().startsWith(failure), qPrintable(failures.first()));
}

void KitTest::catalogueTest_data()
{
    QTest::addColumn<QString>("block");
    // The first FAIL line; empty for a test that passes.
    QTest::addColumn<QString>("failure");

    // conformTest() has this block too, but there the finding is about the built .qm; here it
    // names the .ts file in the sources.
    QTest::newRow("a text missing")
            << "kit_untranslated"
            << "FAIL " KIT_SOURCE_DIR "/kit_untranslated_en.ts: lacks KitBlock \"级别\"; run "
               "the target kit_untranslated_lupdate";
    // Unfinished is as it should be in the source language.
    QTest::newRow("the source language") << "kit_english" << QString();
    // The %1 are plain text here: the string goes into the row as it is and never through arg().
    QTest::newRow("a placeholder dropped")
            << "kit_placeholders"
            << "FAIL " KIT_SOURCE_DIR "/kit_placeholders_en.ts: KitPlaceholders "
               "\"级别%1不在0到100之间\" is translated as \"The level is not within 0 to 100\", "
               "with the placeholders none where the source has %1";
    QTest::newRow("the Chinese source as the English translation")
            << "kit_samesource"
            << "FAIL " KIT_SOURCE_DIR "/kit_samesource_en.ts: KitBlock \"级别\" is translated "
               "as \"级别\", the source text itself, with Chinese characters, which English is "
               "written without";
    QTest::newRow("translations in the source language")
            << "kit_undeclared"
            << "FAIL " KIT_SOURCE_DIR "/kit_undeclared_zh.ts: KitUndeclared \"Level\" is "
               "translated as \"级别\", but Chinese is the block's declared source language";
    // This block fails its conform test for a text shown past tr(). Such a text does not get into
    // a .ts file, so the check of the catalogues has nothing to report.
    QTest::newRow("every placeholder kept, every text translated") << "kit_hardcoded" << QString();
}

// Runs the block's catalogue check through ctest and compares the .ts file byte for byte before
// and after.
void KitTest::catalogueTest()
{
    QFETCH(QString, block);
    QFETCH(QString, failure);

    const QDir sources(QStringLiteral(KIT_SOURCE_DIR));
    // The pattern needs exactly one match. A second language for the block, or another block whose
    // name begins with this one and an underscore, would break the count below.
    const QStringList catalogues = sources.entryList({block + QStringLiteral("_*.ts")});
    QCOMPARE(catalogues.size(), 1);
    QFile ts(sources.filePath(catalogues.first()));
    QVERIFY(ts.open(QIODevice::ReadOnly));
    const QByteArray before = ts.readAll();
    // Closed so that the open() at the end succeeds and reads the file afresh from its start.
    ts.close();
    const Run test = run(QStringLiteral(CTEST_PATH),
                         {QStringLiteral("--test-dir"),
                          QStringLiteral(KIT_BUILD_DIR),
                          QStringLiteral("-V"),
                          QStringLiteral("-R"),
                          QStringLiteral("^%1_catalogues$").arg(block)});
    QVERIFY2(test.output.contains(QStringLiteral("%1_catalogues").arg(block)),
             qPrintable(test.output));
    // Checks both ways: a row with a failure must exit nonzero, a row without one must exit with
    // 0.
    QCOMPARE(test.exitCode == 0, failure.isEmpty());
    if (!failure.isEmpty()) {
        // The expected text must begin at the first "FAIL " of the output; further FAIL lines may
        // follow. Without at >= 0, an output with neither text would pass, as -1 equals -1. White
        // space is not simplified here, so it has to match exactly.
        const int at = test.output.indexOf(QLatin1String("FAIL "));
        QVERIFY2(at >= 0 && test.output.indexOf(failure) == at, qPrintable(test.output));
    }
    // The author's catalogue is read, never written.
    QVERIFY(ts.open(QIODevice::ReadOnly));
    QCOMPARE(ts.readAll(), before);
}

void KitTest::catalogueNamedForNoLanguage()
{
    // Refused when the project is configured, before anything is built.
    QTemporaryDir build;
    QVERIFY(build.isValid());
    // The build directory is new and holds no cache, so generator, compiler and SDK are all handed
    // over.
    const Run configure = run(QStringLiteral(CMAKE_PATH),
                              {QStringLiteral("-S"),
                               QStringLiteral(KIT_SOURCE_DIR "/badlanguage"),
                               QStringLiteral("-B"),
                               build.path(),
                               QStringLiteral("-G"),
                               QStringLiteral(CMAKE_GENERATOR_NAME),
                               QStringLiteral("-DCMAKE_CXX_COMPILER=" CXX_COMPILER),
                               QStringLiteral("-DCMAKE_PREFIX_PATH=" SDK_PREFIX)});
    // A missing compiler or SDK would also give a nonzero code; only the message below ties the
    // failure to the catalogue's name.
    QVERIFY2(configure.exitCode != 0, qPrintable(configure.output));
    // CMake breaks long messages into lines.
    QVERIFY2(configure.output.simplified().contains(QStringLiteral(
                     "fbd_add_block(kit_misnamed): kit_misnamed_cn.ts is named for the language "
                     "\"cn\", which "
                     "Qt does not know (QLocale(\"cn\") is the C locale), so no host would ever "
                     "load its catalogue.")),
             qPrintable(configure.output));
}

void KitTest::renderWithoutIcon()
{
    // render says why there is no icon picture, and still pictures the editor.
    QTemporaryDir out;
    QVERIFY(out.isValid());
    const Run render = run(QStringLiteral(SDK_PREFIX "/bin/fbdview"),
                           {QStringLiteral("render"),
                            QStringLiteral("--plugin"),
                            plugin("kit_noicon"),
                            QStringLiteral("--out"),
                            out.path()});
    // Exactly 1, so that a crash or a timeout, which run() reports as -1, does not count as the
    // expected refusal.
    QCOMPARE(render.exitCode, 1);
    QVERIFY2(render.output.contains(QStringLiteral(
                     "fbdview: the block \"kit_noicon\" has no icon to draw: blockIcon() has no "
                     "picture in any size (-1x-1)")),
             qPrintable(render.output));
    // The name must be the one render gives an icon, or this check would hold whatever render
    // does.
    QVERIFY(!QFile::exists(out.filePath(QStringLiteral("kit_noicon-icon.png"))));
}

void KitTest::sourceLanguage()
{
    // --lang of a block's source language shows its texts as written, without a catalogue.
    const Run describe = run(QStringLiteral(SDK_PREFIX "/bin/fbdview"),
                             {QStringLiteral("describe"),
                              QStringLiteral("--plugin"),
                              plugin("kit_english"),
                              QStringLiteral("--lang"),
                              QStringLiteral("en")});
    QCOMPARE(describe.exitCode, 0);
    QVERIFY2(describe.output.contains(QStringLiteral("name: 样例")), qPrintable(describe.output));
    // A complaint could stand beside the right name and an exit code of 0, so its absence is
    // checked separately.
    QVERIFY2(!describe.output.contains(QStringLiteral("no translation")),
             qPrintable(describe.output));
}

void KitTest::metadataAsQtWrites_data()
{
    QTest::addColumn<QString>("file");

    // With the section of a source language, and without.
    QTest::newRow("kit_english") << plugin("kit_english");
    QTest::newRow("kit_silent") << plugin("kit_silent");
}

// metaData() reads the JSON embedded in the library without loading it. For a file that is missing
// or no plug-in the object is empty, and the comparison of keys fails.
void KitTest::metadataAsQtWrites()
{
    QFETCH(QString, file);

    // The kit adds nothing to what Qt writes for Q_PLUGIN_METADATA(IID ...).
    const QJsonObject meta = QPluginLoader(file).metaData();
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    // Qt 6 and Qt 5 name this key differently. The choice follows the Qt this test is compiled
    // with, so the kit's blocks must be built with the same major version.
    const QString architecture = QStringLiteral("archlevel");
#else
    const QString architecture = QStringLiteral("archreq");
#endif
    // The list is complete: one more key, such as the MetaData that a FILE argument of the macro
    // adds, fails the test.
    QStringList members{QStringLiteral("IID"),
                        QStringLiteral("className"),
                        QStringLiteral("debug"),
                        QStringLiteral("version"),
                        architecture};
    // keys() comes back sorted and lists compare in order. Sorting moves the architecture key from
    // the end to the place after IID, as capitals come before small letters.
    members.sort();
    QCOMPARE(meta.keys(), members);
}

// A QCoreApplication is enough, and no display is needed for this process: the dialogs of the
// blocks open in the child processes.
QTEST_GUILESS_MAIN(KitTest)
#include "tst_kit.moc"
