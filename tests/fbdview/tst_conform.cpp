/*
 * Starts fbdview conform as a process on one plug-in or several and checks its exit code and its
 * report. The report has a heading line with the path of each file, followed by indented findings
 * that begin with ok, warn or FAIL. The tests expect exit code 0 when the checks pass, 1 when one
 * fails and 2 when a file or the search path cannot be used. Tests about the search path set
 * FBD_PLUGIN_PATH in the environment of the process and put copies of plug-ins into a temporary
 * folder, so that what is found is known beforehand.
 */
#include "fbdviewprocess.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include <sys/stat.h>

// fbdview conform: our plug-in keeps the host contract, and each broken plug-in fails the
// one check that it breaks, with a reason, and no other.
class ConformTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void conform_data();
    void conform();
    void warnings_data();
    void warnings();
    void exitInEveryStep();
    void leftOpenDialog();
    void translatorImportsOfAFileThatCrashes();
    void writeOrder();
    void strayEditorKind();
    void typeKeyInTwoFolders_data();
    void typeKeyInTwoFolders();
    void severalFiles();
    void notAPlugin_data();
    void notAPlugin();
    void searchPath();
    void typeKeyOfAGivenFile();
};

// The column failure holds the start of the single FAIL line expected, or nothing when the plug-in
// must pass. It is compared after simplified(), so it must be written with single spaces; it may
// stop early where the rest of the line is of no interest or varies.
void ConformTest::conform_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("failure");

    QTest::newRow("alarm delay") << QStringLiteral(ALARMDELAY_PLUGIN_PATH) << QString();
    QTest::newRow("wrong identifier")
            << brokenPlugin("wrongidentifierblock")
            << "FAIL identifier: the metadata has \"FBD Interface/0.9\", not \"FBD Interface/1.0\"";
    QTest::newRow("no invokable constructor") << brokenPlugin("noconstructorblock")
                                              << "FAIL constructor: NoConstructorBlock has no "
                                                 "invokable constructor without arguments";
    QTest::newRow("parameter without editor kind")
            << brokenPlugin("noeditorkindblock")
            << "FAIL parameter Gain: no editor kind (_ValueEditType_Gain is not set)";
    QTest::newRow("no icon") << brokenPlugin("noiconblock")
                             << "FAIL blockIcon: blockIcon() is a null icon; return "
                                "QIcon(\":/icon/noiconblock.png\") and give fbd_add_block the "
                                "picture as ICON";
    QTest::newRow("port of no block") << brokenPlugin("foreignportblock")
                                      << "FAIL ports: the output \"OUT\" belongs to no block";
    QTest::newRow("port without display name")
            << brokenPlugin("unnamedportblock")
            << "FAIL ports: the output \"OUT\" has no display name; call "
               "setOutPortShowName(index, tr(...)) after adding it";
    QTest::newRow("input and output of one name")
            << brokenPlugin("twinportblock")
            << "FAIL ports: the output \"X\" has the name of the input \"X\"; give each port a "
               "name of its own";
    QTest::newRow("blocks share state")
            << brokenPlugin("sharedstateblock")
            << "FAIL instances: writing Level of one block changed another block's value";
    // fbdview's own program serves as a file that is no plug-in. The text stops after the colon,
    // so the reason given is not compared.
    QTest::newRow("not a plug-in") << QStringLiteral(FBDVIEW_PATH) << "FAIL loads: ";
    // What the plug-in's own code does to the process ends the run with a finding, not a core.
    QTest::newRow("crash") << brokenPlugin("crashingblock")
                           << "FAIL checkParams(): crashed (segmentation fault)";
    // The 5 s are the --timeout that conform() passes; change both together.
    QTest::newRow("hang") << brokenPlugin("hangingblock")
                          << "FAIL blockIcon(): did not return within 5 s";
    // A fault names the call into the block that it happened in.
    QTest::newRow("crash in an editor")
            << brokenPlugin("crashingeditorblock")
            << "FAIL editParam(\"Level\"): crashed (segmentation fault)";
    // The destructor is named as the place of the fault, and the run goes on: conform() expects
    // "ok unload" for this row as well.
    QTest::newRow("crash as a block goes")
            << brokenPlugin("crashingdestructorblock")
            << "FAIL ~CrashingDestructorBlock(): crashed (segmentation fault)";
    // The import alone is enough for this finding; the block need not install what it loads.
    QTest::newRow("a catalogue of its own, loaded but not installed")
            << brokenPlugin("translatorloadblock")
            << "FAIL translators: the plug-in imports QTranslator::load, so it loads or installs "
               "catalogues of its own";
    // A function looked up at run time does not show among the imports, so this finding has to
    // come from what the block did while the step ran.
    QTest::newRow("translator of its own, installed through a function looked up")
            << brokenPlugin("translatorblock")
            << "FAIL translators: the block installed or removed a translator of its own in the "
               "step newInstance";
    QTest::newRow("type key that changes as blocks grow in number")
            << brokenPlugin("growingtypeblock")
            << "FAIL blockType: \"sample\" for the root instance, but \"samples\" for a block "
               "made in the step newInstance";
    // A plug-in can forge the end of its child, not the findings it did not make.
    QTest::newRow("forged end of the run")
            << brokenPlugin("forgingconformblock")
            << "FAIL blockIcon: the child ended well but told nothing of this step";
    QTest::newRow("stack overflow") << brokenPlugin("overflowingblock")
                                    << "FAIL checkParams(): crashed (segmentation fault)";
    // The fault comes with the last check, so no "ok unload" can follow; conform() allows for that
    // by the start of this text.
    QTest::newRow("abort as the root instance goes")
            << brokenPlugin("abortingrootblock") << "FAIL unload: crashed (aborted)";
    // A static initialiser runs while the library is being loaded, so the fault belongs to "loads"
    // and no check of a block can follow.
    QTest::newRow("crash in a static initialiser")
            << brokenPlugin("crashingloadblock") << "FAIL loads: crashed (segmentation fault)";
    // As in the row of the forged end above, but with just one finding left to make: an orderly
    // end of the child does not count as a pass of unload.
    QTest::newRow("forged end at the last step")
            << userPlugin("forgingunloadblock")
            << "FAIL unload: the child ended well but told nothing of this step";
    // Editors after a change, and as a host that loaded a diagram or closes one meets them.
    QTest::newRow("Cancel button that accepts")
            << userPlugin("cancelacceptsblock")
            << "FAIL cancel: editParam(\"\"), editParam(\"Level\"), editParam(\"Ratio\"): its "
               "Cancel button ended the dialog as accepted; connect Cancel to reject()";
    // One FAIL line joins several faults with semicolons: Cancel accepted, Cancel changed values,
    // Escape accepted. Changing every widget moves Level from 0 to 1 and Ratio from 0.5 to 0.6, so
    // a value written back shows as a difference.
    QTest::newRow("reject() that accepts")
            << userPlugin("rejectacceptsblock")
            << "FAIL cancel: editParam(\"\"), editParam(\"Level\"), editParam(\"Ratio\"): its "
               "Cancel button ended the dialog as accepted; connect Cancel to reject() and leave "
               "reject() as QDialog has it; with every widget changed, its Cancel button changed "
               "Level 0 became 1, Ratio 0.5 became 0.6; write the dialog's values back only when "
               "exec() returns QDialog::Accepted; Escape ended the dialog as accepted";
    // The dialog ends as rejected here, so the finding speaks only of changed values. The text
    // stops at "Escape changed", before the values that Escape changed.
    QTest::newRow("values written back however the dialog closed")
            << userPlugin("writesanywayblock")
            << "FAIL cancel: editParam(\"\"), editParam(\"Level\"), editParam(\"Ratio\"): with "
               "every widget changed, its Cancel button changed Level 0 became 1, Ratio 0.5 "
               "became 0.6; write the dialog's values back only when exec() returns "
               "QDialog::Accepted; with every widget changed, Escape changed";
    // The block holds Level 1000, but the dialog's range ends at 100, so pressing OK without
    // touching anything writes 100. Ratio 0 survives and is not listed as changed.
    QTest::newRow("dialog range narrower than the block's")
            << userPlugin("narrowrangeblock")
            << "FAIL loaded block: editParam(\"\"), editParam(\"Level\"), editParam(\"Ratio\"): "
               "OK without a change on a block holding Level 1000, Ratio 0 changed Level 1000 "
               "became 100; give the dialog the block's values";
    // The dialog shows its own 0 and 0.5 in place of the block's 1000 and 0, so OK overwrites
    // both, and both are listed.
    QTest::newRow("dialog not given the block's values")
            << userPlugin("unloadeddialogblock")
            << "FAIL loaded block: editParam(\"\"), editParam(\"Level\"), editParam(\"Ratio\"): "
               "OK without a change on a block holding Level 1000, Ratio 0 changed Level 1000 "
               "became 0, Ratio 0 became 0.5";
    // Two decimals turn 0.3333333333333333 into 0.33 on OK, while Level 2 passes through the
    // dialog unharmed.
    QTest::newRow("dialog with fewer decimals than the block")
            << userPlugin("decimalsblock")
            << "FAIL loaded block: editParam(\"\"), editParam(\"Level\"), editParam(\"Ratio\"): "
               "OK without a change on a block holding Level 2, Ratio 0.3333333333333333 changed "
               "Ratio 0.3333333333333333 became 0.33";
    // The six characters of " text ", spaces included, come back as the three of " te". The
    // leading space shows that the text was cut, not trimmed.
    QTest::newRow("line edit shorter than the block's texts")
            << userPlugin("cuttextblock")
            << "FAIL loaded block: editParam(\"\"), editParam(\"Level\"), editParam(\"Label\"): "
               "OK without a change on a block holding Level 1000000000, Label \" text \" changed "
               "Label \" text \" became \" te\"";
    // With sanitizers, they end the child at the fault, before conform can tell it.
