#pragma once

#include "childrequest.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

class QCommandLineParser;

// The options of each command, read from the command line once and checked. The layers below
// the commands take these values; none of them reads the command line.

// What every command that works on blocks takes: which plug-in, which block, in which
// language, and how long a call into the plug-in may take.
struct BlockOptions
{
    // --plugin: the file to load; empty to search the plug-in folders.
    QString plugin;
    // --type: the type key of the block, for a file or a search that holds several.
    QString type;
    QString language = QStringLiteral("zh");
    int timeoutSeconds = 10;
    // --verbose: print why each file that was not a block plug-in was skipped.
    bool verbose = false;
    // The command prints Markdown pages, which have headings of fbdview's own to translate.
    bool markdown = false;

    // What a child needs to run command on a block found with these options.
    ChildRequest request(const QString &command) const;
};

struct ListOptions
{
    BlockOptions blocks;
};

struct DescribeOptions
{
    BlockOptions blocks;
    // text, json or markdown.
    QString format = QStringLiteral("text");
    // --out: write a Markdown page for each block found into the folder out, and an index;
    // without it, print one block's description.
    bool pages = false;
    QString out;

    ChildRequest request() const;
};

struct CheckOptions
{
    BlockOptions blocks;
    // text or json.
    QString format = QStringLiteral("text");
    QStringList sets;
    // --batch FILE: check the JSON Lines of input, "-" for standard input, instead of sets.
    bool batch = false;
    QString input;
    qint64 maxLineBytes = 1048576;
    // Worker processes for a batch; 0 for one per core.
    int jobs = 1;

    ChildRequest request() const;
    // The batch's input as messages name it.
    QString inputName() const;
};

struct EditOptions
{
    BlockOptions blocks;
    QStringList sets;
    // The parameter whose editor opens; empty for the block's own editor.
    QString parameter;

    ChildRequest request() const;
};

struct RenderOptions
{
    BlockOptions blocks;
    QString out;

    ChildRequest request() const;
};

struct ConformOptions
{
    // The files to check, from the arguments or --plugin; empty to search the plug-in folders.
    QStringList files;
    bool verbose = false;
    // How long one step may take before it counts as a hang.
    int timeoutSeconds = 10;
    // Whether a warn fails the file as a FAIL does.
    bool strict = false;
    // Whether the files are what a search of the plug-in folders found.
    bool fromSearch = false;
};

// Each reads the options of its command from a parsed command line, with their defaults, and
// checks them; false, with the reason, when one is out of range or does not fit another.
bool readOptions(const QCommandLineParser &parser, ListOptions *options, QString *error);
bool readOptions(const QCommandLineParser &parser, DescribeOptions *options, QString *error);
bool readOptions(const QCommandLineParser &parser, CheckOptions *options, QString *error);
bool readOptions(const QCommandLineParser &parser, EditOptions *options, QString *error);
bool readOptions(const QCommandLineParser &parser, RenderOptions *options, QString *error);
bool readOptions(const QCommandLineParser &parser, ConformOptions *options, QString *error);
