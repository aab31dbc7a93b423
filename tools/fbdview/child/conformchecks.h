#pragma once

#include <QString>

// The checks that conform runs on a plug-in, in the child process that loads it. They are
// registered in one table in conformchecks.cpp, named in conformsteps.h; each is a step that a
// fault ends alone.

#include <QStringList>

// Where a run of the child starts, and what it was told of the runs before.
struct ConformChildArguments
{
    // The index of the step that the run tells from on.
    int from = 0;
    // Catalogues that brought Qt down in an earlier run, skipped.
    QStringList damaged;
    // The catalogue check goes on after this one.
    QString after;
    // An empty folder that the parent made, the process's current folder while it runs.
    QString scratch;
};

// The child's side: runs the checks of one file, telling the parent over the child's
// channel.
int conformChild(const QString &file, const ConformChildArguments &arguments);

// The arguments of the child's command after the file: --from N [--damaged PATH]...
// [--after PATH] [--scratch PATH]. False when they are not such.
bool parseConformChild(const QStringList &arguments, ConformChildArguments *parsed);