#ifdef FBD_SANITIZED
    const QByteArray ended = "called exit(1)";
#else
    // Stays empty without sanitizers, and the next two rows take that as the sign to expect
    // conform's own wording.
    const QByteArray ended;
#endif
    // The step differs along with the wording: without sanitizers conform finds the write in its
    // deletion check, with them the child ends inside editParam("") before that check can tell
    // anything.
    QTest::newRow("write to the block after the host deleted it")
            << userPlugin("writesafterdeleteblock")
            << (ended.isEmpty() ? QStringLiteral("FAIL deletion: editParam(\"\"), "
                                                 "editParam(\"Level\"), editParam(\"Ratio\"): it "
                                                 "wrote to the block after the host deleted the "
                                                 "block while the dialog was open")
                                : QStringLiteral("FAIL editParam(\"\"): ") + QLatin1String(ended));
    // Without sanitizers the text stops at "crashed", which leaves open the signal that ends the
    // child.
    QTest::newRow("dialog on the stack, deleted by the host")
            << userPlugin("stackdialogblock")
            << QStringLiteral("FAIL deleting the dialog of editParam(\"\") while it ran: ")
                       + (ended.isEmpty() ? QStringLiteral("crashed") : QLatin1String(ended));
    QTest::newRow("dialog not deleted after exec()")
            << userPlugin("leakingdialogblock")
            << "FAIL editing: editParam(\"\"), editParam(\"Level\"): its QDialog outlived "
               "the block it edited";
    // checkParams for values a user can set, and on blocks that hold different values.
    QTest::newRow("checkParams that crashes for a value taken")
            << userPlugin("crashingcheckblock")
            << "FAIL checkParams() with Level=100: crashed (segmentation fault)";
    // Alone, the block with Level=100 answers "Level is high"; asked in turn with a block holding
    // Level=1 it answers "". The answer therefore follows something the blocks share and not the
    // block's own value.
    QTest::newRow("checkParams that answers for another block")
            << userPlugin("sharedcheckblock")
            << "FAIL checkParams values: a block holding Level=100 returned \"\" and \"\" in turn "
               "with a block holding Level=1, which returned \"\"; alone, they return \"Level "
               "is high\" and \"\"";
    // One value asked twice must give one answer; here the first is empty and the second is not,
    // with Level at 100 both times.
    QTest::newRow("checkParams that answers twice differently")
            << userPlugin("alternatingcheckblock")
            << "FAIL checkParams values: with Level=100 it returned \"\", and then \"Level is "
               "odd\"";
    // Values a user types.
    QTest::newRow("small numbers stored as others")
            << userPlugin("minutesblock")
            << "FAIL refusals Delay: changed without telling: writing 1, 2, 3, 10 stored 0 and "
               "sent no message";
    // Storing "text" for " text " is a change of the user's value, and the finding is that no
    // message told of it.
    QTest::newRow("spaces trimmed")
            << userPlugin("trimmingblock")
            << "FAIL refusals Label: changed without telling: writing \" text \" stored "
               "\"text\" and sent no message";
    // The finding names the moment as well: the file appears at load, before a block has been
    // made.
    QTest::newRow("file in the current folder")
            << userPlugin("filecreatingblock")
            << "FAIL current folder: the block created \"sample.log\" in the current folder of "
               "its process at load";
    // A QVariant holding the text "1" would convert to the number 1, so it is the stored type that
    // has to be checked, not the converted value.
    QTest::newRow("editor kind that is a text")
            << userPlugin("texteditorkindblock")
            << "FAIL parameter Level: the editor kind _ValueEditType_Level is the QString \"1\", "
               "not an int";
    // Unlike the row "no icon", blockIcon() returns an icon that is not null here, so the pixels
    // of the picture have to be looked at.
    QTest::newRow("icon with no visible pixel")
            << userPlugin("transparenticonblock")
            << "FAIL blockIcon: blockIcon() has no visible pixel in its 16x16 picture";
    // A type key asked of every block, after its parameters were written, in every process.
    QTest::newRow("type key that follows a parameter")
            << userPlugin("writtentypeblock")
            << "FAIL blockType: \"sample\" for the root instance, but \"sample1\" for a block "
               "made in the step instances";
    // The root instance answers "sample" while a block made in the step newInstance answers
    // "first", so comparing blocks made later with each other would not be enough.
    QTest::newRow("type key of the first blocks made")
            << userPlugin("firstblockstypeblock")
            << "FAIL blockType: \"sample\" for the root instance, but \"first\" for a block "
               "made in the step newInstance";
    // The key differs from one process to another, so the expected text stops after the part that
    // stays the same.
    QTest::newRow("type key that names the process")
            << userPlugin("processtypeblock") << "FAIL type key: \"sample";
}

