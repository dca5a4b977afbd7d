// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

namespace merrowls {

/// What the command line asks for.
struct Options {
    std::string root = "/sys";
    bool values = false;
    bool json = false;
    bool converted = false; ///< --converted: each channel's values in its unit
    bool escape = false; ///< --escape given; a terminal on stdout escapes as well
    bool watch = false;  ///< --watch: after the listing, print arrivals and departures
    std::string snapshot; ///< --snapshot DIR: copy the tree into DIR instead of listing it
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

/// Reads the arguments that follow the program name.
ParsedArguments parseArguments(const std::vector<std::string>& args);

} // namespace merrowls
