// SPDX-License-Identifier: MIT
#include "ls/Watch.hpp"

#include "ls/Escape.hpp"
#include "ls/NaturalOrder.hpp"

#include <iio/SysfsDir.hpp>
#include <iio/Utils.hpp>

#include <nlohmann/json.hpp>

#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <exception>
#include <iostream>

namespace merrowls {

namespace {

using Json = nlohmann::ordered_json;

const char* typeWord(iio::Device::DevType type)
{
    return type == iio::Device::DEVICE ? "device" : "trigger";
}

// Whatever does not start with "trigger" counts as a device.
iio::Device::DevType typeOf(const std::string& entry)
{
    return entry.rfind("trigger", 0) == 0 ? iio::Device::TRIGGER : iio::Device::DEVICE;
}

// A name that iio::parseIndex() rejects gives 0, so that one odd entry does not end the watch; 0
// is therefore no proof of a parsed index.
unsigned int indexOf(const std::string& entry)
{
    try {
        return iio::parseIndex(entry);
    } catch (const std::exception&) {
        return 0;
    }
}

void reportError(const std::string& message)
{
    std::cerr << "merrow-ls: " << escapeControls(message) << '\n';
}

// Reads the name file of the entry at @p path into @p change.
void readName(const std::string& path, Change& change)
{
    // Failure is kept in the change and not thrown: the entry may already be gone again. The name
    // then stays unset, which formatChange() and the print step in watchChanges() test for.
    try {
        change.name = iio::SysfsDir(path).readValue("name");
    } catch (const std::exception& error) {
        change.error = error.what();
    }
}

// Every entry below @p root with its name, read now.
KnownEntries listEntries(const std::string& root)
{
    const std::string devicesDir = root + "/bus/iio/devices/";
    KnownEntries entries;
    for (const char* pattern : {"iio:device*", "trigger*"}) {
        for (const std::string& entry : iio::getFileList(devicesDir, pattern)) {
            Change change;
            readName(devicesDir + entry, change);
            // An unreadable name is stored as an unset optional, so the entry still counts as
            // present; the error text is dropped here.
            entries.emplace(entry, change.name);
        }
    }
    return entries;
}

// Fills what follows from the entry's name alone; the caller adds the name or error of an arrival.
Change changeOf(bool added, const std::string& entry)
{
    Change change;
    change.added = added;
    change.entry = entry;
    change.type = typeOf(entry);
    change.index = indexOf(entry);
    return change;
}

} // namespace

std::string formatChange(const Change& change, bool json, bool escape)
{
    if (json) {
        // ordered_json keeps the keys in the order of insertion, so each line starts with the
        // event and entry.
        Json line = {{"event", change.added ? "added" : "removed"},
                     {"entry", change.entry},
                     {"type", typeWord(change.type)},
                     {"index", change.index}};
        if (change.added) {
            if (change.name)
                line["name"] = *change.name;
            else
                line["error"] = change.error;
        }
        // An indent of -1 keeps the object on one line. The replace handler substitutes invalid
        // UTF-8 in a name, where the default would throw.
        return line.dump(-1, ' ', false, Json::error_handler_t::replace);
    }
    const auto text = [escape](const std::string& s) { return escape ? escapeControls(s) : s; };
    std::string line = (change.added ? "+ " : "- ") + text(change.entry);
    if (change.added && change.name)
        line += " " + text(*change.name);
    return line;
}

std::vector<Change> differences(const KnownEntries& before, const KnownEntries& after)
{
    // For example, {iio:device0: a, iio:device1: b} turning into {iio:device1: c} gives the
    // departures of both entries, then the arrival of iio:device1 with the name c. Two unset names
    // compare equal, so an entry that stays unreadable yields no change.
    std::vector<Change> gone;
    std::vector<Change> come;
    for (const auto& [entry, name] : before) {
        const auto now = after.find(entry);
        if (now == after.end() || now->second != name)
            gone.push_back(changeOf(false, entry));
    }
    for (const auto& [entry, name] : after) {
        const auto then = before.find(entry);
        if (then == before.end() || then->second != name) {
            Change change = changeOf(true, entry);
            change.name = name;
            if (!name)
                change.error = "the name could not be read";
            come.push_back(std::move(change));
        }
    }
    // The maps iterate in plain string order, which puts iio:device10 before iio:device2, so both
    // lists are sorted again.
    const auto byEntry = [](const Change& a, const Change& b) { return naturalLess(a.entry, b.entry); };
    std::sort(gone.begin(), gone.end(), byEntry);
    std::sort(come.begin(), come.end(), byEntry);
    gone.insert(gone.end(), come.begin(), come.end());
    return gone;
}

// Entries found only in the listing's failures are not included, so a fresh reading after lost
// events can show them as arrivals.
KnownEntries knownEntries(const Listing& listing)
{
    KnownEntries known;
    for (const std::vector<Entry>* entries : {&listing.devices, &listing.triggers})
        for (const Entry& entry : *entries)
            known.emplace(entry.entry, entry.name);
    return known;
}

int openStopSignals()
{
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    // The signals must be blocked for the descriptor to receive them; otherwise their default
    // action would end the process. One that arrives early stays pending until poll() sees it.
    if (::sigprocmask(SIG_BLOCK, &stop, nullptr) != 0)
        return -1;
    return ::signalfd(-1, &stop, SFD_CLOEXEC);
}

int watchChanges(iio::DeviceMonitor& monitor, int stopFd, KnownEntries known, const Options& options)
{
    const bool escape = options.escape || ::isatty(STDOUT_FILENO) == 1;
    const auto print = [&](const Change& change) {
        if (change.added && !change.name)
            reportError(change.entry + ": " + change.error);
        // endl flushes each line, so a reader on a pipe sees it at once and a failed write shows
        // in the stream state returned below.
        std::cout << formatChange(change, options.json, escape) << std::endl;
        // Keeps known equal to what the output has shown, the base that differences() needs after
        // lost events.
        if (change.added)
            known[change.entry] = change.name;
        else
            known.erase(change.entry);
        return static_cast<bool>(std::cout);
    };
    try {
        for (;;) {
            pollfd fds[2] = {{stopFd, POLLIN, 0}, {monitor.getFd(), POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                reportError(std::string("Unable to poll: ") + std::strerror(errno));
                return 1;
            }
            // Tested before the monitor, so a stop signal wins over events that are waiting at the
            // same time. The signal is not read from the descriptor.
            if ((fds[0].revents & POLLIN) != 0)
                return 0;
            // Takes events until the monitor has none left, then goes back to poll().
            while (const std::optional<iio::DeviceEvent> event = monitor.receive()) {
                std::vector<Change> changes;
                if (event->kind == iio::DeviceEvent::LOST) {
                    // The changes are complete before the loop below prints them, because printing
                    // modifies known.
                    changes = differences(known, listEntries(options.root));
                } else {
                    Change change = changeOf(event->kind == iio::DeviceEvent::ADDED, event->entry);
                    // Only an arrival has a name file left to read.
                    if (change.added)
                        readName(event->path, change);
                    changes.push_back(std::move(change));
                }
                for (const Change& change : changes) {
                    if (!print(change)) {
                        reportError("cannot write to standard output");
                        return 1;
                    }
                }
            }
        }
    } catch (const std::exception& error) {
        reportError(error.what());
        return 1;
    }
}

} // namespace merrowls
