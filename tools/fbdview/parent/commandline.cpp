/*
 * Describes the command line to a QCommandLineParser: the help text, each option with its value
 * name and default, and the command as a positional argument. It does no parsing and no checking,
 * which leaves both to the code that owns the parser. Every option is registered for all commands
 * alike, so the parser accepts any of them with any command. The table in commands.cpp then
 * decides by long name which ones a command takes, so a name changed or added here has to be
 * matched there.
 */
#include "commandline.h"

#include "options.h"

#include <QCommandLineParser>

namespace {
// This is a raw string, so its line breaks and indentation reach the user as typed, and quotes
// need no escape. A closing parenthesis directly followed by a double quote would end the text
// early. The command names appear again in the positional argument's description below, and in the
// table and the unknown-command message of commands.cpp. The default named here, describe, is the
// fallback in readCommandLine. A change to the commands has to touch all of these.
const char kDescription[] = R"(Loads FBD block plug-ins as a host does.

Commands:
  list              one line per block plug-in found: file, class, type key, name;
                    with --verbose, also why each other file was skipped
  describe          what a new block declares (the default command); with
                    --format markdown --out DIR, a reference page per block found
                    and an index.md
  check             applies --set values to a new block and prints its messages and
                    its check; with --batch FILE, checks each JSON Lines object
  edit [PARAM]      opens the block's editor and prints the parameters when it closes
  render --out DIR  writes pictures of the icon and of each editor into DIR
  conform [FILE...] checks plug-in files against the host contract; without files,
                    every block plug-in found

Without --plugin, block plug-ins are looked for in FBD_PLUGIN_PATH (colon-separated),
else in the plug-in folder beside fbdview (../lib/fbd/plugins). The catalogue of a block,
<name>_<language>.qm for lib<name>.so, is looked for in the catalogue folder that belongs
to the plug-in's folder (../../../share/fbd/translations), then in the folders of
FBD_TRANSLATION_PATH.
Every call into a plug-in runs in a child process of fbdview, with --plugin too; fbdview
itself prints, writes the files and sets the exit status. Each child runs in a process
group of its own, which is killed, with everything the plug-in started, when its work ends.

Exit status: 0 when all is well; 1 for findings: values the block refused or a failed
check (check), FAIL findings, and warn findings with --strict (conform), or a block
plug-in that list could not use; 2 for usage, loading and output errors, for a batch line
left without an answer, and when no usable block is left for what was asked.
A plug-in that crashes, exits early or hangs past --timeout (a stopped child counts as
hanging) is reported in one line that names the call, such as "checkParams: did not
return within 10 s". conform reports it as a FAIL of that check and exits 1. A search
skips it; list then exits 1. describe, check, edit and render exit 2 when it is the
plug-in they run on.)";
} // namespace

// An option with a value name, such as FILE, takes a value; one without is a plain flag. Defaults
// are read from freshly built option objects and turned into strings, so a new default in those
// types shows in the help and in parser.value() without an edit here. Since help and version are
// added as ordinary options, QCommandLineParser::process() does not act on them. The caller has to
// test for them, and before readCommandLine, which refuses their long names as foreign to the
// command.
void setUpParser(QCommandLineParser *parser)
{
    // The defaults are those of the options' own types.
    parser->setApplicationDescription(QString::fromUtf8(kDescription));
    // Qt's own help option would also offer Qt's options, which fbdview does not pass on.
    parser->addOptions({
            {{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Displays this help.")},
            {QStringLiteral("version"), QStringLiteral("Displays the version.")},
            {QStringLiteral("plugin"),
             QStringLiteral("The block plug-in file to load."),
             QStringLiteral("FILE")},
            {QStringLiteral("type"),
             QStringLiteral("The type key of the block, when several are found."),
             QStringLiteral("KEY")},
            {QStringLiteral("lang"),
             QStringLiteral("The language of the texts, such as zh (default) or en. A block's "
                            "source language (zh unless fbd_add_block was given "
                            "SOURCE_LANGUAGE, or fbdblock.prf FBD_SOURCE_LANGUAGE) shows its "
                            "texts as written, without a catalogue."),
             QStringLiteral("LANG"),
             BlockOptions().language},
            {QStringLiteral("format"),
             QStringLiteral("Output of describe (text, json, markdown) or check (text, json)."),
             QStringLiteral("FORMAT"),
             CheckOptions().format},
            {QStringLiteral("set"),
             QStringLiteral("Writes VALUE to the parameter NAME; may be repeated."),
             QStringLiteral("NAME=VALUE")},
            {QStringLiteral("batch"),
             QStringLiteral("For check: JSON Lines of parameter sets, - for standard input."),
             QStringLiteral("FILE")},
            {QStringLiteral("out"),
             QStringLiteral("For render and describe: the folder to write into."),
             QStringLiteral("DIR")},
            {QStringLiteral("max-line-bytes"),
             QStringLiteral("For check --batch: the longest line read; longer ones are refused."),
             QStringLiteral("BYTES"),
             QString::number(CheckOptions().maxLineBytes)},
            {QStringLiteral("jobs"),
             QStringLiteral("For check --batch: worker processes to hand the lines to; 0 for "
                            "one per core, and never more than there are cores. The answers "
                            "come in input order, the same as with one job."),
             QStringLiteral("N"),
             QString::number(CheckOptions().jobs)},
            {QStringLiteral("timeout"),
             QStringLiteral("How long one call into a plug-in (loading, each call, unloading) "
                            "may take before it counts as a hang, for every command; waiting "
                            "for a batch's input or for edit's user has no limit."),
             QStringLiteral("SECONDS"),
             QString::number(BlockOptions().timeoutSeconds)},
            {QStringLiteral("verbose"),
             QStringLiteral("For list and conform: print why each other file was skipped.")},
            {QStringLiteral("strict"),
             QStringLiteral("For conform: a warn fails the file as a FAIL does.")},
    });
    // This only feeds the usage text: QCommandLineParser neither requires a positional argument
    // nor limits how many there are. The brackets mark the command as optional. Further arguments,
    // such as the PARAM of edit or the files of conform, are counted by checkArgumentCount.
    parser->addPositionalArgument(QStringLiteral("command"),
                                  QStringLiteral("list, describe, check, edit, render or conform."),
                                  QStringLiteral("[command]"));
}