// The column warning holds the start of the single warn line expected, in the same way as failure
// does in conform_data().
void ConformTest::warnings_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("warning");

    // The amount is measured, so just its first digit is fixed: "grows by 4" matches 4, 40 and 4.1
    // alike. The next row does the same with the time taken.
    QTest::newRow("leak") << userPlugin("leakingblock") << "warn memory: the heap grows by 4";
    QTest::newRow("slow load") << userPlugin("slowloadblock")
                               << "warn load time: loading the library took 1";
    QTest::newRow("icon not square")
            << userPlugin("wideiconblock")
            << "warn blockIcon: 32x16, not square: a host draws icons in square cells";
    // Written first, Level=50 fits 0 to 100 and is taken. Written after Mode=3, the range is 0 to
    // 10 and 50 is refused, so the result depends on the order of writing.
    QTest::newRow("setter that refuses by another parameter's stored value")
            << userPlugin("modeblock")
            << "warn order: Level=50 and Mode=3 are taken written in one order but not in the "
               "other (Mode first: \"Level is 0 to 100, and 0 to 10 in mode 3\")";
}

void ConformTest::warnings()
{
    // A warn alone passes, but for --strict; nothing else is found.
    QFETCH(QString, file);
    QFETCH(QString, warning);
#ifdef FBD_SANITIZED
    if (warning.startsWith(QLatin1String("warn memory")))
        QSKIP("LeakSanitizer fails the child as it ends, and counts the heap its own way");
#endif
    const FbdviewRun run = runFbdview({QStringLiteral("conform"), file});
    QCOMPARE(run.exitCode, 0);
    QStringList warnings;
    const QStringList lines = run.outLines();
    for (const QString &line : lines) {
        // The report pads its first word and indents the line; simplified() turns "  ok   unload"
        // into "ok unload".
        const QString finding = line.simplified();
        QVERIFY2(!finding.startsWith(QLatin1String("FAIL ")), qPrintable(finding));
        if (finding.startsWith(QLatin1String("warn ")))
            warnings.append(finding);
    }
    // Exactly one, so a test plug-in that begins to draw a second warning fails here instead of
    // hiding it.
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings.first().startsWith(warning), qPrintable(warnings.first()));
}

