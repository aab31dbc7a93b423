#pragma once

#include <QString>

// The window system of a child that shows windows, chosen before its application exists.
// Every command but edit works without a screen. A platform that cannot start would abort
// the program, so offscreen is the fallback and the program can report what went wrong.
// Returns false, after reporting it, when edit has no display to use.
bool choosePlatform(bool needsDisplay);
// Why edit cannot open a window here, or empty.
QString displayProblem();
