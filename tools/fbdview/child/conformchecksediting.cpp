/*
 * Opens a block's editors without a user and compares the parameters before and after. valuesOf()
 * takes a snapshot, EditorGrabber runs one editor and closes it in a given way, lastRun() tells
 * how that went, and changes() compares two snapshots. EditorFaults gathers the problems of all
 * editors into one finding. The cancel and loaded block checks leave out editors that fail a plain
 * first run, so their ok has to be read together with the editing step. The memory check instead
 * measures heap growth, and does its block part even without a QApplication.
 */
#include "conformchecksgroups.h"

#include "editorgrabber.h"
#include "parameterwriter.h"
#include "quoting.h"
#include "refusalprobe.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMetaProperty>

#include <algorithm>
#include <limits>

#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__)
#define FBD_ADDRESS_SANITIZER
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FBD_ADDRESS_SANITIZER
#endif
#endif
#ifdef FBD_ADDRESS_SANITIZER
// Declared by hand, so no sanitizer header is needed; the sanitizer's runtime supplies it, and
// only such a build refers to it.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {
// Growth of the heap past which making and deleting a block, or opening and cancelling its
// editor, counts as a leak.
constexpr qint64 kBlockGrowthBytes = 256;
// Holds for one editor and not for a round: five editors may grow the heap by 20480 bytes together
// and still pass.
constexpr qint64 kEditorGrowthBytes = 4096;
// At the limit of 256 bytes for a block, a full run of 200 has grown the heap by 51200 bytes.
constexpr int kMemoryBlocks = 200;
// Made however long they take, so the growth is averaged over at least this many blocks.
constexpr int kMemoryMinBlocks = 5;
// Looked at before each further block: at 150 ms each, seven are made, as 900 ms have passed after
// six and 1050 after seven.
constexpr qint64 kMemoryBudgetMs = 1000;
constexpr int kMemoryEditors = 5;

// A snapshot of a block's parameters. The two lists run in parallel: values.at(i) was read from
// parameters.at(i).
struct Values
{
    QVector<QMetaProperty> parameters;
    QVariantList values;
};

// The values are copies in QVariants, so a snapshot stays as it was when an editor later writes to
// the block.
Values valuesOf(CBlock *block)
{
    Values result{ParameterWriter::parameters(block->metaObject()), {}};
    for (const QMetaProperty &property : qAsConst(result.parameters))
        result.values.append(property.read(block));
    return result;
}

// Goes by the type the value itself holds. Only these two types get the leeway for a normal form
// in changes().
bool isText(const QVariant &value)
{
    return value.userType() == QMetaType::QString || value.userType() == QMetaType::QByteArray;
}

QString shownParameter(const QMetaProperty &property, const QVariant &value)
{
    return QStringLiteral("%1 %2").arg(QString::fromUtf8(property.name()), shownValue(value));
}

QString shownValues(const Values &values)
{
    QStringList shown;
    for (int i = 0; i < values.values.size(); ++i)
        shown.append(shownParameter(values.parameters.at(i), values.values.at(i)));
    return listOf(shown);
}

// The parameters that differ between before and after; a text may differ where allowed
// holds the form it may take instead.
QStringList changes(const Values &before, const Values &after, const Values *allowed)
{
    QStringList result;
    // Pairs the values by index, so both snapshots must come from the same class.
    for (int i = 0; i < before.values.size() && i < after.values.size(); ++i) {
        const QVariant &was = before.values.at(i);
        const QVariant &is = after.values.at(i);
        const int type = before.parameters.at(i).userType();
        if (sameValue(type, was, is))
            continue;
        // A text may change only into the very form that allowed holds. With "a, b" allowed, "a,b"
        // may become "a, b" but not "a b"; a number that went from 5 to 6 is reported even if
        // allowed holds 6.
        if (allowed && isText(was) && sameValue(type, is, allowed->values.value(i)))
            continue;
        result.append(QStringLiteral("%1 became %2")
                              .arg(shownParameter(before.parameters.at(i), was), shownValue(is)));
    }
    return result;
}