// Sorts the findings by their first word and then takes one of two ways: a plug-in that must pass
// is held to the exact list of checks, a broken one to a single FAIL line and to whether the run
// got as far as unload. Lines starting with warn are let through in both cases.
void ConformTest::conform()
{
    QFETCH(QString, file);
    QFETCH(QString, failure);

    // A short limit keeps the row "hang" from waiting for the default of 10 s.
    const FbdviewRun run = runFbdview(
            {QStringLiteral("conform"), QStringLiteral("--timeout"), QStringLiteral("5"), file});
    QVERIFY(!run.crashed);
    QCOMPARE(run.exitCode, failure.isEmpty() ? 0 : 1);
    const QStringList lines = run.outLines();
    // value(0) gives an empty string when there is no output, so that case fails the comparison
    // instead of reading past the end of the list.
    QCOMPARE(lines.value(0), file);

    QStringList failures;
    QStringList passed;
    const auto lineList = lines.mid(1);
    for (const QString &line : lineList) {
        // A passed check is kept up to its first colon, so "ok memory: ..." becomes "ok memory"
        // and measured values do not enter the comparison below.
        const QString finding = line.simplified();
        if (finding.startsWith(QLatin1String("FAIL ")))
            failures.append(finding);
        else if (finding.startsWith(QLatin1String("ok ")))
            passed.append(finding.section(QLatin1Char(':'), 0, 0));
        else
            QVERIFY2(finding.startsWith(QLatin1String("warn ")), qPrintable(line));
    }
    if (failure.isEmpty()) {
        QCOMPARE(failures, QStringList());
        // The list is compared in order and in full, so a check added to conform, or a parameter
        // or catalogue added to this block, needs its entry here at the right place.
        QCOMPARE(passed,
                 (QStringList{QStringLiteral("ok loads"),
                              QStringLiteral("ok identifier"),
                              QStringLiteral("ok load time"),
                              QStringLiteral("ok interface"),
                              QStringLiteral("ok constructor"),
                              QStringLiteral("ok newInstance"),
                              QStringLiteral("ok make time"),
                              QStringLiteral("ok blockType"),
                              QStringLiteral("ok blockShowName"),
                              QStringLiteral("ok parameter DelayTime"),
                              QStringLiteral("ok parameter Filter"),
                              QStringLiteral("ok editor kinds"),
                              QStringLiteral("ok ports"),
                              QStringLiteral("ok instances"),
                              QStringLiteral("ok rewrite"),
                              QStringLiteral("ok order"),
                              QStringLiteral("ok refusals DelayTime"),
                              QStringLiteral("ok refusals Filter"),
                              QStringLiteral("ok blockIcon"),
                              QStringLiteral("ok checkParams"),
                              QStringLiteral("ok checkParams values"),
                              QStringLiteral("ok editing"),
                              QStringLiteral("ok cancel"),
                              QStringLiteral("ok loaded block"),
                              QStringLiteral("ok deletion"),
                              QStringLiteral("ok memory"),
                              QStringLiteral("ok catalogue alarmdelay_en.qm"),
                              QStringLiteral("ok unload")}));
        return;
    }
    // A second FAIL would mean that a broken plug-in breaks more than the one rule it was written
    // for, or that one fault is reported twice.
    QCOMPARE(failures.size(), 1);
    QVERIFY2(failures.first().startsWith(failure), qPrintable(failures.first()));
    // The checks after a fault still run, in a new child, unless the library never loaded.
    const bool loaded = !failure.startsWith(QLatin1String("FAIL loads"));
    // Covers the runs that have no passed unload at their end: those where unload itself fails,
    // and those where the child forged its end.
    const bool last = failure.startsWith(QLatin1String("FAIL unload"))
                      || failure.contains(QLatin1String("told nothing"));
    // An equality, so both directions are tested. "FAIL checkParams(): crashed" gives loaded true
    // and last false, and "ok unload" must be there; "FAIL loads: crashed" gives loaded false, and
    // it must not be.
    QCOMPARE(passed.contains(QStringLiteral("ok unload")), loaded && !last);
}

