#pragma once

#include <QCoreApplication>
#include <QJsonObject>
#include <QStringList>
#include <QVector>

// A reference page for a block in Markdown, from its description. The page's own words are
// translated too, so that it reads in the language installed for the block.
class MarkdownPage
{
    Q_DECLARE_TR_FUNCTIONS(MarkdownPage)

public:
    static void print(const QJsonObject &description);
    // The page as text, each line ending in a line break.
    static QString text(const QJsonObject &description);
    // An index of pages; each row is the display name, type key, plug-in file and page file.
    static QString index(const QVector<QStringList> &blocks);
};
