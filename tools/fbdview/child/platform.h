#pragma once

#include <QString>

// The window system of a child that shows windows, chosen before its application exists.
// Every command but edit works without a screen. A platform that cannot start would abort
// the program, so offscreen stands behind it and the program can say what went wrong; false
// when edit has no display to use, told.
bool choosePlatform(bool needsDisplay);
// Why edit cannot open a window here, or empty.
QString displayProblem();
