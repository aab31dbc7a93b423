/*
 * Exercises a block class the way a host would: makes blocks of it, times that, compares type and
 * display names across instances and languages, and looks at ports, icon and checkParams(). Each
 * check writes its verdict to the Findings it is given as ok, warn or fail, gathering the problems
 * first where one finding covers several. The root instance is the pattern: new blocks are made
 * from it, their type must match its own, and it is not deleted here. NamedCall objects sit in
 * small scopes, so that they span the call into the plug-in and not the judging after it.
 */
#include "conformchecksgroups.h"

#include "blockdescription.h"
#include "blockplugin.h"
#include "catalogues.h"
#include "conformsteps.h"
#include "iconcheck.h"
#include "quoting.h"

#include <QElapsedTimer>
#include <QHash>
#include <QIcon>
#include <QMetaMethod>
#include <QPointer>

#include <algorithm>

namespace {
// An odd number, so that a full run has a true middle value: index 2 of the 5 sorted times.
constexpr int kMakeSamples = 5;
// The samples stop early past this, so that a slow block still ends the step in time.
constexpr qint64 kMakeBudgetMs = 1500;
// Compared with the unrounded median, so 100.04 ms warns although the text shows it as 100.0.
constexpr int kSlowMakeMs = 100;

// What one instance says of itself under one language. The type has to agree between samples,
// while the display name is compared only with the property of the same sample.
struct Sample
{
    // Wording for the messages, such as "root instance" or "language de", not a bare language
    // code.
    QString language;
    QString type;
    QString showName;
    QString showNameProperty;
};

} // namespace

// Goes through the constructors in the meta-object, where moc lists only those marked Q_INVOKABLE.
// A constructor whose arguments all have defaults passes too, since moc adds an entry for each
// shorter form of the call.
bool checkConstructor(const QMetaObject *metaObject, Findings *findings)
{
    const QString className = QString::fromUtf8(metaObject->className());
    bool hidden = false;
    for (int i = 0; i < metaObject->constructorCount(); ++i) {
        const QMetaMethod constructor = metaObject->constructor(i);
        if (constructor.parameterCount() != 0)
            continue;
        if (constructor.access() == QMetaMethod::Public) {
            findings->ok(QStringLiteral("constructor"),
                         QStringLiteral("%1() is a public invokable constructor").arg(className));
            return true;
        }
        // Kept so that the failure can tell a protected or private constructor from a missing one.
        hidden = true;
    }
    findings->fail(
            QStringLiteral("constructor"),
            hidden ? QStringLiteral("the invokable constructor %1() is not public").arg(className)
                   : QStringLiteral("%1 has no invokable constructor without arguments")
                             .arg(className));
    return false;
}

