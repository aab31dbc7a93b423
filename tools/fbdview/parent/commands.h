#pragma once

#include <QString>
#include <QStringList>

class QCommandLineParser;

// fbdview's commands, in one table: what each takes, and how the process that owns the
// output runs it.
struct Command
{
    QString name;
    QStringList options;
    int minArguments;
    int maxArguments;
    // In the process that owns the output, which runs no plug-in code; the child's side is
    // in the child program's table.
    int (*run)(const QCommandLineParser &parser);
};

// The command called name, or null.
const Command *findCommand(const QString &name);
// Whether the command line is one that fbdview runs; false with the reason otherwise.
bool checkUsage(const QCommandLineParser &parser, QString *error);
