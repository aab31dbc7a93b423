#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Where block plug-ins are looked for, and which files there are block plug-ins: all read
// from the files' metadata, without loading any.
namespace Discovery {
// The folders of FBD_PLUGIN_PATH (colon-separated, empty parts skipped) when it is set,
// else the plug-in folder beside the program, in the build tree as once installed.
QStringList folders();
// Why folders() has nothing to search, or empty.
QString foldersProblem();
// The folders, for a message.
QString searched();

// Whether a file is known to be a block plug-in as it is now, as a probe of it found out.
using Known = std::function<bool(const QString &file)>;

// The files of the folders whose metadata has the block identifier, in search order, each
// file once however many names or folders lead to it; the metadata of those known is not read
// again. Each other file goes to skipped with the reason.
QStringList candidates(QStringList *skipped = nullptr, const Known &known = Known());

// What the metadata record in a plug-in's bytes says, read as any Qt writes it.
struct Record
{
    bool found = false;
    int major = 0;
    int minor = 0;
    QString identifier;
};
Record readRecord(const QString &file);
// Why file cannot load into this fbdview because it was built with another Qt, such as
// "built with Qt 5.15, but this fbdview runs Qt 6.4.2"; empty when that is not the case.
QString otherQt(const QString &file);
} // namespace Discovery
