#pragma once

// What the groups of conform's checks share, and the checks themselves; the table in
// conformchecks.cpp runs them in order.

#include "blockloader.h"
#include "cataloguecheck.h"
#include "childchannel.h"
#include "finding.h"

#include <cblock.h>

#include <QMetaObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>

// The findings of one file, sent to the parent as they are made, so that a later crash
// cannot lose them. Steps before the one a run resumes at run again but report nothing.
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
    // A fact for the parent to compare with what it found elsewhere; sent in every run.
    void tell(const char *kind, const QString &text) { m_channel->send(kind, text); }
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
        if (canCreate) {
            const NamedCall call(QStringLiteral("%1()").arg(className(root)));
            m_owned = newBlock(root);
        }
        m_block = m_owned ? m_owned.get() : root;
        if (m_owned)
            typeKeys().append(m_owned->blockType());
    }
    // The type keys of the new blocks since last cleared, as each said when it was made: a
    // host keeps a block by its type key, however many blocks exist. The texts may be the
    // plug-in's own, so they are cleared before it unloads.
    static QStringList &typeKeys()
    {
        static QStringList keys;
        return keys;
    }
    ~TestBlock()
    {
        if (!m_owned)
            return;
        // Asked again once the check wrote its parameters: the key must not follow them.
        typeKeys().append(m_owned->blockType());
        const NamedCall call(QStringLiteral("~%1()").arg(className(m_owned.get())));
        m_owned.reset();
    }
    TestBlock(const TestBlock &) = delete;
    TestBlock &operator=(const TestBlock &) = delete;
    CBlock *operator->() const { return m_block; }
    CBlock *get() const { return m_block; }

private:
    static QString className(const CBlock *block)
    {
        return QString::fromUtf8(block->metaObject()->className());
    }

    std::unique_ptr<CBlock> m_owned;
    CBlock *m_block;
};

// The catalogues that crashed Qt in an earlier run, as the parent passed them on.
struct DamagedCatalogues
{
    // Skipped wherever they would be loaded.
    QStringList paths;
    // The catalogues step continues after this one, in the order findCatalogues() gives.
    QString after;
};

// What the checks of one run share.
struct CheckContext
{
    CBlock *root;
    QString file;
    // Whether the class makes new blocks, as the constructor check found.
    bool canCreate;
    Findings *findings;
    const DamagedCatalogues &damaged;
    // Names the step that runs from now on.
    std::function<void(const QString &)> begin;
    // Has seen each text the block asked to translate in this run.
    const TextRecorder &texts;
};

// A parameter's value as a check reports it: a text quoted.
QString shownValue(const QVariant &value);
// For each parameter of ParameterWriter::parameters(), the values other than a new block's
// that it stores as written, found by the refusal probe on a block of its own.
QVector<QVariantList> storedValues(CBlock *root, bool canCreate);
// Writes into block the round-th of the stored values of each parameter (its last, for one
// that has fewer), by name, as a host that loads a diagram does.
void loadStored(CBlock *block, const QVector<QVariantList> &stored, int round);
// How many rounds of stored values there are: the most that one parameter has.
int roundsOfStored(const QVector<QVariantList> &stored);

// Sees translators installed while no TranslatorWatch::Ours lives: a block that installs its
// own. Installing one sends the application a LanguageChange event.
class TranslatorWatch : public QObject
{
public:
    TranslatorWatch();
    ~TranslatorWatch() override;

    // How many were installed or removed since last taken.
    int take();

    // Marks the translators that conform itself installs and removes, for as long as it lives.
    class Ours
    {
    public:
        Ours() { ++s_ours; }
        ~Ours() { --s_ours; }
        Ours(const Ours &) = delete;
        Ours &operator=(const Ours &) = delete;
    };

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static int s_ours;
    int m_seen = 0;
};

// The block: how it is made, what it is called, its ports, its icon and its check
// (conformchecksblock.cpp).
bool checkConstructor(const QMetaObject *metaObject, Findings *findings);
void checkNewInstance(CBlock *root, Findings *findings);
// The median time to make one block; a warn when a host would freeze opening a diagram.
void checkMakeTime(CBlock *root, Findings *findings);
void checkNames(CBlock *root,
                const QString &file,
                bool canCreate,
                const DamagedCatalogues &damaged,
                const std::function<void(const QString &)> &begin,
                Findings *findings);
void checkPorts(CBlock *block, Findings *findings);
void checkIcon(CBlock *block, const QString &file, Findings *findings);
void checkCheck(CBlock *block, Findings *findings);
// checkParams on blocks holding values they store: the same values give the same answer,
// asked twice and on two blocks, and no block answers with another's.
void checkCheckValues(CBlock *root, Findings *findings);

// The parameters: what each declares, and how writes behave (conformchecksparameters.cpp).
// A display name that is the property's own name is a warn, unless the block's texts are
// written in English.
void checkParameters(CBlock *block, const QString &sourceLanguage, Findings *findings);
void checkEditorKinds(CBlock *block, Findings *findings);
void checkIndependence(CBlock *root, Findings *findings);
void checkRewrite(CBlock *block, Findings *findings);
// Writes pairs of parameters in both orders on new blocks; a warn when a set that one order
// takes gives another result in the other.
void checkOrder(CBlock *root, Findings *findings);

// The editors, on new blocks (conformchecksediting.cpp).
// Opens the block's editor and each parameter's as a user who presses OK without a change
// and one who cancels: each shows a modal dialog during the call, leaves none open, and
// changes no parameter but a text into its normal form.
void checkEditing(CBlock *root, Findings *findings);
// Changes every widget of each editor, then closes it by its Cancel button, Escape and
// reject(): the block stays as it was, and the dialog ends as rejected.
void checkCancel(CBlock *root, Findings *findings);
// Loads blocks with values they store, the bounds of their ranges first, and presses OK
// without a change: every number stays exactly, a text at most takes its normal form.
void checkLoaded(CBlock *root, Findings *findings);
// Deletes the block, and then the dialog, from inside the dialog's event loop, as a host
// that closes a diagram may: no crash, and no write to the freed block.
void checkDeletion(CBlock *root, Findings *findings);
// How much the heap grows for each block made and deleted, and each editor cancelled; a
// warn past the bounds.
void checkMemory(CBlock *root, Findings *findings);

// A FAIL "translators" when the plug-in's dynamic symbols import installTranslator or
// QTranslator::load, read from the file without loading it; true when it failed so.
bool checkTranslatorImports(const QString &file, Findings *findings);

// The texts, in the block's catalogues, and what the block shows with each installed
// (conformcheckstexts.cpp).
void checkCatalogues(CBlock *root,
                     bool canCreate,
                     const QString &file,
                     const QVector<BlockText> &texts,
                     const DamagedCatalogues &damaged,
                     const std::function<void(const QString &)> &begin,
                     Findings *findings);
