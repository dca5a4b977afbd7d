// SPDX-License-Identifier: MIT
#pragma once

#include "ls/Listing.hpp"
#include "ls/Options.hpp"

#include <iio/DeviceMonitor.hpp>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace merrowls {

/// One arrival or departure that --watch prints.
struct Change {
    bool added = true;
    std::string entry;                ///< iio:device7 or trigger0
    iio::Device::DevType type = iio::Device::DEVICE;
    unsigned int index = 0;
    std::optional<std::string> name;  ///< an arrival's name file; empty when unreadable
    std::string error;                ///< why the name could not be read
};

/// The entries that the output has shown as present, with their names.
using KnownEntries = std::map<std::string, std::optional<std::string>>;

/// One line, without its newline: "+ iio:device7 ads1015" or "- iio:device7"
/// (a name that could not be read is left out), or with @p json one JSON
/// object: {"event":"added","entry":"iio:device7","type":"device","index":7,
/// "name":"ads1015"}, "removed" without the name, "error" in place of a name
/// that could not be read. With @p escape the text form passes the names
/// through escapeControls().
std::string formatChange(const Change& change, bool json, bool escape);

/// The changes that turn @p before into @p after: departures first, then
/// arrivals, each in natural order; an entry whose name differs is shown as
/// gone and come again.
std::vector<Change> differences(const KnownEntries& before, const KnownEntries& after);

/// Blocks SIGINT and SIGTERM and returns a signalfd(2) that becomes readable
/// when one of them arrives; -1 (errno set) when it cannot be made. Called
/// before the monitor is opened, so that an interruption while the listing
/// is printed still ends the watch cleanly.
int openStopSignals();

/// Prints one line per arrival or departure that @p monitor reports,
/// flushing each, until a signal arrives on @p stopFd. @p known holds the
/// entries the listing showed. When the monitor reports lost events, the
/// devices directory is read afresh and the differences are printed.
/// Returns 0 when stopped by a signal, 1 after an error (reported on stderr).
int watchChanges(iio::DeviceMonitor& monitor, int stopFd, KnownEntries known, const Options& options);

/// The entries of @p listing with their names.
KnownEntries knownEntries(const Listing& listing);

} // namespace merrowls
