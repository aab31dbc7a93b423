/*
 * Finds a block's translation catalogues and tests whether they cover the texts the block shows. A
 * TextRecorder installed as a translator collects each text while showTexts() drives the block
 * through its names and editors; checkCatalogue() then looks the collected texts up in one
 * catalogue file. The recorder must therefore be installed before showTexts() runs, and its texts
 * passed on afterwards. Separately, shownTexts() gathers the resulting strings themselves, and two
 * helpers tell whether a language or a text uses Chinese characters.
 */
#include "cataloguecheck.h"

#include "blockloader.h"
#include "blockplugin.h"
#include "catalogues.h"
#include "editorgrabber.h"
#include "parameterwriter.h"
#include "quoting.h"

#include <cblock.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>

#include <memory>

#include <dlfcn.h>
#include <execinfo.h>

namespace {
// The deepest stack askedByQt() looks at; a caller beyond it goes unseen, and the text then counts
// as the block's.
constexpr int kFrames = 32;
// Missing texts named in one finding; the rest are counted.
constexpr int kNamedTexts = 5;

QString qtPluginsFolder()
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    return QLibraryInfo::path(QLibraryInfo::PluginsPath);
#else
    return QLibraryInfo::location(QLibraryInfo::PluginsPath);
#endif
}

// The library or program file that holds the address. An empty result, when the loader knows none,
// matches none of the Qt tests below.
QString fileOf(void *address)
{
    Dl_info info;
    if (!dladdr(address, &info) || !info.dli_fname)
        return QString();
    return QString::fromLocal8Bit(info.dli_fname);
}

// For example, libQt5Core.so.5 passes and libQt5Widgets.so.5 does not, since the name must have
// "Core." with the dot.
bool isQtCore(const QString &file)
{
    const QString name = QFileInfo(file).fileName();
    return name.startsWith(QLatin1String("libQt")) && name.contains(QLatin1String("Core."));
}

bool isQt(const QString &file)
{
    // The added slash keeps a sibling folder whose name merely begins like the plug-ins folder
    // from matching.
    return QFileInfo(file).fileName().startsWith(QLatin1String("libQt"))
           || file.startsWith(qtPluginsFolder() + QLatin1Char('/'));
}

// Whether the code that asked for a translation is Qt's: the first caller below this
// program and QtCore's translation functions (QCoreApplication::translate, QMetaObject::tr)
// lies in a Qt library or plug-in. A block's tr() and the uic code of its forms are the
// block's own.
bool askedByQt()
{
    void *frames[kFrames];
    const int count = backtrace(frames, kFrames);
    // This function's own address stands for the program's file; it is looked up once, as it
    // cannot change while the process runs.
    static const QString program = fileOf(reinterpret_cast<void *>(&askedByQt));
    // Example of a walk: askedByQt() and TextRecorder::translate() lie in the program,
    // QCoreApplication::translate() in QtCore, and the next frame decides. If that is
    // libQt5Widgets the answer is true; if it is the block's library, false.
    int i = 0;
    // A sanitizer's backtrace() has frames of its own above this program's.
    while (i < count && fileOf(frames[i]) != program)
        ++i;
    // Program and QtCore frames are skipped in whatever order they come, so the walk stops at the
    // first frame that belongs to neither.
    while (i < count && (fileOf(frames[i]) == program || isQtCore(fileOf(frames[i]))))
        ++i;
    return i < count && isQt(fileOf(frames[i]));
}

bool isLanguage(const QString &name)
{
    // QLocale falls back to the C locale for a name it cannot interpret, so C serves as the sign
    // of an unknown language.
    return QLocale(name).language() != QLocale::C;
}

// Whether x in <name>_<x>.qm ends in _<language>, as the catalogue of a block whose name is
// longer than this one's does.
bool isLongerNames(const QString &x)
{
    // Each underscore is tried because block names and languages can both contain one. For a block
    // pid, the file pid_fast_zh_CN.qm gives x = fast_zh_CN; the first underscore leaves zh_CN, a
    // language, so the file is taken as that of a block pid_fast. With x = foo there is no
    // underscore, and the result is false.
    for (int i = x.indexOf(QLatin1Char('_')); i >= 0; i = x.indexOf(QLatin1Char('_'), i + 1)) {
        if (isLanguage(x.mid(i + 1)))
            return true;
    }
    return false;
}

QString textName(const BlockText &text)
{
    return QStringLiteral("%1 (context %2)")
            .arg(quoted(QString::fromUtf8(text.source)), QString::fromUtf8(text.context));
}
} // namespace

