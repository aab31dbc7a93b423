#pragma once

#include "blockcommand.h"

#include <QString>
#include <QStringList>

class QCommandLineParser;

// fbdview's commands, in one table: what each takes, and how it runs on either side of the
// trust boundary.
struct Command
{
    QString name;
    QStringList options;
    int minArguments;
    int maxArguments;
    // Whether its child shows windows.
    bool windows;
    // In the process that owns the output, which runs no plug-in code.
    int (*run)(const QCommandLineParser &parser);
    // In a child, on the plug-in loaded there; null for commands whose children are their own.
    ChildWork runInChild;
};

// The command called name, or null.
const Command *findCommand(const QString &name);
// The command of a parsed command line, by default describe.
QString commandName(const QCommandLineParser &parser);

// fbdview's options, those of the children included.
void setUpParser(QCommandLineParser *parser);
// Whether the command line is one that fbdview runs; false with the reason otherwise.
bool checkUsage(const QCommandLineParser &parser, QString *error);
