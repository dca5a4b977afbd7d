// SPDX-License-Identifier: MIT
#include "ls/Options.hpp"

namespace merrowls {

// Holds the help text and turns the argument list into options, a help request or a usage error.
// The parser goes through the arguments once from left to right and returns at the first problem,
// then checks the rules that involve several options after the loop. It prints nothing and does
// not exit; the outcome is handed back in the returned structure. An option added to the parser
// needs its lines in the text too, as neither is derived from the other.
const char* const usageText =
    "Usage: merrow-ls [--root DIR] [--values] [--converted] [--json] [--escape] [--watch]\n"
    "       merrow-ls [--root DIR] --snapshot DIR\n"
    "List the IIO devices and triggers below a sysfs root.\n"
    "\n"
    "  --root DIR  the sysfs root to read (default /sys); also --root=DIR\n"
    "  --values    show each channel's attribute files and their values, and\n"
    "              each device's own files and current trigger\n"
    "  --converted show each channel's values in the unit of its type:\n"
    "              _input, or (raw + offset) * scale\n"
    "  --json      print one JSON document instead of text\n"
    "  --escape    write control characters in names and values as \\xNN\n"
    "              (the default when standard output is a terminal)\n"
    "  --watch     after the listing, print a line for each device or trigger\n"
    "              that arrives (+ iio:device7 ads1015) or goes (- iio:device7),\n"
    "              until interrupted; with --json one JSON object per line\n"
    "  --snapshot DIR  copy the IIO tree with every readable value into DIR,\n"
    "              a replayable root for --root; unreadable files are listed\n"
    "              in DIR/snapshot-manifest.txt\n"
    "  --help      print this help and exit\n"
    "\n"
    "Exit status: 0 everything listed, 1 listed with failures (each reported on\n"
    "stderr; nothing listed when the devices directory cannot be read), 2 bad usage.\n"
    "A watch ended by SIGINT or SIGTERM exits with the listing's status; one that\n"
    "fails exits with 1.\n";

ParsedArguments parseArguments(const std::vector<std::string>& args)
{
    ParsedArguments parsed;
    Options& options = parsed.options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Returns at once, so later arguments and the final checks cannot turn a help request into
        // an error; a bad argument before it is still reported first.
        if (arg == "--help" || arg == "-h") {
            parsed.help = true;
            return parsed;
        }
        if (arg == "--values") {
            options.values = true;
        } else if (arg == "--converted") {
            options.converted = true;
        } else if (arg == "--json") {
            options.json = true;
        } else if (arg == "--escape") {
            options.escape = true;
        } else if (arg == "--watch") {
            options.watch = true;
        } else if (arg == "--root") {
            if (i + 1 == args.size()) {
                parsed.usageError = "option '--root' needs a directory";
                return parsed;
            }
            // Takes the next argument whatever it looks like, so --root --json reads a directory
            // named --json. A repeated option overwrites the earlier one.
            options.root = args[++i];
        } else if (arg.rfind("--root=", 0) == 0) {
            // The prefix --root= is 7 characters long. An empty rest is caught by the check after
            // the loop.
            options.root = arg.substr(7);
        } else if (arg == "--snapshot") {
            if (i + 1 == args.size()) {
                parsed.usageError = "option '--snapshot' needs a directory";
                return parsed;
            }
            options.snapshot = args[++i];
            // Must be rejected here, since an empty string later means that no snapshot was asked
            // for.
            if (options.snapshot.empty()) {
                parsed.usageError = "the snapshot directory must not be empty";
                return parsed;
            }
        } else if (arg.rfind("--snapshot=", 0) == 0) {
            // The prefix --snapshot= is 11 characters long.
            options.snapshot = arg.substr(11);
            if (options.snapshot.empty()) {
                parsed.usageError = "the snapshot directory must not be empty";
                return parsed;
            }
        } else if (!arg.empty() && arg[0] == '-') {
            // Flags are compared whole, so --values=1 ends up here, as does a lone dash.
            parsed.usageError = "unknown option '" + arg + "'";
            return parsed;
        } else {
            parsed.usageError = "unexpected argument '" + arg + "'";
            return parsed;
        }
    }
    // Checked after the loop so that the order of the options makes no difference: --json
    // --snapshot d and --snapshot d --json fail alike. --values and --escape are accepted beside
    // --snapshot.
    if (options.root.empty())
        parsed.usageError = "the root directory must not be empty";
    else if (!options.snapshot.empty() && (options.json || options.converted || options.watch))
        parsed.usageError = "--snapshot copies the tree: it takes no --json, --converted or --watch";
    return parsed;
}

} // namespace merrowls
