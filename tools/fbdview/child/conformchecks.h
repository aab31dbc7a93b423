#pragma once

#include <QString>

// The checks that conform runs on a plug-in, in the child process that loads it. They are
// listed in one table in conformchecks.cpp and named in conformsteps.h. Each is a step of its
// own, so that a fault in one fails only that step.

#include <QStringList>

// Where a run of the child starts, and what the parent found out in the runs before.
struct ConformChildArguments
{
    // The index of the first step whose findings the run reports.
    int from = 0;
    // Catalogues that crashed Qt in an earlier run; they are skipped.
    QStringList damaged;
    // The catalogue check continues after this one.
    QString after;
    // An empty folder that the parent made, the process's current folder while it runs.
    QString scratch;
};

// The child's side: runs the checks of one file and reports them to the parent over the
// child's channel.
int conformChild(const QString &file, const ConformChildArguments &arguments);

// The arguments of the child's command after the file: --from N [--damaged PATH]...
// [--after PATH] [--scratch PATH]. False when they are not such.
bool parseConformChild(const QStringList &arguments, ConformChildArguments *parsed);
