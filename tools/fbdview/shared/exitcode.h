#pragma once

// Exit codes of every command.
enum ExitCode {
    ExitOk = 0,
    // The block refused a value, failed its check, or failed a conformance check.
    ExitFindings = 1,
    // The command line, a file or a plug-in could not be used.
    ExitUsage = 2,
};