void ConformTest::translatorImportsOfAFileThatCrashes()
{
    // The imports are read from the file, so they are told though the library never loads.
    const FbdviewRun run = runFbdview({QStringLiteral("conform"),
                                       QStringLiteral("--timeout"),
                                       QStringLiteral("5"),
                                       brokenPlugin("crashingtranslatorblock")});
    QCOMPARE(run.exitCode, 1);
    QStringList failures;
    const auto lineList = run.outLines();
    for (const QString &line : lineList) {
        if (line.simplified().startsWith(QLatin1String("FAIL ")))
            failures.append(line.simplified());
    }
    // The order counts: the finding about the imports comes before the one about loading. Both
    // texts are compared whole, advice included.
    QCOMPARE(failures,
             (QStringList{QStringLiteral("FAIL translators: the plug-in imports "
                                         "QCoreApplication::installTranslator, so it loads or "
                                         "installs catalogues of its own; a host installs the "
                                         "catalogues of its language for every block, so leave "
                                         "that to it and give fbd_add_block the .ts files"),
                          QStringLiteral("FAIL loads: crashed (segmentation fault)")}));
}

void ConformTest::exitInEveryStep()
{
    // Each step that makes a block asks for its type key, so a block that exits there ends
    // each of those steps; none is taken for a pass.
    const FbdviewRun run = runFbdview({QStringLiteral("conform"), brokenPlugin("exitingblock")});
    QCOMPARE(run.exitCode, 1);
    QStringList failures;
    const QStringList lines = run.outLines();
    for (const QString &line : lines) {
        if (line.simplified().startsWith(QLatin1String("FAIL ")))
            failures.append(line.simplified());
    }
    // More than one failure shows that conform went on with further steps after the first child
    // had ended.
    QVERIFY2(failures.size() > 1, run.out.constData());
    QCOMPARE(failures.first(), QStringLiteral("FAIL newInstance: called exit(0)"));
    // qAsConst() keeps the loop from detaching, and so copying, the list.
    for (const QString &failure : qAsConst(failures))
        QVERIFY2(failure.endsWith(QLatin1String(": called exit(0)")), qPrintable(failure));
    // This looks at the raw output, where the first word fills four columns: "ok" is followed by
    // three spaces, "FAIL" by one.
    QVERIFY2(run.out.contains("ok   unload"), run.out.constData());
}

