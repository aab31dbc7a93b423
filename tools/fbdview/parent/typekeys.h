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

// The type key of each of files (by absolute path) and its clashes (by absolute path) with the
// other files and with the block plug-ins of the search path, each probed in a child process as
// list does. Files that came from the search are compared with each other alone. Files given by the
// user are compared as candidates for the search path, so a plug-in there with the same file name,
// the copy that installing one would replace, is no rival.
QHash<QString, TypeKeyClash>
typeKeyClashes(const QStringList &files, bool fromSearch, int timeoutSeconds);