// The null string returned on each path tells Qt to go on to the next translator and at last to
// the source text, so recording does not alter what the block shows.
QString TextRecorder::translate(const char *context,
                                const char *sourceText,
                                const char *disambiguation,
                                int n) const
{
    // The stack walk stands last in the condition, so null and empty texts are dismissed without
    // its cost.
    if (!sourceText || !*sourceText || askedByQt())
        return QString();
    // The byte arrays copy the characters, so the record does not depend on the caller's pointers.
    // A null disambiguation stays null, which checkCatalogue() relies on when it asks again.
    BlockText text{context, sourceText, disambiguation, n};
    // The count n is not compared: a text asked for with n = 1 and later n = 5 is kept once, with
    // n = 1.
    for (const BlockText &known : qAsConst(m_texts)) {
        if (known.context == text.context && known.source == text.source
            && known.disambiguation == text.disambiguation)
            return QString();
    }
    m_texts.append(text);
    return QString();
}

void showTexts(CBlock *root, bool canCreate)
{
    // Without canCreate this gives null, and the root itself is asked for its names below.
    auto newOne = [&] { return canCreate ? newBlock(root) : std::unique_ptr<CBlock>(); };
    std::unique_ptr<CBlock> block = newOne();
    CBlock *named = block ? block.get() : root;
    // The results of this call and of paramShowName() are dropped; the calls matter because they
    // make the block ask for its translations.
    named->blockShowName();
    // The list starts with one empty name, so an editor is also opened without naming a parameter.
    QStringList editors{QString()};
    const QVector<QMetaProperty> parameters = ParameterWriter::parameters(named->metaObject());
    for (const QMetaProperty &property : parameters) {
        const QString name = QString::fromUtf8(property.name());
        named->paramShowName(name);
        editors.append(name);
    }
    // Editors need widgets; a block opens none elsewhere.
    if (!block || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    EditorGrabber grabber;
    for (const QString &parameter : qAsConst(editors)) {
        // This destroys the block that named points to, so named must not be used from here on;
        // the editor names were collected beforehand for that reason. A fresh block for each
        // editor keeps one editor's effects out of the next.
        block = newOne();
        if (block)
            grabber.grab(block.get(), parameter);
    }
}

// Follows the same path as showTexts(), but keeps the strings returned, each with a label of where
// it was seen. Empty strings and repeated ones are kept too.
QVector<ShownText> shownTexts(CBlock *root, bool canCreate)
{
    auto newOne = [&] { return canCreate ? newBlock(root) : std::unique_ptr<CBlock>(); };
    std::unique_ptr<CBlock> block = newOne();
    CBlock *shown = block ? block.get() : root;
    QVector<ShownText> texts{{QStringLiteral("blockShowName()"), shown->blockShowName()},
                             {QStringLiteral("_ShowName"), shown->property("_ShowName").toString()},
                             {QStringLiteral("checkParams()"), shown->checkParams()}};
    // The label combines direction and port name, so an input and an output of the same name
    // remain distinguishable.
    const auto ports = [&](const QVector<CPort> &list, const QString &direction) {
        for (const CPort &port : list)
            texts.append(
                    {QStringLiteral("the %1 %2").arg(direction, port.name()), port.showName()});
    };
    ports(shown->inPorts(), QStringLiteral("input"));
    ports(shown->outPorts(), QStringLiteral("output"));
    QStringList editors{QString()};
    const QVector<QMetaProperty> parameters = ParameterWriter::parameters(shown->metaObject());
    for (const QMetaProperty &property : parameters) {
        const QString name = QString::fromUtf8(property.name());
        texts.append({QStringLiteral("paramShowName(%1)").arg(quoted(name)),
                      shown->paramShowName(name)});
        editors.append(name);
    }
    // Without a new block or a widget application no editor can be opened, and the names, ports
    // and check gathered so far are the whole result.
    if (!block || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return texts;
    EditorGrabber grabber;
    for (const QString &parameter : qAsConst(editors)) {
        // As in showTexts(), the assignment destroys the block behind shown, which must not be
        // used after this.
        block = newOne();
        if (!block)
            continue;
        grabber.grab(block.get(), parameter);
        // Read right after its grab, and before the next one, so that the texts are paired with
        // the right parameter.
        const QStringList editorTexts = grabber.lastRun().texts;
        for (const QString &text : editorTexts)
            texts.append(
                    {QStringLiteral("the editor of editParam(%1)").arg(quoted(parameter)), text});
    }
    return texts;
}

bool writtenWithChineseCharacters(const QString &language)
{
    // The script is asked for rather than the language because QLocale fills it in when the name
    // leaves it out: zh gives simplified Han, zh_TW traditional Han, ja Japanese.
    switch (QLocale(language).script()) {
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

bool hasChineseCharacters(const QString &text)
{
    // UTF-32 joins surrogate pairs, without which a character such as U+20000 would appear as two
    // halves and miss the last range. Kana and Hangul lie outside the ranges, so a text written
    // only in them gives false, even though its language passes writtenWithChineseCharacters().
    const auto codePoints = text.toUcs4();
    for (const uint c : codePoints) {
        // The unified ideographs, their extensions and the compatibility ideographs.
        if ((c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF)
            || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x3134F))
            return true;
    }
    return false;
}

QVector<CatalogueFile> findCatalogues(const QString &pluginFile, FindingList *misnamed)
{
    const QString name = blockName(pluginFile);
    const QString prefix = name + QLatin1Char('_');
    QVector<CatalogueFile> result;
    QStringList languages;
    const QStringList folders = Catalogues::folders(pluginFile);
    for (const QString &folder : folders) {
        const QDir dir(folder);
        const QStringList files
                = dir.entryList({prefix + QStringLiteral("*.qm")}, QDir::Files, QDir::Name);
        for (const QString &file : files) {
            // For the block pid, pid_zh_CN.qm loses the prefix pid_ and then the three characters
            // of .qm, which leaves zh_CN.
            const QString language = file.mid(prefix.size()).chopped(3);
            if (isLanguage(language)) {
                // The order of the folders decides: a later file for the same language is passed
                // over silently. Languages are compared as spelled, so zh and zh_CN are two
                // entries.
                if (!languages.contains(language)) {
                    languages.append(language);
                    result.append({dir.filePath(file), language});
                }
            } else if (!isLongerNames(language)) {
                // A file that seems to belong to a block with a longer name is skipped without a
                // finding, since it is no mistake of this block.
                misnamed->append(
                        {Finding::Fail,
                         QStringLiteral("catalogue ") + file,
                         QStringLiteral("%1 is named for %2, which is no language Qt knows "
                                        "(QLocale gives C), so no host ever loads it; name it "
                                        "%3_<language>.qm with an ISO 639 code, such as %3_zh.qm "
                                        "or %3_zh_CN.qm for Chinese, %3_en.qm for English")
                                 .arg(QDir::toNativeSeparators(dir.filePath(file)),
                                      quoted(language),
                                      name)});
            }
        }
    }
    return result;
}

Finding
checkCatalogue(const CatalogueFile &catalogue, const QVector<BlockText> &texts, const QString &name)
{
    const QString check = QStringLiteral("catalogue ") + QFileInfo(catalogue.path).fileName();
    // The translator is only asked directly and not installed, so checking a catalogue leaves the
    // language of the running program as it is.
    QTranslator translator;
    if (!translator.load(catalogue.path))
        return {Finding::Fail,
                check,
                QStringLiteral("Qt cannot load %1 as a catalogue; build it again from its .ts "
                               "file with lrelease, as fbd_add_block does")
                        .arg(QDir::toNativeSeparators(catalogue.path))};
    // Every block shows a name at least; none seen means its texts bypass translation.
    if (texts.isEmpty())
        return {Finding::Fail,
                check,
                QStringLiteral("the block asked to translate none of the texts it shows, so "
                               "this catalogue can change nothing; write each text the user "
                               "sees as tr(\"...\") in the block's class, or with "
                               "QCoreApplication::translate(context, text)")};
    QStringList missing;
    for (const BlockText &text : texts) {
        // Context, source, disambiguation and n are passed just as the recorder received them,
        // including a null disambiguation as nullptr. An empty answer counts as missing.
        if (translator
                    .translate(text.context.constData(),
                               text.source.constData(),
                               text.disambiguation.isNull() ? nullptr
                                                            : text.disambiguation.constData(),
                               text.n)
                    .isEmpty())
            missing.append(textName(text));
    }
    if (missing.isEmpty())
        return {Finding::Ok,
                check,
                QStringLiteral("translates each of the %1 texts the block shows")
                        .arg(texts.size())};
    // With seven missing texts the message names the first five and adds "and 2 more"; with five
    // or fewer it names them all.
    QString named = missing.mid(0, kNamedTexts).join(QStringLiteral(", "));
    if (missing.size() > kNamedTexts)
        named += QStringLiteral(" and %1 more").arg(missing.size() - kNamedTexts);
    return {Finding::Fail,
            check,
            QStringLiteral("no translation into %1 of %2, so users of that language see the "
                           "source text; run the target %3_lupdate, translate the texts in the "
                           ".ts file (Qt Linguist marks them unfinished) and build again")
                    .arg(catalogue.language, named, name)};
}