// The cast fails when the process runs a plain QCoreApplication, where no dialog can be shown. The
// warning is then the whole finding of that check, and the caller must return at once.
bool showsWindows(const QString &check, Findings *findings)
{
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        return true;
    findings->warn(check, QStringLiteral("not checked: this process shows no windows"));
    return false;
}

// editParam("") and the editor of each parameter.
QStringList editorsOf(CBlock *root)
{
    // The empty name comes first, so a block with three parameters has four editors.
    QStringList editors{QString()};
    const QVector<QMetaProperty> parameters = ParameterWriter::parameters(root->metaObject());
    for (const QMetaProperty &property : parameters)
        editors.append(QString::fromUtf8(property.name()));
    return editors;
}

QString callOf(const QString &editor)
{
    return QStringLiteral("editParam(%1)").arg(quoted(editor));
}

// Problems of several editors, reported together where they are the same.
class EditorFaults
{
public:
    // Editors are grouped by their whole joined text. If two editors have the same problems in the
    // same order they share one entry, and the text is told once with both calls in front. An
    // empty list adds nothing, which is what lets isEmpty() stand for success.
    void add(const QString &editor, const QStringList &problems)
    {
        if (problems.isEmpty())
            return;
        const QString text = problems.join(QStringLiteral("; "));
        auto same = std::find_if(m_faults.begin(), m_faults.end(), [&](const auto &fault) {
            return fault.first == text;
        });
        if (same == m_faults.end())
            m_faults.append({text, {callOf(editor)}});
        else
            same->second.append(callOf(editor));
    }
    bool isEmpty() const { return m_faults.isEmpty(); }
    QString text() const
    {
        QStringList told;
        for (const auto &fault : m_faults)
            told.append(QStringLiteral("%1: %2").arg(listOf(fault.second), fault.first));
        return told.join(QStringLiteral("; "));
    }

private:
    // The joined problems, and the calls that have them, in the order in which each text first
    // came up.
    QVector<QPair<QString, QStringList>> m_faults;
};

