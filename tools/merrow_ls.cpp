// SPDX-License-Identifier: MIT
// merrow-ls: lists the IIO devices and triggers below a sysfs root, with each
// device's channels and, on request, their attribute files and values.
//
// Built on libmerrow's public API alone. The listing is gathered completely
// before anything is printed. An entry that cannot be built is reported on
// stderr, one line each, and the others are listed; only a devices directory
// that cannot be read leaves stdout empty.
#include "ls/Escape.hpp"
#include "ls/JsonOutput.hpp"
#include "ls/Listing.hpp"
#include "ls/Options.hpp"
#include "ls/Snapshot.hpp"
#include "ls/TextOutput.hpp"
#include "ls/Watch.hpp"

#include <iio/DeviceMonitor.hpp>

#include <unistd.h>

#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

// One line on stderr, whatever the bytes of the names in it.
void reportError(const std::string& message)
{
    std::cerr << "merrow-ls: " << merrowls::escapeControls(message) << '\n';
}

int usageError(const std::string& message)
{
    std::cerr << "merrow-ls: " << merrowls::escapeControls(message)
              << "\nTry 'merrow-ls --help' for more information.\n";
    return 2;
}

std::string count(unsigned int n, const char* what)
{
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

// --snapshot: the copy, then one line of what it holds.
int runSnapshot(const merrowls::Options& options)
{
    merrowls::SnapshotSummary summary;
    try {
        summary = merrowls::takeSnapshot(options.root, options.snapshot);
    } catch (const std::exception& error) {
        reportError(error.what());
        return 1;
    }
    std::cout << "snapshot of " << merrowls::escapeControls(options.root) << " in "
              << merrowls::escapeControls(options.snapshot) << ": " << count(summary.devices, "device") << ", "
              << count(summary.triggers, "trigger") << ", " << count(summary.files, "file");
    if (!summary.unreadable.empty())
        std::cout << "; " << summary.unreadable.size() << " unreadable, listed in "
                  << merrowls::escapeControls(summary.manifest);
    std::cout << '\n';
    if (!std::cout.flush()) {
        reportError("cannot write to standard output");
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const merrowls::ParsedArguments parsed =
        merrowls::parseArguments(std::vector<std::string>(argv + 1, argv + argc));
    if (parsed.help) {
        std::cout << merrowls::usageText;
        return std::cout.flush() ? 0 : 1;
    }
    if (!parsed.usageError.empty())
        return usageError(parsed.usageError);
    const merrowls::Options& options = parsed.options;
    if (!options.snapshot.empty())
        return runSnapshot(options);

    // A watch listens before it lists, so that no arrival in between is missed.
    std::optional<iio::DeviceMonitor> monitor;
    int stopFd = -1;
    if (options.watch) {
        stopFd = merrowls::openStopSignals();
        if (stopFd < 0) {
            reportError("cannot receive SIGINT and SIGTERM");
            return 1;
        }
        try {
            monitor.emplace(options.root);
        } catch (const std::exception& error) {
            reportError(error.what());
            return 1;
        }
    }

    merrowls::Listing listing;
    try {
        listing = merrowls::gatherListing(options.root, options.values, options.converted);
    } catch (const std::exception& error) {
        reportError(error.what());
        return 1;
    }
    for (const merrowls::Failure& failure : listing.failures)
        reportError(failure.path + ": " + failure.message);

    if (options.json) {
        merrowls::printJson(std::cout, listing, options.root, options.values, options.converted,
                            options.watch);
    } else {
        const bool escape = options.escape || ::isatty(STDOUT_FILENO) == 1;
        merrowls::printText(std::cout, listing, options.values, escape, options.converted);
    }
    if (!std::cout.flush()) {
        reportError("cannot write to standard output");
        return 1;
    }
    const int status = listing.failures.empty() ? 0 : 1;
    if (monitor) {
        const int watched =
            merrowls::watchChanges(*monitor, stopFd, merrowls::knownEntries(listing), options);
        ::close(stopFd);
        return watched != 0 ? watched : status;
    }
    return status;
}
