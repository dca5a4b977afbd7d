// SPDX-License-Identifier: MIT
#include "capture/Options.hpp"

#include <charconv>
#include <limits>

namespace merrowcapture {

// Holds the help text of the capture command and turns its arguments into Options. parseArguments
// walks the arguments once, brings --option=VALUE and --option VALUE into one form, then checks
// and stores the value. A bad argument does not stop the walk; the first message is kept and later
// ones are dropped. The required options are checked at the end unless help was asked for. A
// refused value may still have been stored, so options are meant for use only when usageError is
// empty.
const char* const usageText =
    "Usage: merrow-capture [OPTIONS] --device DEVICE --channels LIST --samples N\n"
    "Capture N scans from the buffer of an IIO device and print them, one row per\n"
    "scan, with a column per scan element in the order of the elements' indices.\n"
    "\n"
    "The elements in LIST are enabled and all others disabled for the capture, the\n"
    "buffer is enabled and, when the N scans are there (or on an error or a signal),\n"
    "disabled again, and every element switched for the capture is given its former\n"
    "state back. Buffer length, watermark and trigger stay as they were set.\n"
    "\n"
    "Options:\n"
    "  --device DEVICE      the device: the content of its name file (ina226) or its\n"
    "                       entry (iio:device6)\n"
    "  --channels LIST      comma-separated scan elements without in_ (voltage0,\n"
    "                       current3,timestamp), or all for every element\n"
    "  --samples N          the number of scans to capture, at least 1\n"
    "  --root DIR           the sysfs root (default /sys)\n"
    "  --dev PATH           read from PATH instead of the device's /dev/iio:deviceN:\n"
    "                       a character device, or a file or FIFO of recorded scans\n"
    "                       of the same elements (such as a --format raw output)\n"
    "  --buffer-length L    set the buffer's length to L scans first\n"
    "  --watermark W        set the buffer's watermark to W scans first\n"
    "  --trigger NAME       attach the trigger NAME first\n"
    "  --timeout MS         give up when no scan comes for MS milliseconds\n"
    "                       (default 5000)\n"
    "  --scaled             print (raw + offset) * scale with each element's channel\n"
    "                       attributes instead of the raw integers\n"
    "  --format FORMAT      csv (default): a header line of element names, then one\n"
    "                       line per scan; json: one document with the device, the\n"
    "                       columns and the scans as arrays; raw: the scans' bytes as\n"
    "                       the device gives them\n"
    "  --help               print this help and exit\n"
    "\n"
    "Every option that takes a value also accepts the form --option=VALUE. An element\n"
    "with a repeat gives one column per value, named NAME[0], NAME[1], ... A progress\n"
    "bar goes to standard error when it is a terminal and N is 1000 or more.\n"
    "\n"
    "Exit status: 0 when N scans were captured, 1 on an error (one line on stderr\n"
    "naming the file), 2 on bad usage.\n"
    "\n"
    "Example: merrow-capture --device ina226 --channels voltage1,current3,timestamp\n"
    "--samples 100 --format csv\n";

namespace {

// Accepts only text that is a decimal number as a whole. from_chars takes no blanks or signs here
// and reports overflow, and the comparison with end refuses trailing characters. After a false
// result value may have changed: "12x" leaves 12 in it.
bool parseCount(const std::string& text, unsigned long& value)
{
    const char* const end = text.data() + text.size();
    const std::from_chars_result result = std::from_chars(text.data(), end, value);
    return !text.empty() && result.ec == std::errc() && result.ptr == end;
}

// Keeps empty items so that the caller can report them: "a,,b" gives a, an empty item and b, and
// an empty text gives one empty item.
std::vector<std::string> splitList(const std::string& text)
{
    std::vector<std::string> items;
    std::string item;
    for (const char c : text) {
        if (c == ',') {
            items.push_back(item);
            item.clear();
        } else {
            item += c;
        }
    }
    // No comma follows the last item, so it is added here. The result has one item more than the
    // text has commas.
    items.push_back(item);
    return items;
}

} // namespace

ParsedArguments parseArguments(const std::vector<std::string>& args)
{
    ParsedArguments parsed;
    Options& options = parsed.options;
    // These flags record what was given, so the checks at the end need not infer it from the
    // default values.
    bool haveDevice = false;
    bool haveChannels = false;
    bool haveSamples = false;
    // Keeps the first message only, since one mistake can lead to others: a misspelt --device
    // would otherwise also be reported as a missing one.
    auto fail = [&](const std::string& message) {
        if (parsed.usageError.empty())
            parsed.usageError = message;
    };

    for (std::size_t i = 0; i < args.size(); ++i) {
        // A copy, because the part from the equals sign on is cut off below.
        std::string arg = args[i];
        if (arg == "--help" || arg == "-h") {
            parsed.help = true;
            continue;
        }
        // Compared before the split at the equals sign, so only the bare word counts: --scaled=1
        // goes on and ends as an unknown option.
        if (arg == "--scaled") {
            options.scaled = true;
            continue;
        }
        std::string value;
        bool hasValue = false;
        // The first equals sign divides the argument, so a value may contain more of them:
        // --trigger=a=b names the trigger a=b.
        const std::size_t equals = arg.find('=');
        if (arg.compare(0, 2, "--") == 0 && equals != std::string::npos) {
            value = arg.substr(equals + 1);
            arg.resize(equals);
            hasValue = true;
        }
        // Every name in this list needs a branch in the chain below; without one its value would
        // be taken and silently dropped.
        static const char* const valued[] = {"--root",      "--dev",     "--device",  "--channels",
                                             "--samples",   "--buffer-length", "--watermark", "--trigger",
                                             "--timeout",   "--format"};
        bool known = false;
        for (const char* name : valued)
            known = known || arg == name;
        if (!known) {
            fail(arg.compare(0, 1, "-") == 0 ? "unknown option " + arg : "unexpected argument " + arg);
            continue;
        }
        // hasValue decides, not whether value is empty: --device= has an empty value and must not
        // consume the next argument.
        if (!hasValue) {
            if (i + 1 >= args.size()) {
                fail(arg + " needs a value");
                continue;
            }
            // The next argument is taken whatever it looks like, so "--device --help" asks for a
            // device called --help, not for help.
            value = args[++i];
        }

        unsigned long number = 0;
        if (arg == "--root") {
            options.root = value;
        } else if (arg == "--dev") {
            options.node = value;
        } else if (arg == "--device") {
            options.device = value;
            // An empty name counts as not given and is reported at the end. If the option is
            // repeated, the last one decides.
            haveDevice = !value.empty();
        } else if (arg == "--channels") {
            options.channels = splitList(value);
            // Set even if an item proves empty; that has its own message, and the list was not
            // missing.
            haveChannels = true;
            for (const std::string& name : options.channels) {
                if (name.empty())
                    fail("--channels has an empty element name: " + value);
            }
        } else if (arg == "--samples") {
            // Zero passes parseCount, so it needs its own test.
            if (!parseCount(value, number) || number == 0)
                fail("--samples needs a number of at least 1: " + value);
            options.samples = number;
            haveSamples = true;
        } else if (arg == "--buffer-length" || arg == "--watermark") {
            // Zero is refused because in Options it means that the setting is left as it is.
            if (!parseCount(value, number) || number == 0)
                fail(arg + " needs a number of at least 1: " + value);
            (arg == "--watermark" ? options.watermark : options.bufferLength) = number;
        } else if (arg == "--trigger") {
            if (value.empty())
                fail("--trigger needs a name");
            options.trigger = value;
        } else if (arg == "--timeout") {
            // The upper bound lets an accepted number go into an int unchanged. Zero is allowed
            // here, unlike for the counts above.
            if (!parseCount(value, number) || number > static_cast<unsigned long>(std::numeric_limits<int>::max()))
                fail("--timeout needs a number of milliseconds: " + value);
            options.timeoutMs = static_cast<int>(number);
        } else if (arg == "--format") {
            // The comparison is exact, so CSV in capitals is refused.
            if (value == "csv")
                options.format = Format::csv;
            else if (value == "json")
                options.format = Format::json;
            else if (value == "raw")
                options.format = Format::raw;
            else
                fail("--format must be csv, json or raw: " + value);
        }
    }
    // Leaves out the checks for required options, so --help works alone. A message recorded
    // earlier stays in usageError, so callers need to look at help first.
    if (parsed.help)
        return parsed;
    // As fail keeps the first message, an empty command line reports only the missing device.
    if (!haveDevice)
        fail("--device is required");
    if (!haveChannels)
        fail("--channels is required");
    if (!haveSamples)
        fail("--samples is required");
    return parsed;
}

} // namespace merrowcapture