void ConformTest::leftOpenDialog()
{
    // A dialog that faults as it goes, after editParam left it open, is named as that dialog
    // in the step that opened it, not only as the end of the process.
    const FbdviewRun run = runFbdview({QStringLiteral("conform"), userPlugin("leftopenblock")});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.out.contains("FAIL editing: editParam(\"\"), editParam(\"Level\"): no modal "
                              "dialog showed while it ran"),
             run.out.constData());
#ifdef FBD_SANITIZED
    const QByteArray ended = "called exit(1)";
#else
    // A sanitizer reports the fault and ends the child with exit code 1, so no signal is seen in
    // that build.
    const QByteArray ended = "crashed (segmentation fault)";
#endif
    const QByteArray named = "FAIL deleting the QDialog that editParam(\"\") left: " + ended;
    QVERIFY2(run.out.contains(named), run.out.constData());
    // The fault has been told in the step that opened the dialog, so it must not appear a second
    // time as a fault of the process's end.
    QVERIFY2(!run.out.contains("FAIL exit:"), run.out.constData());
}

void ConformTest::writeOrder()
{
    // A setter that refuses by another parameter's value: check writes a line's parameters
    // in the line's order, as --set does in the order given, and conform warns.
    const QString plugin = brokenPlugin("orderedblock");
    // The file name "-" makes check read the batch from standard input, which is the text passed
    // as the last argument. Both lines hold the same two values and differ just in their order.
    const FbdviewRun batch = runFbdview({QStringLiteral("check"),
                                         QStringLiteral("--plugin"),
                                         plugin,
                                         QStringLiteral("--batch"),
                                         QStringLiteral("-")},
                                        "{\"Low\":85,\"High\":95}\n{\"High\":95,\"Low\":85}\n");
    QCOMPARE(batch.outLines(),
             (QStringList{
                     QStringLiteral("{\"check\":\"\",\"errors\":[{\"message\":\"Low is above "
                                    "High\",\"parameter\":\"Low\",\"value\":85}],\"line\":1,"
                                    "\"valid\":false}"),
                     QStringLiteral("{\"check\":\"\",\"errors\":[],\"line\":2,\"valid\":true}")}));
    const FbdviewRun set = runFbdview({QStringLiteral("check"),
                                       QStringLiteral("--plugin"),
                                       plugin,
                                       QStringLiteral("--set"),
                                       QStringLiteral("Low=85"),
                                       QStringLiteral("--set"),
                                       QStringLiteral("High=95")});
    QCOMPARE(set.exitCode, 1);
    QVERIFY2(set.out.contains("refused Low = 85: Low is above High"), set.out.constData());

    const FbdviewRun conform = runFbdview({QStringLiteral("conform"), plugin});
    // conform picks values of its own, 50 and 60, and tries them both ways round; the warning
    // quotes the order that was refused and the setter's message.
    QVERIFY2(conform.out.contains("warn order: Low=50 and High=60 are taken written in one order "
                                  "but not in the other (Low first: \"Low is above High\"); a "
                                  "host writes parameters in any order, so check constraints "
                                  "between parameters in checkParams"),
             conform.out.constData());
}

void ConformTest::strayEditorKind()
{
    // An editor kind for a property that does not exist is a warning; the plug-in still
    // passes, unless warnings count.
    FbdviewRun run = runFbdview({QStringLiteral("conform"), brokenPlugin("strayeditorkindblock")});
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.out.contains("warn editor kinds: _ValueEditType_Gain names no user property"),
             run.out.constData());
    // Without --strict the report must not hold a FAIL at all, in agreement with the exit code 0
    // above.
    QVERIFY(!run.out.contains("FAIL"));

    run = runFbdview({QStringLiteral("conform"),
                      QStringLiteral("--strict"),
                      brokenPlugin("strayeditorkindblock")});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.out.contains("warn editor kinds: _ValueEditType_Gain names no user property"),
             run.out.constData());
    // The warn line stays as it was, and a FAIL of its own is added to explain why the exit code
    // is now 1.
    QVERIFY2(run.out.contains("FAIL strict: the warn above counts as a FAIL under --strict"),
             run.out.constData());
}