// Makes two objects and deletes the first to see whether the second and the root live on. Only the
// first problem found is reported.
void checkNewInstance(CBlock *root, Findings *findings)
{
    const QString check = QStringLiteral("newInstance");
    const QString constructor
            = QStringLiteral("%1()").arg(QString::fromUtf8(root->metaObject()->className()));
    // Without arguments newInstance() needs an invokable constructor without parameters, and gives
    // null when there is none. The call's name lasts until the new object is returned.
    auto make = [&] {
        const NamedCall call(constructor);
        return root->metaObject()->newInstance();
    };
    QObject *first = make();
    QObject *second = make();
    // A host keeps each block by its type key, these two as much as any.
    for (QObject *object : {first, second}) {
        // The cast gives null for a null object or one of another class, so those are passed over,
        // as is the root.
        if (auto *block = qobject_cast<CBlock *>(object); block && block != root)
            TestBlock::typeKeys().append(block->blockType());
    }
    // The order matters: the null test comes first because the last test calls first->parent(),
    // and the tests for identity come before those that take first for a new block.
    QString problem;
    if (!first || !second)
        problem = QStringLiteral("newInstance() gave no object");
    else if (first == root || second == root)
        problem = QStringLiteral("newInstance() gave the root instance");
    else if (first == second)
        problem = QStringLiteral("newInstance() gave the same object twice");
    else if (!qobject_cast<CBlock *>(first))
        problem = QStringLiteral("the new object does not cast to CBlock");
    else if (first->parent())
        problem = QStringLiteral("the new block has a parent of class %1")
                          .arg(QString::fromUtf8(first->parent()->metaObject()->className()));

    // Both guards are set while the objects still exist. They turn null by themselves if deleting
    // the first object takes the root or the second one with it.
    QPointer<QObject> rootGuard(root);
    QPointer<QObject> secondGuard(second);
    // If newInstance() handed out the root itself, it must survive, as the caller goes on using
    // it. Deleting a null pointer does nothing.
    if (first != root)
        delete first;
    // The guards count only when nothing was wrong before; a null second would otherwise look like
    // a block destroyed by the deletion.
    if (problem.isEmpty() && (!rootGuard || !secondGuard))
        problem = QStringLiteral("deleting one block destroyed another");
    // The guard is null if second was never made or went with first, so nothing is deleted twice.
    if (secondGuard && second != root && second != first)
        delete second;

    if (problem.isEmpty())
        findings->ok(check,
                     QStringLiteral("newInstance() gives independent blocks without a parent"));
    else
        findings->fail(check, problem);
}

// Takes the median and not the mean, so that one slow block, such as a first one that fills
// caches, does not decide the verdict.
void checkMakeTime(CBlock *root, Findings *findings)
{
    // A host makes a block for each element of a diagram it opens.
    QVector<qint64> times;
    QElapsedTimer total;
    total.start();
    // The budget is looked at only between blocks. Blocks of 400 ms give four samples: after the
    // third 1200 ms have passed, after the fourth 1600.
    while (times.size() < kMakeSamples && total.elapsed() < kMakeBudgetMs) {
        QElapsedTimer clock;
        clock.start();
        {
            // The inner scope destroys the block before the clock is read, so its deletion is part
            // of the time.
            TestBlock block(root, true);
        }
        times.append(clock.nsecsElapsed());
    }
    std::sort(times.begin(), times.end());
    // Nanoseconds to milliseconds. With an even number of samples this takes the larger of the
    // middle two, such as index 2 of 4.
    const double median = times.at(times.size() / 2) / 1e6;
    const QString text = QStringLiteral("the median time to make and delete one block is %1 ms "
                                        "(of %2)")
                                 .arg(median, 0, 'f', 1)
                                 .arg(times.size());
    if (median > kSlowMakeMs)
        findings->warn(QStringLiteral("make time"),
                       text
                               + QStringLiteral(", over %1 ms: a host makes one for each "
                                                "element of a diagram, so opening one freezes; "
                                                "load files and build dialogs when they are "
                                                "needed, not in the constructor")
                                         .arg(kSlowMakeMs));
    else
        findings->ok(QStringLiteral("make time"), text);
}

