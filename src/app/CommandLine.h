// The program's command line: `veko [FILE|ADDRESS]...`, --help, --version.
#pragma once

#include <QStringList>
#include <optional>

struct CommandLine {
    // Files (made absolute), file:// URLs and addresses, in the given order.
    QStringList Items;
    // Set when the program is to end at once with this code: help or version
    // printed (0), an unknown option (2).
    std::optional<int> ExitCode;
};

// The process's arguments as texts. An argument whose bytes are not UTF-8
// has no exact text: it names a file, and becomes the file:// URL of its
// bytes, which the engine opens.
QStringList ArgumentTexts(int argc, char **argv);

// Reads the program's arguments (Qt's own options are passed over), printing
// help, version and errors itself.
CommandLine ReadCommandLine(const QStringList &arguments);
