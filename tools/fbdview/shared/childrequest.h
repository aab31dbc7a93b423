#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// What fbdview asks a child to do with one block: the command and the options it needs in the
// child. fbdview writes it as the child's arguments after __run, and the child reads it back;
// the child never sees the user's command line.
struct ChildRequest
{
    // describe, check, edit or render.
    QString command;
    // The plug-in file to load.
    QString plugin;
    // The type key that a probe found in the file; the child reports the file as changed when
    // it holds another. Empty when the file was not probed.
    QString expectedType;
    QString language;
    // The output is a Markdown page, which has headings of fbdview's own to translate.
    bool markdown = false;
    // describe and check: text, json or markdown.
    QString format;
    // check and edit: the NAME=VALUE assignments, in order.
    QStringList sets;
    // edit: the parameter whose editor opens; empty for the block's own editor.
    QString parameter;
    // check --batch: the lines come through the pipe of lines, each at most maxLineBytes long.
    bool batch = false;
    qint64 maxLineBytes = 0;
    // Each answer is sent as soon as it is made, not in large writes: a worker that takes
    // the place of one that ended so answers every line before the one it fails at too.
    bool answerEachLine = false;
    // Descriptors that the child inherits: the pipe of a batch worker's lines, and the watch
    // page (see ChildWatch). -1 when there is none.
    int lines = -1;
    int progress = -1;

    QStringList toArguments() const;
    // Reads what toArguments() wrote; false, with the reason, for anything else.
    static bool fromArguments(const QStringList &arguments, ChildRequest *request, QString *error);
};
