#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// A type key that more than one block plug-in declares; a host keeps one block per key.
struct TypeKeyClash
{
    QString key;
    // The other files that declare it.
    QStringList others;
    // The type key that the probe of the file found, clash or not.
    QString probed;
};

// The type key of each of files (by absolute path) and its clashes with the other files and
// with the block plug-ins of the search path, each probed in a child process as list does.
// Files that came from the search are only compared with each other. Files that the user gave
// are compared as if they were being installed into the search path: a plug-in there with the
// same file name is the copy that installing would replace, not a clash.
QHash<QString, TypeKeyClash>
typeKeyClashes(const QStringList &files, bool fromSearch, int timeoutSeconds);