// Only differences between two readings mean anything here; the total includes everything else the
// process holds.
qint64 heapInUse()
{
#ifdef FBD_ADDRESS_SANITIZER
    // Its allocator keeps the heap, of which glibc's counts know nothing.
    return qint64(__sanitizer_get_current_allocated_bytes());
#else
    // glibc counts large allocations that it maps directly in hblkhd and not in uordblks, so a
    // leaked picture buffer could be missed without the sum.
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks) + qint64(info.hblkhd);
#endif
}
// What is wrong with one editor, opened on new blocks as a user who presses OK without a
// change, twice, and as one who cancels.
QStringList editingProblems(CBlock *root, const QString &editor, EditorGrabber *grabber)
{
    QStringList problems;
    // Runs three times for one editor. The first two problems are the same however the dialog is
    // closed, so they are added once, while the stuck one names the way it was closed.
    auto edit = [&](CBlock *block, EditorGrabber::Close close, const QString &how) {
        grabber->grab(block, editor, close);
        const EditorGrabber::Run &run = grabber->lastRun();
        const QString none = QStringLiteral("no modal dialog showed while it ran; show the "
                                            "editor with exec(), which returns when the "
                                            "user closes it");
        if (run.modalWindows == 0 && !problems.contains(none))
            problems.append(none);
        const QString open = QStringLiteral("it returned with %1 still shown; a host reads "
                                            "the parameters as editParam returns, so run "
                                            "the dialog with exec(), not open() or show()")
                                     .arg(listOf(run.leftOpen));
        if (!run.leftOpen.isEmpty() && !problems.contains(open))
            problems.append(open);
        if (run.stuck)
            problems.append(QStringLiteral("its dialog did not close when %1").arg(how));
    };

    // One grabber serves all the editors, so its count is noted before this one runs. It is used
    // only after the inner scope has destroyed both blocks, and with them any dialogs they own.
    const int left = grabber->leftCount();
    {
        // OK without a change keeps the numbers; a text may take its normal form, which a
        // second OK keeps.
        TestBlock accepted(root, true);
        const Values before = valuesOf(accepted.get());
        edit(accepted.get(), EditorGrabber::Accept, QStringLiteral("OK was pressed"));
        const Values once = valuesOf(accepted.get());
        // With once as its own allowance every text change passes here, so only values that are
        // not texts can be reported.
        const QStringList acceptChanges = changes(before, once, &once);
        if (!acceptChanges.isEmpty())
            problems.append(
                    QStringLiteral("OK without a change changed %1").arg(listOf(acceptChanges)));
        edit(accepted.get(), EditorGrabber::Accept, QStringLiteral("OK was pressed again"));
        // No allowance this time: a text that OK reshapes again has no stable normal form. "a,b"
        // to "a, b" passed the first OK, but "a, b" to "a,  b" fails here.
        const QStringList againChanges = changes(once, valuesOf(accepted.get()), nullptr);
        if (!againChanges.isEmpty())
            problems.append(QStringLiteral("a second OK without a change changed %1")
                                    .arg(listOf(againChanges)));

        // Cancel keeps every parameter, but for a text in its normal form.
        TestBlock rejected(root, true);
        // A second new block, as the accepted one may already hold normal forms, which would hide
        // what Cancel writes.
        const Values start = valuesOf(rejected.get());
        edit(rejected.get(), EditorGrabber::Cancel, QStringLiteral("Cancel was pressed"));
        // Here once serves as the allowance: a text may have become what OK made of it on the
        // other block, and nothing else.
        const QStringList rejectChanges = changes(start, valuesOf(rejected.get()), &once);
        if (!rejectChanges.isEmpty())
            problems.append(
                    QStringLiteral("Cancel changed %1; a cancelled editor writes nothing back")
                            .arg(listOf(rejectChanges)));
    }
    // A dialog may be the block's to keep, but not past the block.
    const QStringList behind = grabber->stillLeftBehind(left);
    if (!behind.isEmpty())
        problems.append(QStringLiteral("its %1 outlived the block it edited; delete the "
                                       "dialog after exec(), or each edit keeps one until "
                                       "the process ends")
                                .arg(listOf(behind)));
    return problems;
}

// The ways a user cancels a dialog, each checked by checkCancel.
struct CancelWay
{
    // What the grabber does to close the dialog; the text beside it names that way in the
    // messages.
    EditorGrabber::Close close;
    const char *how;
};
// The Cancel button has to come first: an editor without one is left at that point, before Escape
// and reject() are tried on it.
const CancelWay kCancelWays[] = {{EditorGrabber::CancelButton, "its Cancel button"},
                                 {EditorGrabber::Escape, "Escape"},
                                 {EditorGrabber::Cancel, "reject()"}};

// What is wrong when one editor, with every widget changed, is cancelled in each way.
// changed gets the most widgets changed in one dialog; noCancelButton is set for an editor
// without a Cancel button, which is then not checked further.
QStringList cancelProblems(CBlock *block,
                           const QString &editor,
                           EditorGrabber *grabber,
                           int *changed,
                           bool *noCancelButton)
{
    QStringList problems;
    for (const CancelWay &way : kCancelWays) {
        // Read anew for each way, since all three use the same block; a change made by one way is
        // then not reported again for the next.
        const Values before = valuesOf(block);
        // The last argument has the widgets changed before the dialog closes, so that a value
        // written back shows as a difference.
        grabber->grab(block, editor, way.close, true);
        const EditorGrabber::Run &run = grabber->lastRun();
        // The editing step reports an editor that shows no dialog.
        if (run.modalWindows == 0)
            break;
        if (way.close == EditorGrabber::CancelButton && !run.cancelButton) {
            *noCancelButton = true;
            // Ends the checks of this editor. The caller lists it by name and takes it off the
            // count of editors checked.
            break;
        }
        *changed = qMax(*changed, run.changed);
        const QString how = QLatin1String(way.how);
        // A stuck dialog is reported only as that and its result is not judged, but the parameters
        // are compared in both cases.
        if (run.stuck)
            problems.append(QStringLiteral("its dialog did not close on %1").arg(how));
        else if (run.result == QDialog::Accepted)
            problems.append(QStringLiteral("%1 ended the dialog as accepted; connect "
                                           "Cancel to reject() and leave reject() as "
                                           "QDialog has it")
                                    .arg(how));
        // No allowance for normal forms is needed, as checkCancel lets in only editors that a
        // plain Cancel leaves exactly as they were.
        const QStringList after = changes(before, valuesOf(block), nullptr);
        if (!after.isEmpty())
            problems.append(QStringLiteral("with every widget changed, %1 changed %2; "
                                           "write the dialog's values back only when "
                                           "exec() returns QDialog::Accepted")
                                    .arg(how, listOf(after)));
    }
    return problems;
}
} // namespace

