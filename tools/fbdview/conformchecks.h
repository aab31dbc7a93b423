#pragma once

#include <QString>

// The checks that conform runs on a plug-in, in the child process that loads it. They are
// registered in one table in conformchecks.cpp; each is a step that a fault ends alone.

// The index of a step among all steps of a run, or -1; and how many there are.
int conformStepIndex(const QString &step);
int conformStepCount();

// The child's side: runs the checks of one file from the step at index from on, telling
// the parent over the child's channel.
int conformChild(const QString &file, int from);
