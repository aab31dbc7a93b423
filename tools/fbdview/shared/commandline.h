#pragma once

#include <QList>
#include <QString>

class QCommandLineOption;
class QCommandLineParser;

// fbdview's command line, which both of its programs parse: the child is started with the
// user's command line and what the parent adds to it.

// fbdview's options, those of the children included.
void setUpParser(QCommandLineParser *parser);
// The options that fbdview gives its children, and nobody else may.
QList<QCommandLineOption> internalOptions();

// The command of a parsed command line, by default describe.
QString commandName(const QCommandLineParser &parser);
// Whether the command line asks for Markdown pages, the one output with texts of fbdview's
// own to translate.
bool isMarkdown(const QCommandLineParser &parser);
// The input of --batch, as messages name it.
QString inputName(const QCommandLineParser &parser);