// Each editor gets new blocks inside editingProblems(), so what one editor writes cannot show up
// as a problem of the next.
void checkEditing(CBlock *root, Findings *findings)
{
    if (!showsWindows(QStringLiteral("editing"), findings))
        return;
    EditorGrabber grabber;
    const QStringList editors = editorsOf(root);
    EditorFaults faults;
    for (const QString &editor : editors)
        faults.add(editor, editingProblems(root, editor, &grabber));
    if (faults.isEmpty())
        findings->ok(QStringLiteral("editing"),
                     QStringLiteral("the %1 editors (editParam of \"\" and of each parameter) "
                                    "each show a modal dialog that Cancel leaves as it was and "
                                    "OK without a change keeps")
                             .arg(editors.size()));
    else
        findings->fail(QStringLiteral("editing"), faults.text());
}

// Runs each editor twice over: a plain Cancel first, to see that it changes nothing by itself, and
// then the three ways of cancelling with changed widgets. Without the first run, a change could
// not be put down to the widgets.
void checkCancel(CBlock *root, Findings *findings)
{
    if (!showsWindows(QStringLiteral("cancel"), findings))
        return;
    EditorGrabber grabber;
    EditorFaults faults;
    QStringList withoutCancel;
    int changed = 0;
    int checked = 0;
    const QStringList editors = editorsOf(root);
    for (const QString &editor : editors) {
        // An editor that a plain Cancel changes already failed the editing step.
        TestBlock block(root, true);
        const Values start = valuesOf(block.get());
        grabber.grab(block.get(), editor, EditorGrabber::Cancel);
        // A skipped editor is not counted in checked, so the ok text shows fewer editors than the
        // block has.
        if (!changes(start, valuesOf(block.get()), nullptr).isEmpty())
            continue;
        ++checked;
        bool noCancelButton = false;
        faults.add(editor,
                   cancelProblems(block.get(), editor, &grabber, &changed, &noCancelButton));
        if (noCancelButton)
            withoutCancel.append(callOf(editor));
    }
    if (!faults.isEmpty()) {
        findings->fail(QStringLiteral("cancel"), faults.text());
        return;
    }
    // With five editors, one skipped above and one without a Cancel button, checked is 4 and the
    // text says 3 of the 5.
    QString text = QStringLiteral("with every widget changed (%1 at most in one dialog), the "
                                  "Cancel button, Escape and reject() of %2 of the %3 editors "
                                  "leave the block as it was")
                           .arg(changed)
                           .arg(checked - withoutCancel.size())
                           .arg(editors.size());
    if (!withoutCancel.isEmpty())
        text += (withoutCancel.size() == 1
                         ? QStringLiteral("; %1 has no Cancel button, so it writes back however "
                                          "it closes and was not checked")
                         : QStringLiteral("; %1 have no Cancel button, so they write back "
                                          "however they close and were not checked"))
                        .arg(listOf(withoutCancel));
    findings->ok(QStringLiteral("cancel"), text);
}