namespace {
// The names of the root instance, and of a new block in the source language and in each
// language that the block has a catalogue for; languages gets the languages sampled.
QVector<Sample> sampleNames(CBlock *root,
                            const QString &file,
                            bool canCreate,
                            const DamagedCatalogues &damaged,
                            const std::function<void(const QString &)> &begin,
                            QStringList *languages)
{
    // The root's sample has to stay first: checkNames measures the types of all the others against
    // it.
    QVector<Sample> samples{{QStringLiteral("root instance"),
                             root->blockType(),
                             root->blockShowName(),
                             root->property("_ShowName").toString()}};
    *languages = QStringList{QStringLiteral("source")};
    if (canCreate) {
        // Each sample makes a block of its own after the translators are in place, so that texts a
        // constructor fixes are in that language too.
        auto sample = [&](const QString &language) {
            TestBlock block(root, true);
            samples.append({language,
                            block->blockType(),
                            block->blockShowName(),
                            block->property("_ShowName").toString()});
        };
        // Taken before this function installs a catalogue, so that it shows the untranslated
        // names.
        sample(QStringLiteral("source language"));
        FindingList misnamed;
        const QVector<CatalogueFile> catalogueList = findCatalogues(file, &misnamed);
        for (const CatalogueFile &catalogue : catalogueList) {
            // No step is begun for a damaged catalogue, and its language stays out of the list
            // that the ok text shows.
            if (damaged.paths.contains(catalogue.path))
                continue;
            // The step carries the catalogue's path before the file is loaded, so that a crash in
            // loading it or in the block made under it can be tied to that catalogue. The plain
            // step name comes back afterwards.
            begin(catalogueStep(QStringLiteral("blockType"), catalogue.path));
            // Declared before catalogues and so destroyed after it, which makes it span the
            // destructor of catalogues as well.
            const TranslatorWatch::Ours ours;
            Catalogues catalogues;
            QString error;
            // A catalogue that does not install adds neither a sample nor a language, so only
            // languages really sampled are named.
            if (catalogues.install(catalogue.language, {file}, &error)) {
                sample(QStringLiteral("language ") + catalogue.language);
                languages->append(catalogue.language);
            }
            begin(QStringLiteral("blockType"));
        }
    }
    return samples;
}
} // namespace

// Draws two findings from one set of samples. The type must be the same text everywhere: if the
// root says Adder and a block made under German says Addierer, blockType fails. Display names may
// differ by language, but each must equal _ShowName of its own block.
void checkNames(CBlock *root,
                const QString &file,
                bool canCreate,
                const DamagedCatalogues &damaged,
                const std::function<void(const QString &)> &begin,
                Findings *findings)
{
    QStringList languages;
    const QVector<Sample> samples = sampleNames(root, file, canCreate, damaged, begin, &languages);

    // The parent compares it with what a probe in another process found.
    findings->tell("typekey", samples.first().type);
    QStringList typeProblems;
    QStringList nameProblems;
    for (const Sample &sample : samples) {
        // Tested before the comparison, since empty types would all equal an empty root type and
        // pass.
        if (sample.type.isEmpty())
            typeProblems.append(QStringLiteral("empty for the %1").arg(sample.language));
        else if (sample.type != samples.first().type)
            typeProblems.append(
                    QStringLiteral("%1 for the %2").arg(quoted(sample.type), sample.language));
        if (sample.showName.isEmpty())
            nameProblems.append(QStringLiteral("empty for the %1").arg(sample.language));
        else if (sample.showName != sample.showNameProperty)
            nameProblems.append(QStringLiteral("%1 but _ShowName is %2 for the %3")
                                        .arg(quoted(sample.showName),
                                             quoted(sample.showNameProperty),
                                             sample.language));
    }

    const QString where = QStringLiteral("every instance and language (%1)").arg(listOf(languages));
    // Problems come before the canCreate case, so an empty type on the root fails even when no
    // other block could be made.
    if (!typeProblems.isEmpty())
        findings->fail(QStringLiteral("blockType"),
                       QStringLiteral("%1 for the root instance, but %2")
                               .arg(quoted(samples.first().type), listOf(typeProblems)));
    else if (!canCreate)
        findings->warn(QStringLiteral("blockType"),
                       QStringLiteral("%1, but only the root instance could be checked")
                               .arg(quoted(samples.first().type)));
    else
        findings->ok(QStringLiteral("blockType"),
                     QStringLiteral("%1 for %2").arg(quoted(samples.first().type), where));

    if (!nameProblems.isEmpty())
        findings->fail(QStringLiteral("blockShowName"), listOf(nameProblems));
    else
        findings->ok(QStringLiteral("blockShowName"),
                     QStringLiteral("equals _ShowName for %1")
                             .arg(canCreate ? where : QStringLiteral("the root instance")));
}

