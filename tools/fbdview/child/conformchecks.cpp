#include "conformchecks.h"

#include "cataloguecheck.h"
#include "catalogues.h"
#include "childchannel.h"
#include "conformchecksgroups.h"
#include "conformsteps.h"
#include "discovery.h"
#include "exitcode.h"
#include "output.h"
#include "quoting.h"
#include "refusalprobe.h"

#include <cblock.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonObject>
#include <QPluginLoader>

#include <iterator>

namespace {
const QLatin1String kNoNewBlocks("not checked: the class makes no new blocks");
constexpr int kSlowLoadMs = 100;

struct ConformCheck
{
    const char *step;
    // Runs again, without reporting, when a run resumes past it: later checks need what it
    // finds out.
    bool always;
    void (*run)(CheckContext &context);
    // A check on new blocks instead, run only when the class makes them.
    void (*onNewBlocks)(CBlock *root, Findings *findings) = nullptr;
};

// The checks on a loaded root instance, in order. Each is a step of its own: a fault in it
// fails only that step, and a new child resumes at the next. A new check is a
// function that reports to context.findings, one row here, and its name in conformsteps.h.
constexpr ConformCheck kChecks[] = {
        {"constructor",
         true,
         [](CheckContext &c) { c.canCreate = checkConstructor(c.root->metaObject(), c.findings); }},
        {"newInstance",
         false,
         [](CheckContext &c) {
             if (c.canCreate) {
                 checkNewInstance(c.root, c.findings);
                 checkMakeTime(c.root, c.findings);
             } else
                 c.findings->warn(QStringLiteral("newInstance"), kNoNewBlocks);
         }},
        {"blockType",
         false,
         [](CheckContext &c) {
             checkNames(c.root, c.file, c.canCreate, c.damaged, c.begin, c.findings);
         }},
        {"parameters",
         false,
         [](CheckContext &c) {
             checkParameters(TestBlock(c.root, c.canCreate).get(),
                             Catalogues::sourceLanguage(c.file),
                             c.findings);
         }},
        {"editor kinds",
         false,
         [](CheckContext &c) {
             checkEditorKinds(TestBlock(c.root, c.canCreate).get(), c.findings);
         }},
        {"ports",
         false,
         [](CheckContext &c) { checkPorts(TestBlock(c.root, c.canCreate).get(), c.findings); }},
        {"instances",
         false,
         [](CheckContext &c) {
             if (c.canCreate)
                 checkIndependence(c.root, c.findings);
             else
                 c.findings->warn(QStringLiteral("instances"), kNoNewBlocks);
         }},
        {"rewrite",
         false,
         [](CheckContext &c) { checkRewrite(TestBlock(c.root, c.canCreate).get(), c.findings); }},
        {"order",
         false,
         [](CheckContext &c) {
             if (c.canCreate)
                 checkOrder(c.root, c.findings);
             else
                 c.findings->warn(QStringLiteral("order"), kNoNewBlocks);
         }},
        {"refusals",
         false,
         [](CheckContext &c) {
             c.findings->add(probeRefusals(TestBlock(c.root, c.canCreate).get()));
         }},
        {"blockIcon",
         false,
         [](CheckContext &c) {
             checkIcon(TestBlock(c.root, c.canCreate).get(), c.file, c.findings);
         }},
        {"checkParams",
         false,
         [](CheckContext &c) {
             checkCheck(TestBlock(c.root, c.canCreate).get(), c.findings);
             if (c.canCreate)
                 checkCheckValues(c.root, c.findings);
         }},
        {"editing", false, nullptr, checkEditing},
        {"cancel", false, nullptr, checkCancel},
        {"loaded block", false, nullptr, checkLoaded},
        {"deletion", false, nullptr, checkDeletion},
        {"memory", false, nullptr, checkMemory},
        // The texts of the steps before, in this run, and of the block's editors.
        {"catalogues",
         false,
         [](CheckContext &c) {
             showTexts(c.root, c.canCreate);
             checkCatalogues(
                     c.root, c.canCreate, c.file, c.texts.texts(), c.damaged, c.begin, c.findings);
         }},
};
constexpr bool sameName(const char *a, const char *b)
{
    return *a == *b && (*a == '\0' || sameName(a + 1, b + 1));
}

// The parent resumes a child by the names of conformsteps.h: they are these, in this order.
constexpr bool namedAsTheSteps()
{
    if (std::size(kChecks) != std::size(kConformChecks))
        return false;
    for (size_t i = 0; i < std::size(kChecks); ++i) {
        if (!sameName(kChecks[i].step, kConformChecks[i]))
            return false;
    }
    return true;
}
static_assert(namedAsTheSteps(), "the checks are those of kConformChecks, in its order");

// The files that a block creates in its process's current folder, which is an empty one
// of the parent's: a host's current folder is the user's, where nothing may appear.
class FolderWatch
{
public:
    explicit FolderWatch(const QString &path)
        : m_path(path)
        , m_seen(entries())
    {}

