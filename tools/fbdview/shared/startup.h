#pragma once

#include <QString>

// What both of fbdview's programs do first: the process that owns the output (fbdview) and
// the one that runs plug-in code for it (fbdview-child, started by fbdview only).

// Checked standard streams, writes to a reader that went away or past the file size limit
// told as failed writes, and Qt's messages without the two that say nothing of a block.
void setUpProcess();

// The folder of the program fbdview, which the plug-in and catalogue folders are found
// relative to, in the build tree as once installed; the child program says where it is.
QString programFolder();
void setProgramFolder(const QString &folder);
// The child program, found relative to fbdview.
QString childProgram();
