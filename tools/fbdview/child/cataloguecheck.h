#pragma once

#include "finding.h"

#include <QByteArray>
#include <QString>
#include <QTranslator>
#include <QVector>

class CBlock;

// A text that a block asked to have translated, as QTranslator::translate takes it.
struct BlockText
{
    QByteArray context;
    QByteArray source;
    QByteArray disambiguation;
    int n = -1;
};

// Sees the texts that a block asks to have translated. Installed before any catalogue, it is
// asked for each text that no catalogue translates; in a process without catalogues, for
// every text in the block's source language. It translates nothing. Texts that Qt's own code
// asks for, such as the labels of standard buttons, are left out: Qt's catalogues have them.
class TextRecorder : public QTranslator
{
public:
    QString translate(const char *context,
                      const char *sourceText,
                      const char *disambiguation,
                      int n) const override;
    bool isEmpty() const override { return false; }

    QVector<BlockText> texts() const { return m_texts; }

private:
    mutable QVector<BlockText> m_texts;
};

// Makes a new block of the root's class and asks for its names, then opens each of its
// editors on a new block as render does, closing them as a user who cancels would, so that
// an installed TextRecorder sees the texts they show.
void showTexts(CBlock *root, bool canCreate);

// A text that a block showed, and where.
struct ShownText
{
    QString where;
    QString text;
};

// What a new block of the root's class (else the root) shows in the language installed now:
// its names, its ports' and parameters' display names, its check, and what its editors show.
QVector<ShownText> shownTexts(CBlock *root, bool canCreate);
// Whether the language is written with Chinese characters: Chinese, Japanese, Korean.
bool writtenWithChineseCharacters(const QString &language);
bool hasChineseCharacters(const QString &text);

// A catalogue of a block plug-in, <name>_<language>.qm.
struct CatalogueFile
{
    QString path;
    QString language;
};

// The catalogues of the plug-in as a host finds them: the first of each language in the
// folders that Catalogues::folders() returns. A file <name>_<x>.qm whose x is not a language
// that Qt knows, and that is not another block's catalogue, is added to misnamed as a FAIL:
// no host would ever load it.
QVector<CatalogueFile> findCatalogues(const QString &pluginFile, FindingList *misnamed);

// Loads the catalogue and looks each text up in it, in the text's own context. A FAIL names
// each text it does not translate. A file that Qt cannot load is a FAIL, and so is having no
// texts at all: every block shows some, so its texts did not go through translation.
Finding checkCatalogue(const CatalogueFile &catalogue,
                       const QVector<BlockText> &texts,
                       const QString &name);