    // A FAIL for what appeared since the last look; when names when it did.
    void check(const QString &when, Findings *findings)
    {
        if (m_path.isEmpty())
            return;
        QStringList added;
        const QStringList now = entries();
        for (const QString &name : now) {
            if (!m_seen.contains(name))
                added.append(quoted(name));
        }
        m_seen = now;
        if (added.isEmpty())
            return;
        findings->fail(QStringLiteral("current folder"),
                       QStringLiteral("the block created %1 in the current folder of its "
                                      "process %2; a host's current folder is the user's, so "
                                      "write files only where the user chose, or in a folder "
                                      "of QStandardPaths")
                               .arg(listOf(added), when));
    }

private:
    QStringList entries() const
    {
        if (m_path.isEmpty())
            return {};
        return QDir(m_path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden
                                      | QDir::System);
    }

    QString m_path;
    QStringList m_seen;
};

void checkLoadTime(qint64 nanoseconds, Findings *findings)
{
    const double ms = nanoseconds / 1e6;
    const QString text = QStringLiteral("loading the library took %1 ms").arg(ms, 0, 'f', 1);
    if (ms > kSlowLoadMs)
        findings->warn(QStringLiteral("load time"),
                       text
                               + QStringLiteral(", over %1 ms: a host loads every block plug-in "
                                                "as it starts; read files and build what the "
                                                "block needs when it is used, not at load")
                                         .arg(kSlowLoadMs));
    else
        findings->ok(QStringLiteral("load time"), text);
}

void runCheck(const ConformCheck &check, CheckContext &context)
{
    if (check.run)
        check.run(context);
    else if (context.canCreate)
        check.onNewBlocks(context.root, context.findings);
    else
        context.findings->warn(QLatin1String(check.step), kNoNewBlocks);
}

// Runs the checks of the table in order; step() says which ones report. A translator found
// in the plug-in's imports has been reported already (translatorTold).
void runTable(CheckContext &context,
              const std::function<bool(const QString &)> &step,
              FolderWatch &folder,
              bool translatorTold)
{
    TranslatorWatch translators;
    bool typeKeyTold = false;
    // Held only while the plug-in is loaded: the text may be its own. Asked for after the
    // first new block, in the step that made it.
    QString rootType;
    for (const ConformCheck &check : kChecks) {
        if (step(QLatin1String(check.step)) || check.always)
            runCheck(check, context);
        folder.check(QStringLiteral("in the step ") + QLatin1String(check.step), context.findings);
        // Once: a block that does it does it in every step.
        if (translators.take() > 0 && !translatorTold) {
            translatorTold = true;
            context.findings->fail(
                    QStringLiteral("translators"),
                    QStringLiteral("the block installed or removed a translator of its own in "
                                   "the step %1; a host installs the catalogues of its language "
                                   "for every block, so leave installTranslator to it and give "
                                   "fbd_add_block the .ts files")
                            .arg(QLatin1String(check.step)));
        }
        QStringList &keys = TestBlock::typeKeys();
        if (!keys.isEmpty() && rootType.isNull())
            rootType = context.root->blockType();
        for (const QString &key : qAsConst(keys)) {
            if (key == rootType || typeKeyTold)
                continue;
            typeKeyTold = true;
            context.findings->fail(
                    QStringLiteral("blockType"),
                    QStringLiteral("%1 for the root instance, but %2 for a block made in the "
                                   "step %3; return one type key from every block of the "
                                   "class, whatever its parameters and however many exist")
                            .arg(quoted(rootType), quoted(key), QLatin1String(check.step)));
            break;
        }
        keys.clear();
    }
}

// The steps loads, identifier and interface: the plug-in's root instance, or null when the
// checks cannot continue. translatorReported is set when the plug-in's imports showed that it
// installs a translator, which has been reported then.
template<typename Step>
CBlock *loadRoot(const QString &file,
                 QPluginLoader *loader,
                 FolderWatch *folder,
                 Findings *findings,
                 Step step,
                 bool *translatorReported)
{
    step(QStringLiteral("loads"));
    // Read before the load, which may fail or crash the child.
    *translatorReported = checkTranslatorImports(file, findings);
    QElapsedTimer loadClock;
    loadClock.start();
    if (!loader->load()) {
        const QString otherQt = Discovery::otherQt(file);
        findings->fail(QStringLiteral("loads"),
                       otherQt.isEmpty() ? loader->errorString() : otherQt);
        return nullptr;
    }
    findings->ok(QStringLiteral("loads"), QStringLiteral("the loader accepts the file"));
    const QString identifier = loader->metaData().value(QLatin1String("IID")).toString();
    if (identifier == QLatin1String(CBlock_iid))
        findings->ok(QStringLiteral("identifier"), quoted(identifier));
    else
        findings->fail(QStringLiteral("identifier"),
                       QStringLiteral("the metadata has %1, not %2")
                               .arg(quoted(identifier), quoted(QStringLiteral(CBlock_iid))));

    // Loading makes the root instance, a block, so the make time covers that part.
    checkLoadTime(loadClock.nsecsElapsed(), findings);
    step(QStringLiteral("interface"));
    QObject *instance = loader->instance();
    folder->check(QStringLiteral("at load"), findings);
    auto *root = qobject_cast<CBlock *>(instance);
    if (!root) {
        findings->fail(
                QStringLiteral("interface"),
                instance ? QStringLiteral(
                                   "the root instance of class %1 does not cast to CBlock by %2")
                                   .arg(QString::fromUtf8(instance->metaObject()->className()),
                                        quoted(QStringLiteral(CBlock_iid)))
                         : QStringLiteral("no root instance: %1").arg(loader->errorString()));
        return nullptr;
    }
    findings->ok(QStringLiteral("interface"),
                 QStringLiteral("the root instance of class %1 casts to CBlock")
                         .arg(QString::fromUtf8(root->metaObject()->className())));
    return root;
}

// One run of the checks in the child, reporting from the step at index from on.
void runChecks(const QString &file, const ConformChildArguments &arguments, ChildChannel *channel)
{
    const int from = arguments.from;
    const DamagedCatalogues damaged{arguments.damaged, arguments.after};
    FolderWatch folder(arguments.scratch);
    // Before any catalogue, so that it sees every text in the block's source language.
    TextRecorder recorder;
    QCoreApplication::installTranslator(&recorder);
    Findings findings(channel);
    // Begins the next step; false when it only runs for the steps that follow.
    auto step = [&](const QString &name) {
        const int index = conformStepIndex(name);
        findings.setQuiet(index < from);
        channel->begin(name);
        return index >= from;
    };

    // Unloading for real runs the plug-in's destructors, as a host's unloading does.
    QPluginLoader loader(file);
    loader.setLoadHints({});
    bool translatorTold = false;
    CBlock *root = loadRoot(file, &loader, &folder, &findings, step, &translatorTold);
    if (!root)
        return;

    CheckContext context{root,
                         QFileInfo(file).absoluteFilePath(),
                         false,
                         &findings,
                         damaged,
                         [channel](const QString &name) { channel->begin(name); },
                         recorder};
    runTable(context, step, folder, translatorTold);
    QCoreApplication::removeTranslator(&recorder);

    step(QStringLiteral("unload"));
    if (!loader.unload() && loader.isLoaded())
        findings.warn(QStringLiteral("unload"), loader.errorString());
    else
        findings.ok(QStringLiteral("unload"),
                    QStringLiteral("the root instance and the library go without a fault"));
}
} // namespace

int conformChild(const QString &file, const ConformChildArguments &arguments)
{
    ChildChannel channel;
    if (!arguments.scratch.isEmpty() && !QDir::setCurrent(arguments.scratch)) {
        printError(QStringLiteral("cannot enter %1").arg(arguments.scratch));
        return ExitUsage;
    }
    runChecks(file, arguments, &channel);
    // What the process does as it ends is the last step; the parent watches it too.
    channel.finish();
    return ExitOk;
}

bool parseConformChild(const QStringList &arguments, ConformChildArguments *parsed)
{
    if (arguments.size() % 2 != 0 || arguments.value(0) != QLatin1String("--from"))
        return false;
    bool isNumber = false;
    parsed->from = arguments.at(1).toInt(&isNumber);
    if (!isNumber)
        return false;
    for (int i = 2; i < arguments.size(); i += 2) {
        if (arguments.at(i) == QLatin1String("--damaged"))
            parsed->damaged.append(arguments.at(i + 1));
        else if (arguments.at(i) == QLatin1String("--after"))
            parsed->after = arguments.at(i + 1);
        else if (arguments.at(i) == QLatin1String("--scratch"))
            parsed->scratch = arguments.at(i + 1);
        else
            return false;
    }
    return true;
}
