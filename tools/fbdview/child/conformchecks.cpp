#include "conformchecks.h"

#include "blockdescription.h"
#include "blockloader.h"
#include "blockplugin.h"
#include "cataloguecheck.h"
#include "catalogues.h"
#include "childprocess.h"
#include "conformsteps.h"
#include "discovery.h"
#include "exitcode.h"
#include "finding.h"
#include "iconcheck.h"
#include "parameterwriter.h"
#include "quoting.h"
#include "refusalprobe.h"

#include <cblock.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QJsonObject>
#include <QPluginLoader>
#include <QPointer>

#include <functional>
#include <iterator>
#include <memory>

namespace {
// The findings of one file, sent to the parent as they are made, so that a crash later
// cannot take them along. Steps before the one a run resumes at are done again but not told.
class Findings
{
public:
    explicit Findings(ChildChannel *channel)
        : m_channel(channel)
    {}

    void ok(const QString &check, const QString &reason) { send("ok", check, reason); }
    void warn(const QString &check, const QString &reason) { send("warn", check, reason); }
    void fail(const QString &check, const QString &reason)
    {
        m_failed = true;
        send("FAIL", check, reason);
    }
    void add(const FindingList &list)
    {
        for (const Finding &finding : list) {
            if (finding.status == Finding::Fail)
                fail(finding.check, finding.reason);
            else if (finding.status == Finding::Warn)
                warn(finding.check, finding.reason);
            else
                ok(finding.check, finding.reason);
        }
    }
    bool failed() const { return m_failed; }
    void setQuiet(bool quiet) { m_quiet = quiet; }

private:
    void send(const char *status, const QString &check, const QString &reason)
    {
        if (!m_quiet)
            m_channel->send(status, check + QLatin1Char('\t') + reason);
    }

    ChildChannel *m_channel;
    bool m_failed = false;
    bool m_quiet = false;
};

// The block that a check works on: a new one when the class can make one, else the root.
class TestBlock
{
public:
    TestBlock(CBlock *root, bool canCreate)
    {
        if (canCreate)
            m_owned = newBlock(root);
        m_block = m_owned ? m_owned.get() : root;
    }
    CBlock *operator->() const { return m_block; }
    CBlock *get() const { return m_block; }

private:
    std::unique_ptr<CBlock> m_owned;
    CBlock *m_block;
};

struct Sample
{
    QString language;
    QString type;
    QString showName;
    QString showNameProperty;
};

QString listOf(const QStringList &items)
{
    return items.join(QStringLiteral(", "));
}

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
        hidden = true;
    }
    findings->fail(
            QStringLiteral("constructor"),
            hidden ? QStringLiteral("the invokable constructor %1() is not public").arg(className)
                   : QStringLiteral("%1 has no invokable constructor without arguments")
                             .arg(className));
    return false;
}

void checkNewInstance(CBlock *root, Findings *findings)
{
    const QString check = QStringLiteral("newInstance");
    QObject *first = root->metaObject()->newInstance();
    QObject *second = root->metaObject()->newInstance();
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

    QPointer<QObject> rootGuard(root);
    QPointer<QObject> secondGuard(second);
    if (first != root)
        delete first;
    if (problem.isEmpty() && (!rootGuard || !secondGuard))
        problem = QStringLiteral("deleting one block destroyed another");
    if (secondGuard && second != root && second != first)
        delete second;

    if (problem.isEmpty())
        findings->ok(check,
                     QStringLiteral("newInstance() gives independent blocks without a parent"));
    else
        findings->fail(check, problem);
}

// What the child was told of catalogues that brought Qt down in an earlier run.
struct DamagedCatalogues
{
    // Skipped wherever they would be loaded.
    QStringList paths;
    // The catalogues step goes on after this one, in the order findCatalogues() gives.
    QString after;
};

