#pragma once

#include <QCoreApplication>
#include <QJsonObject>

// A reference page for a block in Markdown, from its description. The page's own words are
// translated too, so that it reads in the language installed for the block.
class MarkdownPage
{
    Q_DECLARE_TR_FUNCTIONS(MarkdownPage)

public:
    static void print(const QJsonObject &description);
};