void ConformTest::searchPath()
{
    // Without files, conform checks every block plug-in that a host would find; --plugin
    // picks one file as in the other commands.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // The copies keep their file names, since the list of checked files below is compared by name.
    // The second of them has another interface identifier and must be left out of the search.
    for (const char *name : {"noiconblock", "wrongidentifierblock", "noeditorkindblock"}) {
        QVERIFY(QFile::copy(brokenPlugin(name),
                            folder.filePath(QFileInfo(brokenPlugin(name)).fileName())));
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Two folders joined with a colon: the one that holds the alarm delay block and the temporary
    // one.
    environment.insert(QStringLiteral("FBD_PLUGIN_PATH"),
                       QFileInfo(QStringLiteral(ALARMDELAY_PLUGIN_PATH)).path()
                               + QStringLiteral(":") + folder.path());
    FbdviewRun run = runFbdview({QStringLiteral("conform")}, QByteArray(), environment);
    QCOMPARE(run.exitCode, 1);
    QStringList checked;
    const auto lineList = run.outLines();
    for (const QString &line : lineList) {
        // Findings are indented, so a line that does not begin with a space is the heading of a
        // file.
        if (!line.startsWith(QLatin1Char(' ')))
            checked.append(QFileInfo(line).fileName());
    }
    // The file with another identifier is no block plug-in, so the search passes it over.
    QCOMPARE(checked,
             (QStringList{QStringLiteral("libalarmdelay.so"),
                          QStringLiteral("libnoeditorkindblock.so"),
                          QStringLiteral("libnoiconblock.so")}));
    // Both blocks that declare one type key fail, each naming the other.
    for (const auto &pair : {std::make_pair("noiconblock", "noeditorkindblock"),
                             std::make_pair("noeditorkindblock", "noiconblock")}) {
        // The two leading spaces are part of the text, as these lines have not been through
        // simplified().
        const QString expected
                = QStringLiteral("  FAIL type key: \"sample\" is also the type key of %1; ")
                          .arg(folder.filePath(QFileInfo(brokenPlugin(pair.second)).fileName()));
        // indexOf() with a string needs the whole line to match, so a finding that merely mentions
        // the path is not taken for the heading. It gives -1 if the file was not checked.
        const int heading
                = lineList.indexOf(folder.filePath(QFileInfo(brokenPlugin(pair.first)).fileName()));
        QVERIFY(heading >= 0);
        // A heading is an absolute path, so the next line that starts with "/" ends this file's
        // findings. With headings at 4 and 20, the first block is mid(4, 16); the last file has no
        // next heading, and mid() with -1 takes the rest.
        const int next = lineList.indexOf(QRegularExpression(QStringLiteral("^/")), heading + 1);
        const QStringList block = lineList.mid(heading, next < 0 ? -1 : next - heading);
        // Searching just this file's block proves that the finding stands under the right heading,
        // which a search of the whole output could not.
        QVERIFY2(std::any_of(block.begin(),
                             block.end(),
                             [&](const QString &line) { return line.startsWith(expected); }),
                 qPrintable(block.join(QLatin1Char('\n'))));
    }

    run = runFbdview({QStringLiteral("conform"),
                      QStringLiteral("--plugin"),
                      QStringLiteral(ALARMDELAY_PLUGIN_PATH)},
                     QByteArray(),
                     environment);
    // The search path still holds the two rivals of the search above, but just the file named is
    // checked, so their failures do not reach the exit code.
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.outLines().constFirst(), QStringLiteral(ALARMDELAY_PLUGIN_PATH));
    // The block's English catalogue lies beside the plug-in folder, so English is checked.
    QVERIFY2(run.out.contains("every instance and language (source, en)"), run.out.constData());

    // A lone colon separates two empty entries, so the variable is set and yet names no folder.
    // That counts as a wrong setting, exit code 2, and not as a search that found nothing.
    environment.insert(QStringLiteral("FBD_PLUGIN_PATH"), QStringLiteral(":"));
    run = runFbdview({QStringLiteral("conform")}, QByteArray(), environment);
    QCOMPARE(run.exitCode, 2);
    QCOMPARE(run.errorLines().size(), 1);
    QVERIFY(run.errorLines().constFirst().contains(
            QStringLiteral("FBD_PLUGIN_PATH is set but names no folder")));
}

void ConformTest::typeKeyOfAGivenFile()
{
    // A file given is checked as one to be installed into the search path: a block there
    // with its type key is a rival, a file of the same name is the copy it would replace.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // The folder gets a copy of the very file that is checked below and one of another block with
    // the same type key.
    for (const char *name : {"noiconblock", "noeditorkindblock"}) {
        QVERIFY(QFile::copy(brokenPlugin(name),
                            folder.filePath(QFileInfo(brokenPlugin(name)).fileName())));
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("FBD_PLUGIN_PATH"), folder.path());
    const FbdviewRun run = runFbdview(
            {QStringLiteral("conform"), brokenPlugin("noiconblock")}, QByteArray(), environment);
    // This plug-in has no icon and would fail anyway, so the exit code proves little here. The
    // line below is what shows that the other block, not the file's own copy, is named as the
    // rival.
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.out.contains(
                     QStringLiteral("  FAIL type key: \"sample\" is also the type key of "
                                    "%1; ")
                             .arg(folder.filePath(QStringLiteral("libnoeditorkindblock.so")))
                             .toUtf8()),
             run.out.constData());
}