void checkNames(CBlock *root,
                const QString &file,
                bool canCreate,
                const DamagedCatalogues &damaged,
                const std::function<void(const QString &)> &begin,
                Findings *findings)
{
    QVector<Sample> samples{{QStringLiteral("root instance"),
                             root->blockType(),
                             root->blockShowName(),
                             root->property("_ShowName").toString()}};
    QStringList languages{QStringLiteral("source")};
    if (canCreate) {
        auto sample = [&](const QString &language) {
            TestBlock block(root, true);
            samples.append({language,
                            block->blockType(),
                            block->blockShowName(),
                            block->property("_ShowName").toString()});
        };
        sample(QStringLiteral("source language"));
        FindingList misnamed;
        const QVector<CatalogueFile> catalogueList = findCatalogues(file, &misnamed);
        for (const CatalogueFile &catalogue : catalogueList) {
            if (damaged.paths.contains(catalogue.path))
                continue;
            begin(catalogueStep(QStringLiteral("blockType"), catalogue.path));
            Catalogues catalogues;
            QString error;
            if (catalogues.install(catalogue.language, {file}, &error)) {
                sample(QStringLiteral("language ") + catalogue.language);
                languages.append(catalogue.language);
            }
            begin(QStringLiteral("blockType"));
        }
    }

    QStringList typeProblems;
    QStringList nameProblems;
    for (const Sample &sample : samples) {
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

void checkParameters(CBlock *block, Findings *findings)
{
    const QMetaObject *metaObject = block->metaObject();
    const QVector<QMetaProperty> parameters = ParameterWriter::parameters(metaObject);
    if (parameters.isEmpty()) {
        // Hosts show only user properties as parameters.
        QStringList others;
        for (int i = CBlock::staticMetaObject.propertyCount(); i < metaObject->propertyCount(); ++i)
            others.append(QString::fromUtf8(metaObject->property(i).name()));
        if (others.isEmpty())
            findings->ok(QStringLiteral("parameters"),
                         QStringLiteral("the block has none (the class declares no properties)"));
        else
            findings->warn(QStringLiteral("parameters"),
                           QStringLiteral("%1 is declared without USER true, so no host shows "
                                          "it as a parameter; add USER true to its Q_PROPERTY")
                                   .arg(listOf(others)));
        return;
    }
    for (const QMetaProperty &property : parameters) {
        const QString name = QString::fromUtf8(property.name());
        const QString check = QStringLiteral("parameter ") + name;
        const QString editorName = QStringLiteral("_ValueEditType_") + name;
        const QVariant editor = block->property(editorName.toUtf8().constData());
        const QString label = block->paramShowName(name);

        QStringList problems;
        if (!property.isReadable())
            problems.append(QStringLiteral("not readable"));
        if (!property.isWritable())
            problems.append(QStringLiteral("not writable"));
        bool isNumber = false;
        editor.toInt(&isNumber);
        if (!editor.isValid())
            problems.append(QStringLiteral("no editor kind (%1 is not set)").arg(editorName));
        else if (!isNumber)
            problems.append(QStringLiteral("the editor kind %1 is %2, not a number")
                                    .arg(editorName, quoted(editor.toString())));
        if (label.isEmpty())
            problems.append(QStringLiteral("no display name (paramShowName is empty)"));

        const QString summary = QStringLiteral("%1, editor kind %2, display name %3")
                                        .arg(QString::fromUtf8(property.typeName()),
                                             editor.toString(),
                                             quoted(label));
        if (!problems.isEmpty())
            findings->fail(check, listOf(problems));
        else if (label == name)
            findings->warn(check, summary + QStringLiteral(", which is the property name itself"));
        else
            findings->ok(check, summary);
    }
}

void checkEditorKinds(CBlock *block, Findings *findings)
{
    QStringList parameterNames;
    const QVector<QMetaProperty> parameters = ParameterWriter::parameters(block->metaObject());
    for (const QMetaProperty &property : parameters)
        parameterNames.append(QString::fromUtf8(property.name()));
    const QString prefix = QStringLiteral("_ValueEditType_");
    QStringList strays;
    QStringList kinds;
    const QList<QByteArray> dynamicNames = block->dynamicPropertyNames();
    for (const QByteArray &property : dynamicNames) {
        const QString name = QString::fromUtf8(property);
        if (!name.startsWith(prefix))
            continue;
        if (parameterNames.contains(name.mid(prefix.size())))
            kinds.append(QStringLiteral("%1 for %2")
                                 .arg(block->property(property.constData()).toString(),
                                      name.mid(prefix.size())));
        else
            strays.append(name);
    }
    // The host defines what each code means; the values are told as they are.
    if (strays.isEmpty())
        findings->ok(QStringLiteral("editor kinds"),
                     QStringLiteral("%1; each %2 names a parameter")
                             .arg(kinds.isEmpty() ? QStringLiteral("none") : listOf(kinds),
                                  prefix + QStringLiteral("*")));
    else
        findings->warn(QStringLiteral("editor kinds"),
                       QStringLiteral("%1 names no user property, so no host shows that editor")
                               .arg(listOf(strays)));
}

void checkPorts(CBlock *block, Findings *findings)
{
    QStringList problems;
    QStringList found;
    auto check = [&](const QVector<CPort> &ports, const QString &direction) {
        QStringList names;
        for (const CPort &port : ports) {
            names.append(
                    QStringLiteral("%1 (data type %2)").arg(port.name()).arg(int(port.dataType())));
            if (port.block() != block)
                problems.append(QStringLiteral("the %1 %2 belongs to %3")
                                        .arg(direction,
                                             quoted(port.name()),
                                             port.block() ? QStringLiteral("another block")
                                                          : QStringLiteral("no block")));
        }
        if (!names.isEmpty())
            found.append(QStringLiteral("%1s %2").arg(direction, listOf(names)));
    };
    check(block->inPorts(), QStringLiteral("input"));
    check(block->outPorts(), QStringLiteral("output"));
    if (problems.isEmpty())
        findings->ok(QStringLiteral("ports"),
                     found.isEmpty() ? QStringLiteral("none")
                                     : found.join(QStringLiteral("; "))
                                               + QStringLiteral("; each of the block itself"));
    else
        findings->fail(QStringLiteral("ports"), listOf(problems));
}

// Another value of the parameter's type, for seeing whether a write reaches other blocks.
QVariantList otherValues(const QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::Int:
        return {value.toInt() + 1, value.toInt() - 1, 1, 0};
    case QMetaType::UInt:
        return {value.toUInt() + 1, value.toUInt() - 1, 1u, 0u};
    case QMetaType::LongLong:
        return {value.toLongLong() + 1, value.toLongLong() - 1};
    case QMetaType::Double:
        return {value.toDouble() + 1, value.toDouble() - 1};
    case QMetaType::Bool:
        return {!value.toBool()};
    case QMetaType::QString:
        return {QString(value.toString() + QLatin1Char('x')), QString()};
    default:
        return {};
    }
}

void checkIndependence(CBlock *root, Findings *findings)
{
    TestBlock first(root, true);
    TestBlock second(root, true);
    if (first.get() == root || second.get() == root)
        return;
    QStringList shared;
    QStringList tried;
    const auto propertyList = ParameterWriter::parameters(first->metaObject());
    for (const QMetaProperty &property : propertyList) {
        if (!property.isReadable() || !property.isWritable())
            continue;
        const QString name = QString::fromUtf8(property.name());
        const QVariant before = property.read(first.get());
        const QVariant untouched = property.read(second.get());
        const auto valueList = otherValues(before);
        for (const QVariant &value : valueList) {
            property.write(first.get(), value);
            if (property.read(first.get()) == before)
                continue;
            tried.append(name);
            if (property.read(second.get()) != untouched)
                shared.append(name);
            break;
        }
    }
    if (!shared.isEmpty())
        findings->fail(QStringLiteral("instances"),
                       QStringLiteral("writing %1 of one block changed another block's value: the "
                                      "blocks share state")
                               .arg(listOf(shared)));
    else if (tried.isEmpty())
        findings->warn(QStringLiteral("instances"),
                       QStringLiteral("no parameter took another value, so shared state could "
                                      "not be looked for"));
    else
        findings->ok(QStringLiteral("instances"),
                     QStringLiteral("writing %1 of one block leaves another unchanged")
                             .arg(listOf(tried)));
}

void checkRewrite(CBlock *block, Findings *findings)
{
    // Disconnected below, before the list goes.
    QStringList messages;
    const QMetaObject::Connection connection = QObject::connect(
            block, &CBlock::signalErrorDisplay, block, [list = &messages](const QString &message) {
                list->append(message);
            });

    const QVector<QMetaProperty> parameters = ParameterWriter::parameters(block->metaObject());
    auto values = [&] {
        QVariantList result;
        for (const QMetaProperty &property : parameters)
            result.append(property.read(block));
        return result;
    };

    QStringList problems;
    for (const QMetaProperty &property : parameters) {
        if (!property.isReadable() || !property.isWritable())
            continue;
        const QString name = QString::fromUtf8(property.name());
        const QVariantList before = values();
        messages.clear();
        const bool written = property.write(block, property.read(block));
        if (!written)
            problems.append(QStringLiteral("%1 did not take its own value").arg(name));
        if (values() != before)
            problems.append(
                    QStringLiteral("writing %1 its value changed the parameters").arg(name));
        if (!messages.isEmpty())
            problems.append(QStringLiteral("writing %1 its value sent %2")
                                    .arg(name, quoted(messages.first())));
    }
    QObject::disconnect(connection);

    if (problems.isEmpty())
        findings->ok(QStringLiteral("rewrite"),
                     QStringLiteral("writing each parameter its current value changes nothing and "
                                    "sends no message"));
    else
        findings->fail(QStringLiteral("rewrite"), listOf(problems));
}

void checkIcon(CBlock *block, const QString &file, Findings *findings)
{
    const QIcon icon = block->blockIcon();
    const QString problem = iconProblem(icon, blockName(file));
    if (!problem.isEmpty()) {
        findings->fail(QStringLiteral("blockIcon"), problem);
        return;
    }
    const QSize size = naturalSize(icon);
    findings->ok(QStringLiteral("blockIcon"),
                 QStringLiteral("%1x%2").arg(size.width()).arg(size.height()));
}

void checkCheck(CBlock *block, Findings *findings)
{
    const QString check = block->checkParams();
    findings->ok(QStringLiteral("checkParams"),
                 check.isEmpty() ? QStringLiteral("returns the empty text on a new block")
                                 : QStringLiteral("returns %1 on a new block").arg(quoted(check)));
}

// Looks the block's texts up in each of its catalogues. A run that resumes after a
// catalogue that brought Qt down goes on with the next one.
void checkCatalogues(const QString &file,
                     const QVector<BlockText> &texts,
                     const DamagedCatalogues &damaged,
                     const std::function<void(const QString &)> &begin,
                     Findings *findings)
{
    FindingList misnamed;
    const QVector<CatalogueFile> catalogueList = findCatalogues(file, &misnamed);
    bool skipping = !damaged.after.isEmpty();
    if (!skipping)
        findings->add(misnamed);
    const QString name = blockName(file);
    for (const CatalogueFile &catalogue : catalogueList) {
        if (skipping) {
            skipping = catalogue.path != damaged.after;
            continue;
        }
        if (damaged.paths.contains(catalogue.path))
            continue;
        begin(catalogueStep(QStringLiteral("catalogues"), catalogue.path));
        findings->add({checkCatalogue(catalogue, texts, name)});
    }
    begin(QStringLiteral("catalogues"));
    if (catalogueList.isEmpty() && misnamed.isEmpty())
        findings->ok(QStringLiteral("catalogues"),
                     QStringLiteral("none beside the plug-in, so the block shows its source "
                                    "texts in every language"));
}

// What the checks of one run share.
struct CheckContext
{
    CBlock *root;
    QString file;
    // Whether the class makes new blocks; learnt by the constructor check.
    bool canCreate;
    Findings *findings;
    const DamagedCatalogues &damaged;
    // Names the step that runs from now on.
    std::function<void(const QString &)> begin;
    // Has seen each text the block asked to translate in this run.
    const TextRecorder &texts;
};

struct ConformCheck
{
    const char *step;
    // Runs again, without telling, when a run resumes past it: later checks need what it learns.
    bool always;
    void (*run)(CheckContext &context);
};

// The checks on a loaded root instance, in order. Each is a step of its own: a fault in it
// is a FAIL of that step alone, and a new child resumes at the next. A new check is a
// function that reports to context.findings, one row here, and its name in conformsteps.h.
constexpr ConformCheck kChecks[] = {
        {"constructor",
         true,
         [](CheckContext &c) { c.canCreate = checkConstructor(c.root->metaObject(), c.findings); }},
        {"newInstance",
         false,
         [](CheckContext &c) {
             if (c.canCreate)
                 checkNewInstance(c.root, c.findings);
         }},
        {"blockType",
         false,
         [](CheckContext &c) {
             checkNames(c.root, c.file, c.canCreate, c.damaged, c.begin, c.findings);
         }},
        {"parameters",
         false,
         [](CheckContext &c) {
             checkParameters(TestBlock(c.root, c.canCreate).get(), c.findings);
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
         }},
        {"rewrite",
         false,
         [](CheckContext &c) { checkRewrite(TestBlock(c.root, c.canCreate).get(), c.findings); }},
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
         [](CheckContext &c) { checkCheck(TestBlock(c.root, c.canCreate).get(), c.findings); }},
        // The texts of the steps before, in this run, and of the block's editors.
        {"catalogues",
         false,
         [](CheckContext &c) {
             showTexts(c.root, c.canCreate);
             checkCatalogues(c.file, c.texts.texts(), c.damaged, c.begin, c.findings);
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

// One run of the checks in the child, telling from the step at index from on.
void runChecks(const QString &file,
               int from,
               const DamagedCatalogues &damaged,
               ChildChannel *channel)
{
    // Before any catalogue, so that it sees every text in the block's source language.
    TextRecorder recorder;
    QCoreApplication::installTranslator(&recorder);
    Findings findings(channel);
    // Begins the next step; false when it is one that only runs for what follows.
    auto step = [&](const QString &name) {
        const int index = conformStepIndex(name);
        findings.setQuiet(index < from);
        channel->begin(name);
        return index >= from;
    };

    // Unloading for real runs the plug-in's destructors, which a host meets too.
    QPluginLoader loader(file);
    loader.setLoadHints({});
    step(QStringLiteral("loads"));
    if (!loader.load()) {
        const QString otherQt = Discovery::otherQt(file);
        findings.fail(QStringLiteral("loads"), otherQt.isEmpty() ? loader.errorString() : otherQt);
        return;
    }
    findings.ok(QStringLiteral("loads"), QStringLiteral("the loader accepts the file"));
    const QString identifier = loader.metaData().value(QLatin1String("IID")).toString();
    if (identifier == QLatin1String(CBlock_iid))
        findings.ok(QStringLiteral("identifier"), quoted(identifier));
    else
        findings.fail(QStringLiteral("identifier"),
                      QStringLiteral("the metadata has %1, not %2")
                              .arg(quoted(identifier), quoted(QStringLiteral(CBlock_iid))));

    step(QStringLiteral("interface"));
    QObject *instance = loader.instance();
    auto *root = qobject_cast<CBlock *>(instance);
    if (!root) {
        findings.fail(
                QStringLiteral("interface"),
                instance ? QStringLiteral(
                                   "the root instance of class %1 does not cast to CBlock by %2")
                                   .arg(QString::fromUtf8(instance->metaObject()->className()),
                                        quoted(QStringLiteral(CBlock_iid)))
                         : QStringLiteral("no root instance: %1").arg(loader.errorString()));
        return;
    }
    findings.ok(QStringLiteral("interface"),
                QStringLiteral("the root instance of class %1 casts to CBlock")
                        .arg(QString::fromUtf8(root->metaObject()->className())));

    CheckContext context{root,
                         QFileInfo(file).absoluteFilePath(),
                         false,
                         &findings,
                         damaged,
                         [channel](const QString &name) { channel->begin(name); },
                         recorder};
    for (const ConformCheck &check : kChecks) {
        if (step(QLatin1String(check.step)) || check.always)
            check.run(context);
    }

    QCoreApplication::removeTranslator(&recorder);

    step(QStringLiteral("unload"));
    if (!loader.unload() && loader.isLoaded())
        findings.warn(QStringLiteral("unload"), loader.errorString());
    else
        findings.ok(QStringLiteral("unload"),
                    QStringLiteral("the root instance and the library go without a fault"));
}
} // namespace

int conformChild(const QString &file, int from, const QStringList &damaged, const QString &after)
{
    ChildChannel channel;
    runChecks(file, from, {damaged, after}, &channel);
    // What the process does as it ends is the last step; the parent watches it too.
    channel.finish();
    return ExitOk;
}

bool parseConformChild(const QStringList &arguments,
                       int *from,
                       QStringList *damaged,
                       QString *after)
{
    if (arguments.size() % 2 != 0 || arguments.value(0) != QLatin1String("--from"))
        return false;
    bool isNumber = false;
    *from = arguments.at(1).toInt(&isNumber);
    if (!isNumber)
        return false;
    for (int i = 2; i < arguments.size(); i += 2) {
        if (arguments.at(i) == QLatin1String("--damaged"))
            damaged->append(arguments.at(i + 1));
        else if (arguments.at(i) == QLatin1String("--after"))
            *after = arguments.at(i + 1);
        else
            return false;
    }
    return true;
}
