// SPDX-License-Identifier: MIT
// The lines of merrow-ls --watch and the differences it prints after lost
// events.
#include "ls/Watch.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

using merrowls::Change;
using merrowls::formatChange;
using merrowls::KnownEntries;

// Builds one Change from literals, so each table row stays short. The defaults describe an entry
// with no name and no error, and in the expected JSON both keys are then left out rather than
// written as null or "".
Change change(bool added, const std::string& entry, iio::Device::DevType type, unsigned int index,
              std::optional<std::string> name = std::nullopt, const std::string& error = "")
{
    Change result;
    result.added = added;
    result.entry = entry;
    result.type = type;
    result.index = index;
    result.name = std::move(name);
    result.error = error;
    return result;
}

TEST(WatchLine, TextAndJsonForms)
{
    struct Case {
        Change change;
        // Passed to formatChange for both forms, though the rows expect it to alter only the text.
        bool escape;
        std::string text;
        std::string json;
    };
    const std::vector<Case> cases = {
        {change(true, "iio:device7", iio::Device::DEVICE, 7, "ads1015"), false,
         "+ iio:device7 ads1015",
         R"({"event":"added","entry":"iio:device7","type":"device","index":7,"name":"ads1015"})"},
        {change(false, "iio:device7", iio::Device::DEVICE, 7), false, "- iio:device7",
         R"({"event":"removed","entry":"iio:device7","type":"device","index":7})"},
        {change(true, "trigger0", iio::Device::TRIGGER, 0, "ads1015-dev7"), false,
         "+ trigger0 ads1015-dev7",
         R"({"event":"added","entry":"trigger0","type":"trigger","index":0,"name":"ads1015-dev7"})"},
        {change(true, "iio:device2", iio::Device::DEVICE, 2, std::nullopt, "Unable to open file: x"),
         false, "+ iio:device2",
         R"({"event":"added","entry":"iio:device2","type":"device","index":2,"error":"Unable to open file: x"})"},
        {change(true, "iio:device3", iio::Device::DEVICE, 3, "evil\x1b]0;t\x07"), true,
         "+ iio:device3 evil\\x1b]0;t\\x07",
         R"({"event":"added","entry":"iio:device3","type":"device","index":3,"name":"evil\u001b]0;t\u0007"})"},
        {change(true, "iio:device4", iio::Device::DEVICE, 4, "bad\xff"), false, "+ iio:device4 bad\xff",
         R"({"event":"added","entry":"iio:device4","type":"device","index":4,"name":"bad�"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(formatChange(c.change, false, c.escape), c.text);
        const std::string json = formatChange(c.change, true, c.escape);
        EXPECT_EQ(json, c.json);
        // A consumer can split the stream on newlines only if no object contains or ends with one.
        EXPECT_EQ(json.find('\n'), std::string::npos);
        EXPECT_TRUE(nlohmann::json::accept(json));
    }
}

// After lost events: departures first, then arrivals, in natural order; an
// entry whose name changed went and came again.
TEST(WatchDifferences, DeparturesThenArrivalsInNaturalOrder)
{
    // device0 is unchanged and must yield no line. device2 keeps its entry but changes name, so it
    // must appear in both groups.
    const KnownEntries before = {{"iio:device0", "ads1015"}, {"iio:device2", "bmp280"},
                                 {"iio:device10", "ina226"}, {"trigger0", "t0"}};
    const KnownEntries after = {{"iio:device0", "ads1015"}, {"iio:device2", "opt3001"},
                                {"iio:device9", std::nullopt}, {"iio:device11", "ds4424"}};
    std::vector<std::string> lines;
    for (const Change& c : merrowls::differences(before, after))
        lines.push_back(formatChange(c, false, false));
    // Natural order compares the numbers by value: 2 comes before 10 and 9 before 11, where a
    // plain string comparison would reverse both pairs.
    const std::vector<std::string> expected = {"- iio:device2", "- iio:device10", "- trigger0",
                                               "+ iio:device2 opt3001", "+ iio:device9",
                                               "+ iio:device11 ds4424"};
    EXPECT_EQ(lines, expected);
    // Identical snapshots give no changes, even with device9, whose name is nullopt on both sides.
    EXPECT_TRUE(merrowls::differences(after, after).empty());
}

} // namespace
