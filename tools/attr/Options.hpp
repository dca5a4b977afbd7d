// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

namespace merrowattr {

/// What the command line asks for: the root and the positional words
/// DEVICE [CHANNEL] ATTRIBUTE [VALUE], two to four of them.
struct Options {
    std::string root = "/sys";
    std::vector<std::string> words;
};

/// The outcome of reading the command line: options to run with, a request
/// for help, or a usage error to report with the status 2.
struct ParsedArguments {
    Options options;
    bool help = false;
    std::string usageError; ///< empty unless the command line is wrong
};

/// The text that --help prints.
extern const char* const usageText;

/// Reads the arguments that follow the program name. A word that begins with
/// '-' and a digit or '.' is a value (-3), not an option; "--" ends the
/// options.
ParsedArguments parseArguments(const std::vector<std::string>& args);

} // namespace merrowattr