// Repeats the OK without a change on blocks that hold other values than a new one. A dialog whose
// range or decimals are too narrow keeps the defaults but clips or rounds these.
void checkLoaded(CBlock *root, Findings *findings)
{
    if (!showsWindows(QStringLiteral("loaded block"), findings))
        return;
    const QVector<QVariantList> stored = storedValues(root, true);
    // At most three rounds, as each opens every editor once more. None at all is reported as ok
    // with the reason, not as a failure.
    const int rounds = qMin(roundsOfStored(stored), 3);
    if (rounds == 0) {
        findings->ok(QStringLiteral("loaded block"),
                     QStringLiteral("not checked: no parameter stored another value"));
        return;
    }
    EditorGrabber grabber;
    EditorFaults faults;
    const QStringList editors = editorsOf(root);
    for (const QString &editor : editors) {
        // The form OK without a change gives a new block's texts.
        TestBlock fresh(root, true);
        const Values made = valuesOf(fresh.get());
        grabber.grab(fresh.get(), editor, EditorGrabber::Accept);
        // Serves twice: for the test below, where it lets every text change pass, and as the
        // allowance for texts in the rounds.
        const Values normal = valuesOf(fresh.get());
        // An editor that changes a new block's numbers already failed the editing step.
        if (grabber.lastRun().modalWindows == 0 || !changes(made, normal, &normal).isEmpty())
            continue;
        QStringList problems;
        // One block goes through all the rounds, each loading its values over what the last one
        // left.
        TestBlock block(root, true);
        for (int round = 0; round < rounds; ++round) {
            loadStored(block.get(), stored, round);
            // Read after loading, so that a value the block's own setters adjusted is not blamed
            // on the editor.
            const Values before = valuesOf(block.get());
            grabber.grab(block.get(), editor, EditorGrabber::Accept);
            const QStringList changed = changes(before, valuesOf(block.get()), &normal);
            if (!changed.isEmpty())
                problems.append(QStringLiteral("OK without a change on a block holding %1 "
                                               "changed %2")
                                        .arg(shownValues(before), listOf(changed)));
        }
        // The advice follows once after all rounds, and only where there is a problem; added
        // always, it would turn every editor into a fault.
        if (!problems.isEmpty())
            problems.append(QStringLiteral("give the dialog the block's values, with the "
                                           "range and the decimals its setters take"));
        faults.add(editor, problems);
    }
    if (faults.isEmpty())
        findings->ok(QStringLiteral("loaded block"),
                     QStringLiteral("OK without a change keeps the values of a block loaded "
                                    "with %1 sets of values it stores, the bounds of its "
                                    "ranges first")
                             .arg(rounds));
    else
        findings->fail(QStringLiteral("loaded block"), faults.text());
}

// Opens each editor twice, deleting first the block and then the dialog under it. A crash would
// end the process in this step, so what is left to report here is a write after the deletion.
void checkDeletion(CBlock *root, Findings *findings)
{
    if (!showsWindows(QStringLiteral("deletion"), findings))
        return;
    EditorGrabber grabber;
    EditorFaults faults;
    int checked = 0;
    const QStringList editors = editorsOf(root);
    for (const QString &editor : editors) {
        QStringList problems;
        // Held in a unique_ptr and not a TestBlock, because the grabber must take over the
        // ownership.
        std::unique_ptr<CBlock> owned = [root] {
            const NamedCall call(
                    QStringLiteral("%1()").arg(QString::fromUtf8(root->metaObject()->className())));
            return newBlock(root);
        }();
        // If no block can be made the loop ends, as the other editors would need one too.
        if (!owned)
            break;
        // The grabber deletes it, while the dialog is open or after.
        grabber.grab(owned.release(), editor, EditorGrabber::DeleteBlock);
        if (grabber.lastRun().writtenAfterDelete)
            problems.append(QStringLiteral("it wrote to the block after the host deleted the "
                                           "block while the dialog was open; hold the block "
                                           "in a QPointer across exec() and touch it only "
                                           "while the pointer holds"));
        // Counts only runs in which the block was really deleted, so the number may be lower than
        // that of the editors.
        checked += grabber.lastRun().blockDeleted ? 1 : 0;
        TestBlock block(root, true);
        // Nothing is read from this run: it passes by coming back.
        grabber.grab(block.get(), editor, EditorGrabber::DeleteDialog);
        faults.add(editor, problems);
    }
    if (faults.isEmpty())
        findings->ok(QStringLiteral("deletion"),
                     QStringLiteral("deleting the block (%1 editors) or the dialog while the "
                                    "dialog is open neither crashes nor writes to freed memory")
                             .arg(checked));
    else
        findings->fail(QStringLiteral("deletion"), faults.text());
}

