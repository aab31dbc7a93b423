#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// A block plug-in as the parent sees it: what a probe found in a child process. The parent
// never loads the library itself.
struct BlockPlugin
{
    // The absolute path, as found.
    QString file;
    QString className;
    QString typeKey;
    QString displayName;
    // The language of its source texts, as its file names it (Catalogues::sourceLanguage).
    QString sourceLanguage;
    // Whether this came from the probe cache rather than from a probe of this run.
    bool cached = false;
};

// The block's name from its file, as catalogues are named: libname.so gives name.
QString blockName(const QString &file);

// One warning for each type key that more than one of the plug-ins declares.
QStringList duplicateWarnings(const QVector<BlockPlugin> &plugins);

// Chooses the plug-in to work on: the only one found, or the one with the type key. A type
// key that several files declare is refused as ambiguous. searched names the folders in
// messages.
bool choosePlugin(const QVector<BlockPlugin> &plugins,
                  const QString &type,
                  const QString &searched,
                  BlockPlugin *plugin,
                  QString *error);