// Checks the inputs and then the outputs against one table of names, so an output named like an
// input is reported at the output. A port can add several problems, such as a wrong owner and a
// missing display name.
void checkPorts(CBlock *block, Findings *findings)
{
    QStringList problems;
    QStringList found;
    // A host wires a diagram by port name, so a name is one port's among all of a block.
    QHash<QString, QString> seen;
    // The direction is a word in the messages and also selects In or Out in the setter's name, so
    // it must be exactly "input" or "output".
    auto check = [&](const QVector<CPort> &ports, const QString &direction) {
        QStringList names;
        for (const CPort &port : ports) {
            // The host gives data types their meanings: reported, not judged.
            names.append(
                    QStringLiteral("%1 (data type %2)").arg(port.name()).arg(int(port.dataType())));
            const QString described = QStringLiteral("%1 %2").arg(direction, quoted(port.name()));
            if (port.block() != block)
                problems.append(QStringLiteral("the %1 belongs to %2")
                                        .arg(described,
                                             port.block() ? QStringLiteral("another block")
                                                          : QStringLiteral("no block")));
            // A nameless port is not entered in seen; two of them give two missing names and not a
            // duplicate.
            if (port.name().isEmpty())
                problems.append(QStringLiteral("an %1 has no name").arg(direction));
            else if (seen.contains(port.name()))
                problems.append(QStringLiteral("the %1 has the name of the %2; give each port a "
                                               "name of its own")
                                        .arg(described, seen.value(port.name())));
            else
                seen.insert(port.name(), described);
            if (port.showName().isEmpty())
                problems.append(QStringLiteral("the %1 has no display name; call "
                                               "set%2PortShowName(index, tr(...)) after adding it")
                                        .arg(described,
                                             direction == QLatin1String("input")
                                                     ? QStringLiteral("In")
                                                     : QStringLiteral("Out")));
        }
        if (!names.isEmpty())
            found.append(QStringLiteral("%1s %2").arg(direction, listOf(names)));
    };
    check(block->inPorts(), QStringLiteral("input"));
    check(block->outPorts(), QStringLiteral("output"));
    // A block without any ports passes and is reported as "none".
    if (problems.isEmpty())
        findings->ok(QStringLiteral("ports"),
                     found.isEmpty() ? QStringLiteral("none")
                                     : found.join(QStringLiteral("; "))
                                               + QStringLiteral("; each of the block itself, with "
                                                                "a name of its own and a display "
                                                                "name"));
    else
        findings->fail(QStringLiteral("ports"), listOf(problems));
}

// Fails on what iconProblem() finds, and only warns about a shape that is not square, such as
// 64x48.
void checkIcon(CBlock *block, const QString &file, Findings *findings)
{
    const QIcon icon = [block] {
        const NamedCall call(QStringLiteral("blockIcon()"));
        return block->blockIcon();
    }();
    const QString problem = iconProblem(icon, blockName(file));
    if (!problem.isEmpty()) {
        findings->fail(QStringLiteral("blockIcon"), problem);
        // The size is looked at only for an icon that has no problem.
        return;
    }
    const QSize size = naturalSize(icon);
    const QString text = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
    if (size.width() != size.height())
        findings->warn(QStringLiteral("blockIcon"),
                       text
                               + QStringLiteral(", not square: a host draws icons in square "
                                                "cells, so this one is squeezed or shrunk; "
                                                "give fbd_add_block a square picture"));
    else
        findings->ok(QStringLiteral("blockIcon"), text);
}

// Reports the answer without judging it: an empty text and a message both give ok.
void checkCheck(CBlock *block, Findings *findings)
{
    const QString check = [block] {
        const NamedCall call(QStringLiteral("checkParams()"));
        return block->checkParams();
    }();
    findings->ok(QStringLiteral("checkParams"),
                 check.isEmpty() ? QStringLiteral("returns the empty text on a new block")
                                 : QStringLiteral("returns %1 on a new block").arg(quoted(check)));
}