void ConformTest::typeKeyInTwoFolders_data()
{
    QTest::addColumn<bool>("searched");

    QTest::newRow("two files given") << false;
    QTest::newRow("two folders searched") << true;
}

void ConformTest::typeKeyInTwoFolders()
{
    QFETCH(bool, searched);

    // Two files of one name and one type key in two folders are rivals, given or found: only
    // a copy in the search path of a file given is the one it would replace.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QStringList files;
    // Both files are copies of one plug-in under one name, so neither the file name nor the type
    // key tells them apart, just the folder.
    for (const char *name : {"a", "b"}) {
        QVERIFY(QDir(folder.path()).mkdir(QLatin1String(name)));
        files.append(folder.filePath(QLatin1String(name) + QStringLiteral("/libsample.so")));
        QVERIFY(QFile::copy(brokenPlugin("noiconblock"), files.constLast()));
    }
    // An empty folder to point the search path at when the files are given, so that no installed
    // plug-in can come in as a further rival.
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("none")));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("FBD_PLUGIN_PATH"),
                       searched ? folder.filePath(QStringLiteral("a")) + QLatin1Char(':')
                                          + folder.filePath(QStringLiteral("b"))
                                : folder.filePath(QStringLiteral("none")));
    // Without files in its arguments conform searches the path, so the same two files are reached
    // by either way.
    const FbdviewRun run = runFbdview(QStringList{QStringLiteral("conform")}
                                              + (searched ? QStringList() : files),
                                      QByteArray(),
                                      environment);
    QCOMPARE(run.exitCode, 1);
    for (int i = 0; i < 2; ++i) {
        // 1 - i is the index of the other file: 0 looks for the path of b, and 1 for the path of
        // a. Each of the two has to be named as a rival.
        const QString expected
                = QStringLiteral("  FAIL type key: \"sample\" is also the type key of %1; ")
                          .arg(files.at(1 - i));
        QVERIFY2(run.out.contains(expected.toUtf8()), run.out.constData());
    }
}

void ConformTest::severalFiles()
{
    // A file that cannot be read outranks a failed check; the others are still checked.
    const FbdviewRun run = runFbdview({QStringLiteral("conform"),
                                       brokenPlugin("noiconblock"),
                                       QStringLiteral("/nonexistent/libblock.so"),
                                       QStringLiteral(ALARMDELAY_PLUGIN_PATH)});
    // The first file fails a check, which alone would give 1, and the unreadable one raises the
    // code to 2.
    QCOMPARE(run.exitCode, 2);
    QCOMPARE(run.errorLines(),
             QStringList{QStringLiteral(
                     "fbdview: cannot read /nonexistent/libblock.so: no such file")});
    const QStringList lines = run.outLines();
    // contains() on a list needs a whole line to be equal, so this finds the heading of a file
    // that was really checked. The alarm delay block comes after the unreadable file, which shows
    // that the run did not stop there.
    QVERIFY(lines.contains(brokenPlugin("noiconblock")));
    QVERIFY(lines.contains(QStringLiteral(ALARMDELAY_PLUGIN_PATH)));
}

// Rows of paths that exist but are not regular files. The name also tells notAPlugin() what to
// create: one containing "fifo" becomes a FIFO, another a folder.
void ConformTest::notAPlugin_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("withPlugin");
    // A FIFO would wait for a writer if it were opened to read its metadata.
    QTest::newRow("a FIFO") << QStringLiteral("libfifo.so") << false;
    QTest::newRow("a FIFO, with --plugin") << QStringLiteral("libfifo.so") << true;
    QTest::newRow("a folder") << QStringLiteral("libfolder.so") << false;
}

void ConformTest::notAPlugin()
{
    QFETCH(QString, name);
    QFETCH(bool, withPlugin);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(name);
    // Mode 0600 lets the owner read and write, so the refusal comes from the kind of file and not
    // from its permissions.
    if (name.contains(QLatin1String("fifo")))
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else
        QVERIFY(QDir().mkdir(path));
    const QStringList arguments
            = withPlugin ? QStringList{QStringLiteral("conform"), QStringLiteral("--plugin"), path}
                         : QStringList{QStringLiteral("conform"), path};
    const FbdviewRun run = runFbdview(arguments);
    QCOMPARE(run.exitCode, 2);
    // The message is the same whether the path came as an argument or with --plugin, and it must
    // be the only error line.
    QCOMPARE(run.errorLines(),
             QStringList{QStringLiteral("fbdview: cannot read %1: not a readable file").arg(path)});
}

QTEST_MAIN(ConformTest)
#include "tst_conform.moc"
