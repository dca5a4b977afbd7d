// SPDX-License-Identifier: MIT
#include "attr/Options.hpp"

namespace merrowattr {

// Turns the words after the program name into a root directory and positional words, a request for
// help or a usage error, and holds the help text. parseArguments sorts the arguments in one pass
// and checks the number and content of the words only afterwards. Bad usage is reported through
// usageError, not by an exception.
const char* const usageText =
    "Usage: merrow-attr [--root DIR] DEVICE [CHANNEL] ATTRIBUTE [VALUE]\n"
    "Print one attribute of an IIO device, trigger or channel, or write VALUE\n"
    "into it and print what the file then holds.\n"
    "\n"
    "  DEVICE      a device or trigger by its name, its label, or its entry\n"
    "              (iio:device0, trigger0)\n"
    "  CHANNEL     a channel with its index and modifier as in the file names,\n"
    "              with or without in_/out_ (voltage0, accel_x, out_voltage1,\n"
    "              voltage0-voltage1, voltage for the shared files)\n"
    "  ATTRIBUTE   the rest of the file name (raw, scale, sampling_frequency)\n"
    "  --root DIR  the sysfs root to read (default /sys); also --root=DIR\n"
    "  --help      print this help and exit\n"
    "\n"
    "With three words, DEVICE X Y reads the channel file X_Y when the device has\n"
    "one, and otherwise writes Y into the device file X. A write goes only to\n"
    "a file that exists.\n"
    "\n"
    "Exit status: 0 success, 1 an error (one line on stderr naming the file),\n"
    "2 bad usage.\n";

namespace {

// Lets negative numbers through as values: -3 and -.5 pass, while "-" and "-x" do not.
bool isValueWord(const std::string& arg)
{
    return arg.size() > 1 && arg[0] == '-' && (arg[1] == '.' || (arg[1] >= '0' && arg[1] <= '9'));
}

} // namespace

ParsedArguments parseArguments(const std::vector<std::string>& args)
{
    ParsedArguments parsed;
    Options& options = parsed.options;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // The test for an empty argument must precede arg[0]. An empty word is kept, so an empty
        // VALUE can be given.
        if (optionsEnded || arg.empty() || arg[0] != '-' || isValueWord(arg)) {
            options.words.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--help" || arg == "-h") {
            // Returns at once, so help needs no DEVICE or ATTRIBUTE.
            parsed.help = true;
            return parsed;
        } else if (arg == "--root") {
            if (i + 1 == args.size()) {
                parsed.usageError = "option '--root' needs a directory";
                return parsed;
            }
            // The next argument is taken as the directory even if it begins with a dash.
            options.root = args[++i];
        } else if (arg.rfind("--root=", 0) == 0) {
            // 7 is the length of "--root="; with nothing behind it the root becomes empty and is
            // refused below.
            options.root = arg.substr(7);
        } else {
            parsed.usageError = "unknown option '" + arg + "'";
            return parsed;
        }
    }
    // The first failing check sets the message. words[0] is reached only after the count is known
    // to be two to four.
    if (options.root.empty())
        parsed.usageError = "the root directory must not be empty";
    else if (options.words.size() < 2)
        parsed.usageError = "DEVICE and ATTRIBUTE are needed";
    else if (options.words.size() > 4)
        parsed.usageError = "too many arguments: DEVICE [CHANNEL] ATTRIBUTE [VALUE]";
    else if (options.words[0].empty())
        parsed.usageError = "DEVICE must not be empty";
    return parsed;
}

} // namespace merrowattr
