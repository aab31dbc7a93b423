#pragma once

#include <QString>

// What both of fbdview's programs do first: fbdview, which owns the output, and
// fbdview-child, which fbdview starts to run plug-in code.

// Makes closed standard streams safe (see standardstreams.h), turns SIGPIPE and SIGXFSZ into
// failed writes that are reported, and drops two Qt messages that are not about the block.
void setUpProcess();

// The folder of the program fbdview. The plug-in and catalogue folders are relative to it,
// in the build tree as when installed. The child program sets it, since it lives elsewhere.
QString programFolder();
void setProgramFolder(const QString &folder);
// The child program, found relative to fbdview.
QString childProgram();
