#pragma once

#include <QString>

// The checks that conform runs on a plug-in, in the child process that loads it. They are
// registered in one table in conformchecks.cpp, named in conformsteps.h; each is a step that a
// fault ends alone.

#include <QStringList>

// The child's side: runs the checks of one file from the step at index from on, telling
// the parent over the child's channel. The catalogues in damaged brought Qt down in an
// earlier run and are skipped; the catalogue check goes on after the one named by after.
int conformChild(const QString &file, int from, const QStringList &damaged, const QString &after);

// The arguments of the child's command after the file: --from N [--damaged PATH]...
// [--after PATH]. False when they are not such.
bool parseConformChild(const QStringList &arguments,
                       int *from,
                       QStringList *damaged,
                       QString *after);
