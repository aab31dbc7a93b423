/*
 * Turns a parsed command line into one CommandOptions value, and runs the command such a value
 * stands for. readCommandLine finds the command's row in a table, checks the given options and the
 * argument count against it, and lets the row's reader fill the value. From then on the type held
 * in the variant identifies the command, so runCommand needs neither the name nor the table.
 * Reading errors come back as text with a false result; nothing is printed here.
 */
#include "commands.h"

#include "check.h"
#include "conform.h"
#include "describe.h"
#include "edit.h"
#include "list.h"
#include "quoting.h"
#include "render.h"

#include <QCommandLineParser>
#include <QStringList>

#include <climits>

namespace {
struct Command
{
    QString name;
    QStringList options;
    // Counts the arguments after the command's own name: 1 lets edit take one PARAM, INT_MAX
    // leaves conform's files unlimited.
    int maxArguments;
    // Reads the command's options into its own type.
    bool (*read)(const QCommandLineParser &parser, CommandOptions *command, QString *error);
};

// Gives every reader the same signature, so that the table can hold them as plain function
// pointers. The variant is assigned only after a successful read, which leaves the caller's value
// untouched on failure.
template<typename Options>
bool readAs(const QCommandLineParser &parser, CommandOptions *command, QString *error)
{
    Options options;
    if (!readOptions(parser, &options, error))
        return false;
    *command = options;
    return true;
}

const Command *findCommand(const QString &name)
{
    // conform spells out its own list because it takes neither type nor lang.
    static const QStringList common{QStringLiteral("plugin"),
                                    QStringLiteral("type"),
                                    QStringLiteral("lang"),
                                    QStringLiteral("timeout")};
    // Static, so the pointer returned from the loop below stays valid after the call.
    static const Command table[] = {
            {QStringLiteral("list"),
             common + QStringList{QStringLiteral("verbose")},
             0,
             readAs<ListOptions>},
            {QStringLiteral("describe"),
             common + QStringList{QStringLiteral("format"), QStringLiteral("out")},
             0,
             readAs<DescribeOptions>},
            {QStringLiteral("check"),
             common
                     + QStringList{QStringLiteral("format"),
                                   QStringLiteral("set"),
                                   QStringLiteral("batch"),
                                   QStringLiteral("max-line-bytes"),
                                   QStringLiteral("jobs")},
             0,
             readAs<CheckOptions>},
            {QStringLiteral("edit"),
             common + QStringList{QStringLiteral("set")},
             1,
             readAs<EditOptions>},
            {QStringLiteral("render"),
             common + QStringList{QStringLiteral("out")},
             0,
             readAs<RenderOptions>},
            {QStringLiteral("conform"),
             QStringList{QStringLiteral("plugin"),
                         QStringLiteral("verbose"),
                         QStringLiteral("timeout"),
                         QStringLiteral("strict")},
             INT_MAX,
             readAs<ConformOptions>},
    };
    for (const Command &command : table) {
        if (command.name == name)
            return &command;
    }
    return nullptr;
}

// Whether each option given is one the command takes.
bool checkOptionsApply(const QCommandLineParser &parser, const Command &command, QString *error)
{
    // optionNames() holds only what the user gave, so options with defaults are not refused. With
    // check --out DIR, out is not in the row of check, and the error reads "--out does not apply
    // to check".
    const QStringList given = parser.optionNames();
    for (const QString &option : given) {
        // A short name such as -h is never a command's own option.
        if (option.size() > 1 && !command.options.contains(option)) {
            *error = QStringLiteral("--%1 does not apply to %2").arg(option, command.name);
            return false;
        }
    }
    return true;
}

bool checkArgumentCount(const QCommandLineParser &parser, const Command &command, QString *error)
{
    const QStringList positional = parser.positionalArguments();
    // The command itself is the first positional argument, hence the 1 taken off. For "edit a b"
    // that leaves 2 against a limit of 1, and value(2) names b, the first argument too many. With
    // no arguments at all, -1 passes.
    if (positional.size() - 1 <= command.maxArguments)
        return true;
    *error = QStringLiteral("%1 takes no argument %2")
                     .arg(command.name, quoted(positional.value(command.maxArguments + 1)));
    return false;
}
} // namespace

bool readCommandLine(const QCommandLineParser &parser, CommandOptions *command, QString *error)
{
    const QString name = parser.positionalArguments().value(0, QStringLiteral("describe"));
    const Command *found = findCommand(name);
    if (!found) {
        *error = QStringLiteral("unknown command %1; the commands are list, describe, check, edit, "
                                "render and conform")
                         .arg(quoted(name));
        return false;
    }
    // The first check that fails stops the chain, so its error is the one reported and the reader
    // runs only on options that apply.
    return checkOptionsApply(parser, *found, error) && checkArgumentCount(parser, *found, error)
           && found->read(parser, command, error);
}

int runCommand(const CommandOptions &command)
{
    struct Run
    {
        int operator()(const ListOptions &options) const { return listCommand(options); }
        int operator()(const DescribeOptions &options) const { return describeCommand(options); }
        int operator()(const CheckOptions &options) const { return checkCommand(options); }
        int operator()(const EditOptions &options) const { return editCommand(options); }
        int operator()(const RenderOptions &options) const { return renderCommand(options); }
        int operator()(const ConformOptions &options) const { return conformCommand(options); }
    };
    // Every type the variant can hold needs an overload in Run, or this does not compile.
    return std::visit(Run(), command);
}
