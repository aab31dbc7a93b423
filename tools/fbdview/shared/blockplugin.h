#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// A block plug-in as the process that owns the output sees it: what a probe in a child
// process found, never a library loaded here.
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

// The plug-in to work on among those found in searched (the folders, for messages): the
// only one, or the one of the type key. A type key that several files declare is ambiguous
// and refused.
bool choosePlugin(const QVector<BlockPlugin> &plugins,
                  const QString &type,
                  const QString &searched,
                  BlockPlugin *plugin,
                  QString *error);