// Compares the heap before and after many repetitions, so that small one-time allocations spread
// thin while a leak adds up. It warns at most and never fails.
void checkMemory(CBlock *root, Findings *findings)
{
    const NamedCall call(
            QStringLiteral("%1()").arg(QString::fromUtf8(root->metaObject()->className())));
    // A slow block is made fewer times, so that the step ends in reasonable time.
    auto makeBlocks = [root](int count) {
        QElapsedTimer clock;
        clock.start();
        int made = 0;
        while (made < count && (made < kMemoryMinBlocks || clock.elapsed() < kMemoryBudgetMs)) {
            // The block is owned by the returned pointer, which nobody keeps, so it is deleted at
            // the end of this statement.
            newBlock(root);
            ++made;
        }
        return made;
    };
    // Two blocks before the first reading, so that what a class allocates once on first use is not
    // counted.
    makeBlocks(2);
    qint64 before = heapInUse();
    const int made = makeBlocks(kMemoryBlocks);
    // Divides by the blocks really made. Growth of 60000 bytes over 200 blocks is 300 for each,
    // which is over the limit; a heap that shrank gives a negative number and passes.
    const double perBlock = double(heapInUse() - before) / made;
    QString text = QStringLiteral("the heap grows by %1 bytes for each block made and deleted "
                                  "(of %2)")
                           .arg(perBlock, 0, 'f', 0)
                           .arg(made);
    bool leaks = perBlock > kBlockGrowthBytes;
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        EditorGrabber grabber;
        TestBlock block(root, true);
        // Stays set once a run has left a dialog behind or open, the first unmeasured one
        // included.
        bool keeps = false;
        auto cancel = [&](int count) {
            for (int i = 0; i < count; ++i) {
                grabber.grab(block.get(), QString(), EditorGrabber::Cancel);
                const EditorGrabber::Run &run = grabber.lastRun();
                keeps = keeps || !run.leftBehind.isEmpty() || !run.leftOpen.isEmpty();
            }
        };
        // Opens the editor once unmeasured, to fill what is created on first use.
        cancel(1);
        // Two rounds, and the smaller growth: a cache that Qt or the style fills once shows
        // in one round only, while a leak shows in both.
        qint64 growth = std::numeric_limits<qint64>::max();
        for (int round = 0; round < 2; ++round) {
            before = heapInUse();
            cancel(kMemoryEditors);
            // Growth of 50000 and then 0 bytes counts as 0. A leak of 6000 bytes an editor gives
            // 30000 in both rounds, so 6000 remains and is over the limit.
            growth = qMin(growth, heapInUse() - before);
        }
        const double perEditor = double(growth) / kMemoryEditors;
        // The editing step reported a dialog that is not deleted, or still shown when
        // editParam returned; its memory is not the editor's growth.
        if (keeps) {
            // Only the editor's part is dropped; a leak found for the blocks still warns.
            text += QStringLiteral("; editParam(\"\") was not measured, as it keeps its "
                                   "dialogs");
        } else {
            text += QStringLiteral(", and by %1 bytes for each editParam(\"\") cancelled (of %2)")
                            .arg(perEditor, 0, 'f', 0)
                            .arg(kMemoryEditors);
            leaks = leaks || perEditor > kEditorGrowthBytes;
        }
    }
    if (leaks)
        findings->warn(QStringLiteral("memory"),
                       text
                               + QStringLiteral(", over %1 for a block or %2 for an editor: "
                                                "something is not freed; give each object a "
                                                "parent or an owner, and delete the dialog "
                                                "after exec()")
                                         .arg(kBlockGrowthBytes)
                                         .arg(kEditorGrowthBytes));
    else
        findings->ok(QStringLiteral("memory"), text);
}
