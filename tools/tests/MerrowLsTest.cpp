// SPDX-License-Identifier: MIT
// merrow-ls run as a separate process: its output, its JSON and its exit
// status, on the shipped sample tree and on temporary trees.
#include "RunTool.hpp"
#include "support/TempTree.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace {

using iio::test::TempTree;

using merrow::tooltest::Result;
using merrow::tooltest::slurp;

// Runs merrow-ls with @p args, its stdout and stderr captured in files of a
// scratch tree.
Result run(const std::vector<std::string>& args)
{
    return merrow::tooltest::runTool(MERROW_LS, args);
}

// Runs merrow-ls with its stdout on a pseudo-terminal in raw mode (so that
// newlines arrive unchanged) and returns what the terminal received.
Result runOnTerminal(const std::vector<std::string>& args)
{
    // execv takes pointers to non-const characters, and args is const, so the words are copied.
    // The pointers in argv lead into these strings, which therefore must not be changed or moved
    // before the child has called execv.
    std::vector<std::string> argvStrings{MERROW_LS};
    argvStrings.insert(argvStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : argvStrings)
        argv.push_back(arg.data());
    // execv finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);

    // The parent opens the terminal before the fork, so that one end of it is
    // open until the child exits and a read cannot meet a closed terminal early.
    Result result;
    // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test process.
    // grantpt and unlockpt have to succeed before the other end can be opened.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
        return result;
    const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    // The settings are read first and then changed, so that cfmakeraw starts from a valid state.
    // Without raw mode the terminal would turn a newline into carriage return and newline, and the
    // comparison with the expected text would fail.
    termios mode{};
    if (slave < 0 || ::tcgetattr(slave, &mode) != 0)
        return result;
    ::cfmakeraw(&mode);
    if (::tcsetattr(slave, TCSANOW, &mode) != 0)
        return result;
    const pid_t child = ::fork();
    // Only stdout becomes the terminal; stderr remains that of the test. The child drops its other
    // descriptors of both ends, and the two exit codes tell a failed dup2, 126, from a failed
    // execv, 127.
    if (child == 0) {
        if (::dup2(slave, 1) < 0)
            ::_exit(126);
        ::close(slave);
        ::close(master);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(slave);
    // Read until the last writer is gone: then the master reports EIO.
    char buffer[4096];
    // The parent has closed its own descriptor of the slave end just before, otherwise it would
    // count as a writer and this loop would never end. Reading comes before waitpid because a
    // child with more output than the terminal can hold would block until someone reads.
    for (;;) {
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        // A negative result, such as EIO when the child has gone, is the normal end of the output
        // here and not an error to report.
        if (n <= 0)
            break;
        result.out.append(buffer, static_cast<std::size_t>(n));
    }
    int status = 0;
    // The status is set only when the child was started and exited by itself. After a failed fork
    // or a death by signal it keeps the value that Result starts with.
    if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    ::close(master);
    return result;
}

// The full listing of the sample tree, compared byte for byte, so a change to the sample files has
// to be repeated here. In a differential file the first number belongs to the channel and the
// second is the index: in_voltage0-voltage1_raw lies under in_voltage0-voltage with index 1. A
// channel whose files carry no number, such as in_accel, has max index -1.
const char* const sampleWithValues = R"(device 0: ad7124-4
  current trigger: (none)
  attribute current_timestamp_clock = realtime
  attribute sampling_frequency = 19200
  channel in_voltage: direction in, type voltage, max index 3
    in_voltage0_raw = 8388608
    in_voltage1_raw = 8389120
    in_voltage2_raw = 9437184
    in_voltage3_raw = 8126464
    in_voltage_offset = -8388608
    in_voltage_scale = 0.000298023
    in_voltage_scale_available = 0.000298023 0.000149011 0.000074505 0.000037252 0.000018626 0.000009313 0.000004656 0.000002328
  channel in_voltage0-voltage: direction in, type voltage0-voltage, max index 1
    in_voltage0-voltage1_offset = -8388608
    in_voltage0-voltage1_raw = 8388096
    in_voltage0-voltage1_scale = 0.000298023
device 1: adxl345
  attribute current_timestamp_clock = realtime
  channel in_accel: direction in, type accel, max index -1
    in_accel_sampling_frequency = 100.000000
    in_accel_sampling_frequency_available = 0.097656 0.195312 0.390625 0.781250 1.562500 3.125000 6.250000 12.500000 25.000000 50.000000 100.000000 200.000000 400.000000 800.000000 1600.000000 3200.000000
    in_accel_scale = 0.038300
    in_accel_x_calibbias = 0
    in_accel_x_raw = -3
    in_accel_y_calibbias = 0
    in_accel_y_raw = 12
    in_accel_z_calibbias = 0
    in_accel_z_raw = 261
device 2: ad5686
  channel out_voltage: direction out, type voltage, max index 3
    out_voltage0_powerdown = 0
    out_voltage0_powerdown_mode = 1kohm_to_gnd
    out_voltage0_raw = 32768
    out_voltage1_powerdown = 0
    out_voltage1_powerdown_mode = 1kohm_to_gnd
    out_voltage1_raw = 0
    out_voltage2_powerdown = 0
    out_voltage2_powerdown_mode = 1kohm_to_gnd
    out_voltage2_raw = 65535
    out_voltage3_powerdown = 0
    out_voltage3_powerdown_mode = 1kohm_to_gnd
    out_voltage3_raw = 16384
    out_voltage_powerdown_mode_available = 1kohm_to_gnd 100kohm_to_gnd three_state
    out_voltage_scale = 0.038146972
device 3: ads1015
  label: battery
  current trigger: sysfstrig0
  attribute current_timestamp_clock = realtime
  attribute sampling_frequency_available = 128 250 490 920 1600 2400 3300 3300
  attribute scale_available = 0.125000000 0.250000000 0.500000000 1.000000000 2.000000000 3.000000000
  channel in_voltage: direction in, type voltage, max index 3
    in_voltage0_raw = 1650
    in_voltage0_sampling_frequency = 1600
    in_voltage0_scale = 1.000000000
    in_voltage1_raw = 1203
    in_voltage1_sampling_frequency = 1600
    in_voltage1_scale = 1.000000000
    in_voltage2_raw = 0
    in_voltage2_sampling_frequency = 1600
    in_voltage2_scale = 1.000000000
    in_voltage3_raw = 206
    in_voltage3_sampling_frequency = 1600
    in_voltage3_scale = 2.000000000
  channel in_voltage0-voltage: direction in, type voltage0-voltage, max index 3
    in_voltage0-voltage1_raw = 447
    in_voltage0-voltage1_sampling_frequency = 1600
    in_voltage0-voltage1_scale = 1.000000000
    in_voltage0-voltage3_raw = 1238
    in_voltage0-voltage3_sampling_frequency = 1600
    in_voltage0-voltage3_scale = 1.000000000
  channel in_voltage1-voltage: direction in, type voltage1-voltage, max index 3
    in_voltage1-voltage3_raw = 791
    in_voltage1-voltage3_sampling_frequency = 1600
    in_voltage1-voltage3_scale = 1.000000000
  channel in_voltage2-voltage: direction in, type voltage2-voltage, max index 3
    in_voltage2-voltage3_raw = -412
    in_voltage2-voltage3_sampling_frequency = 1600
    in_voltage2-voltage3_scale = 1.000000000
device 4: ad5592r
  label: io-expander
  channel in_temp: direction in, type temp, max index 8
    in_temp8_offset = -753
    in_temp8_raw = 819
    in_temp8_scale = 376.789750
  channel in_voltage: direction in, type voltage, max index 3
    in_voltage1_raw = 2048
    in_voltage3_raw = 1024
    in_voltage_scale = 0.610351562
    in_voltage_scale_available = 0.610351562 1.220703125
  channel out_voltage: direction out, type voltage, max index 2
    out_voltage0_raw = 4095
    out_voltage2_raw = 0
    out_voltage_scale = 0.610351562
    out_voltage_scale_available = 0.610351562 1.220703125
trigger 0: sysfstrig0
)";

TEST(MerrowLsText, SampleTreeWithValuesPrintsEveryChannelFileUnderItsOwnChannel)
{
    // The path and its option are separate words here; the next test uses the joined form with an
    // equals sign.
    const Result result = run({"--root", MERROW_SAMPLE_ROOT, "--values"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, sampleWithValues);
}

TEST(MerrowLsText, WithoutValuesListsEntriesAndChannelsOnly)
{
    // The option and the path are joined by the compiler, which works because MERROW_SAMPLE_ROOT
    // is a string literal. Labels are printed even without --values, while the current trigger,
    // the attributes and the files of a channel are not.
    const Result result = run({"--root=" MERROW_SAMPLE_ROOT});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "device 0: ad7124-4\n"
                          "  channel in_voltage: direction in, type voltage, max index 3\n"
                          "  channel in_voltage0-voltage: direction in, type voltage0-voltage, max index 1\n"
                          "device 1: adxl345\n"
                          "  channel in_accel: direction in, type accel, max index -1\n"
                          "device 2: ad5686\n"
                          "  channel out_voltage: direction out, type voltage, max index 3\n"
                          "device 3: ads1015\n"
                          "  label: battery\n"
                          "  channel in_voltage: direction in, type voltage, max index 3\n"
                          "  channel in_voltage0-voltage: direction in, type voltage0-voltage, max index 3\n"
                          "  channel in_voltage1-voltage: direction in, type voltage1-voltage, max index 3\n"
                          "  channel in_voltage2-voltage: direction in, type voltage2-voltage, max index 3\n"
                          "device 4: ad5592r\n"
                          "  label: io-expander\n"
                          "  channel in_temp: direction in, type temp, max index 8\n"
                          "  channel in_voltage: direction in, type voltage, max index 3\n"
                          "  channel out_voltage: direction out, type voltage, max index 2\n"
                          "trigger 0: sysfstrig0\n");
}

TEST(MerrowLsText, EntriesAreShownByIndexWhateverTheDirectoryOrder)
{
    TempTree tree;
    // The indexes are chosen so that an order by text would put iio:device10 before iio:device2.
    // iio_sysfs_trigger is neither an iio:device nor a trigger entry with a number, and it must be
    // passed over without an error.
    tree.entry("iio:device10", "ten").entry("iio:device2", "two").entry("trigger7", "t7")
        .entry("trigger1", "t1").entry("iio_sysfs_trigger", "ignored");
    const Result result = run({"--root", tree.root()});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "device 2: two\ndevice 10: ten\ntrigger 1: t1\ntrigger 7: t7\n");
}

TEST(MerrowLsText, EntriesThatAreSymbolicLinksAsOnRealSysfs)
{
    // /sys/bus/iio/devices/iio:device0 -> ../../../devices/platform/adc/iio:device0
    TempTree tree;
    // The real directories lie outside the bus directory. A relative link is resolved from the
    // directory that holds it, so three steps up from bus/iio/devices lead to the root of the
    // tree.
    tree.file("devices/platform/adc/iio:device0/name", "bmp280\n")
        .file("devices/platform/adc/iio:device0/in_pressure_input", "100.658\n")
        .file("devices/platform/adc/iio:device0/in_temp_input", "21450\n")
        .file("devices/trigger0/name", "bmp280-dev0\n")
        .devicesDir()
        .symlink("bus/iio/devices/iio:device0", "../../../devices/platform/adc/iio:device0")
        .symlink("bus/iio/devices/trigger0", "../../../devices/trigger0");
    // The root ends in a slash here, which must not disturb the listing or add an error.
    const Result result = run({"--values", "--root", tree.root() + "/"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, "device 0: bmp280\n"
                          "  channel in_pressure: direction in, type pressure, max index -1\n"
                          "    in_pressure_input = 100.658\n"
                          "  channel in_temp: direction in, type temp, max index -1\n"
                          "    in_temp_input = 21450\n"
                          "trigger 0: bmp280-dev0\n");
}

TEST(MerrowLsText, AFileThatCannotBeReadShowsItsErrorAndTheListingGoesOn)
{
    TempTree tree;
    // A directory stands in for a file that cannot be read: it can be opened, but reading it fails
    // with EISDIR. Taking away the read permission would not do, since a test run as root could
    // still read the file.
    tree.entry("iio:device0", "adc")
        .attr("iio:device0", "in_voltage0_raw", "17\n")
        .dir("bus/iio/devices/iio:device0/in_voltage0_peak_raw")
        .attr("iio:device0", "in_voltage1_raw", "18\n")
        .dir("bus/iio/devices/iio:device0/in_voltage_scale")
        .entry("iio:device1", "dac")
        .attr("iio:device1", "out_voltage0_raw", "5\n");
    const std::string dir = tree.entryPath("iio:device0");
    const Result result = run({"--root", tree.root(), "--values"});
    // A failed read of a value is part of the listing, so the status stays 0 and stderr stays
    // empty. An entry that cannot be built at all is different and gives status 1, as tests
    // further down show.
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out,
              "device 0: adc\n"
              "  channel in_voltage: direction in, type voltage, max index 1\n"
              "    in_voltage0_peak_raw: error: Unable to read from: " + dir +
                  "/in_voltage0_peak_raw: Is a directory\n"
              "    in_voltage0_raw = 17\n"
              "    in_voltage1_raw = 18\n"
              "    in_voltage_scale: error: Unable to read from: " + dir +
                  "/in_voltage_scale: Is a directory\n"
              "device 1: dac\n"
              "  channel out_voltage: direction out, type voltage, max index 0\n"
              "    out_voltage0_raw = 5\n");
}

TEST(MerrowLsJson, SampleTreeGivesTheDocumentedFields)
{
    const Result result = run({"--root", MERROW_SAMPLE_ROOT, "--values", "--json"});
    // The rest needs a document that can be parsed, so a failure ends the test here. The same goes
    // for the number of devices, which are indexed below.
    ASSERT_EQ(result.status, 0);
    const nlohmann::json doc = nlohmann::json::parse(result.out);
    EXPECT_EQ(doc.at("root"), MERROW_SAMPLE_ROOT);

    const nlohmann::json& devices = doc.at("devices");
    ASSERT_EQ(devices.size(), 5U);
    EXPECT_EQ(devices[0].at("index"), 0);
    EXPECT_EQ(devices[0].at("name"), "ad7124-4");
    // A missing label is given as an empty string. For currentTrigger there are three cases: the
    // name of the trigger, an empty string when none is set, and no key at all for a device
    // without a trigger directory.
    EXPECT_EQ(devices[0].at("label"), "");
    EXPECT_EQ(devices[0].at("currentTrigger"), "");
    EXPECT_EQ(devices[0].at("attributes"), nlohmann::json::parse(R"([
        {"file":"current_timestamp_clock","value":"realtime"},
        {"file":"sampling_frequency","value":"19200"}])"));
    EXPECT_EQ(devices[1].at("name"), "adxl345");
    EXPECT_FALSE(devices[1].contains("currentTrigger")); // no trigger directory
    EXPECT_EQ(devices[2].at("name"), "ad5686");
    EXPECT_EQ(devices[3].at("name"), "ads1015");
    EXPECT_EQ(devices[3].at("label"), "battery");
    EXPECT_EQ(devices[3].at("currentTrigger"), "sysfstrig0");
    EXPECT_EQ(devices[4].at("label"), "io-expander");

    const nlohmann::json& voltage = devices[0].at("channels").at(0);
    EXPECT_EQ(voltage.at("name"), "in_voltage");
    EXPECT_EQ(voltage.at("direction"), "in");
    EXPECT_EQ(voltage.at("type"), "voltage");
    EXPECT_EQ(voltage.at("maxIndex"), 3);
    // Seven files share this channel: four raw files, the offset, the scale and the list of
    // available scales.
    EXPECT_EQ(voltage.at("attributes").size(), 7U);
    // A file name is split into the channel, the index and the remaining words. in_voltage0_raw
    // gives in_voltage, 0 and raw.
    EXPECT_EQ(voltage.at("attributes").at(0), nlohmann::json::parse(R"(
        {"file":"in_voltage0_raw","index":0,"words":["raw"],"value":"8388608"})"));
    // A file shared by the whole channel has no number, so its index is -1, and scale_available is
    // split at the underscore into two words.
    EXPECT_EQ(voltage.at("attributes").at(6), nlohmann::json::parse(R"(
        {"file":"in_voltage_scale_available","index":-1,"words":["scale","available"],
         "value":"0.000298023 0.000149011 0.000074505 0.000037252 0.000018626 0.000009313 0.000004656 0.000002328"})"));

    const nlohmann::json& differential = devices[0].at("channels").at(1);
    EXPECT_EQ(differential.at("type"), "voltage0-voltage");
    // The index is the second number of the pair, as the first one is already part of the type
    // voltage0-voltage.
    EXPECT_EQ(differential.at("attributes"), nlohmann::json::parse(R"([
        {"file":"in_voltage0-voltage1_offset","index":1,"words":["offset"],"value":"-8388608"},
        {"file":"in_voltage0-voltage1_raw","index":1,"words":["raw"],"value":"8388096"},
        {"file":"in_voltage0-voltage1_scale","index":1,"words":["scale"],"value":"0.000298023"}])"));
    // The fourth file in the listing order is in_accel_x_calibbias, after the two sampling
    // frequency files and the scale. A modifier such as x is not part of the channel name but the
    // first of the words.
    EXPECT_EQ(devices[1].at("channels").at(0).at("attributes").at(3).at("words"),
              nlohmann::json::parse(R"(["x","calibbias"])"));

    const nlohmann::json& dac = devices[2].at("channels").at(0);
    EXPECT_EQ(dac.at("direction"), "out");
    EXPECT_EQ(devices[1].at("channels").at(0).at("maxIndex"), -1);

    EXPECT_EQ(doc.at("triggers"), nlohmann::json::parse(R"([{"index":0,"name":"sysfstrig0"}])"));
}

TEST(MerrowLsConverted, ShowsEachValueInItsUnit)
{
    const Result text = run({"--root", MERROW_SAMPLE_ROOT, "--converted"});
    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(text.err, "");
    // (raw + offset) * scale with the shared or the index's own factors, the
    // modifiers of the accelerometer, a temperature with its own offset.
    for (const char* line : {"    converted in_voltage2 = 312.5\n",
                             "    converted in_voltage0-voltage1 = -0.152588\n",
                             "    converted in_accel_z = 9.9963\n",
                             "    converted out_voltage2 = 2499.96\n",
                             "    converted in_voltage3 = 412\n",
                             "    converted in_temp8 = 24868.1\n"}) {
        // Worked examples: in_voltage2 is (9437184 - 8388608) * 0.000298023, about 312.4998,
        // printed with six digits as 312.5. in_temp8 is (819 - 753) * 376.78975, about 24868.1.
        // in_voltage3 belongs to ads1015 and uses its own scale: 206 * 2 = 412.
        EXPECT_NE(text.out.find(line), std::string::npos) << line << text.out;
    }
    // --converted does not bring in the plain files; they are printed when --values is given as
    // well. The JSON check below expects the same of the attributes key.
    EXPECT_EQ(text.out.find("in_voltage0_raw"), std::string::npos) << "values without --values";

    const Result json = run({"--root", MERROW_SAMPLE_ROOT, "--converted", "--json"});
    ASSERT_EQ(json.status, 0);
    const nlohmann::json doc = nlohmann::json::parse(json.out);
    const nlohmann::json& accel = doc.at("devices").at(1).at("channels").at(0);
    EXPECT_FALSE(accel.contains("attributes"));
    EXPECT_EQ(accel.at("converted").at(0).at("name"), "in_accel_x");
    // The axis is not a number, so the index is -1 and the modifier is given in word instead.
    // Together they tell apart the converted values of one channel.
    EXPECT_EQ(accel.at("converted").at(0).at("index"), -1);
    EXPECT_EQ(accel.at("converted").at(0).at("word"), "x");
    // JSON carries the value as a number without the rounding to six digits of the text output, so
    // it is compared as a double: -3 * 0.0383 is -0.1149.
    EXPECT_DOUBLE_EQ(accel.at("converted").at(0).at("value").get<double>(), -3 * 0.0383);
}

TEST(MerrowLsConverted, AValueThatCannotBeConvertedShowsItsError)
{
    TempTree tree;
    // The scale of voltage0 is a word, which std::stod refuses with an exception; its text, stod,
    // is what the listing shows. voltage1 has neither scale nor offset, and its value remains 18.
    // The failure of one value does not stop the next.
    tree.entry("iio:device0", "adc")
        .attr("iio:device0", "in_voltage0_raw", "17\n")
        .attr("iio:device0", "in_voltage0_scale", "fast\n")
        .attr("iio:device0", "in_voltage1_raw", "18\n");
    const Result result = run({"--root", tree.root(), "--converted"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "device 0: adc\n"
                          "  channel in_voltage: direction in, type voltage, max index 1\n"
                          "    converted in_voltage0: error: stod\n"
                          "    converted in_voltage1 = 18\n");
}

TEST(MerrowLsDevice, OwnFilesAndCurrentTriggerWithTheirErrors)
{
    TempTree tree;
    // The two devices show the two ends of the trigger line. On the first, current_trigger is a
    // directory and cannot be read, so the error takes the place of the name. On the second the
    // file is empty, which means that no trigger is set and prints (none).
    tree.entry("iio:device0", "adc")
        .attr("iio:device0", "label", "left\n")
        .attr("iio:device0", "sampling_frequency", "100\n")
        .attr("iio:device0", "in_voltage0_raw", "1\n")
        .dir("bus/iio/devices/iio:device0/trigger/current_trigger")
        .entry("iio:device1", "dac")
        .attr("iio:device1", "out_voltage0_raw", "2\n")
        .attr("iio:device1", "trigger/current_trigger", "");
    const std::string dir = tree.entryPath("iio:device0");
    const Result result = run({"--root", tree.root(), "--values"});
    EXPECT_EQ(result.status, 0);
    // The order within a device is fixed by this text: label, current trigger, its own attributes,
    // then the channels. The label and the trigger have lines of their own and do not appear again
    // as attributes.
    EXPECT_EQ(result.out, "device 0: adc\n"
                          "  label: left\n"
                          "  current trigger: error: Unable to read from: " + dir +
                              "/trigger/current_trigger: Is a directory\n"
                          "  attribute sampling_frequency = 100\n"
                          "  channel in_voltage: direction in, type voltage, max index 0\n"
                          "    in_voltage0_raw = 1\n"
                          "device 1: dac\n"
                          "  current trigger: (none)\n"
                          "  channel out_voltage: direction out, type voltage, max index 0\n"
                          "    out_voltage0_raw = 2\n");
}

TEST(MerrowLsJson, WithoutValuesChannelsHaveNoAttributes)
{
    // Without --values the key is left out altogether, so a reader can tell files that were not
    // asked for from a channel with an empty list.
    const Result result = run({"--json", "--root", MERROW_SAMPLE_ROOT});
    ASSERT_EQ(result.status, 0);
    const nlohmann::json doc = nlohmann::json::parse(result.out);
    for (const nlohmann::json& device : doc.at("devices"))
        for (const nlohmann::json& channel : device.at("channels"))
            EXPECT_FALSE(channel.contains("attributes")) << channel;
}

TEST(MerrowLsJson, ReadErrorsAndBytesThatAreNotUtf8)
{
    TempTree tree;
    // The name has two bytes that cannot occur in UTF-8, then a valid sequence of two bytes. The
    // scale ends in a lone 0xe9, which starts a longer sequence that never comes.
    tree.entry("iio:device0", "adc\xff\xfe-\xc3\xa9")
        .attr("iio:device0", "in_temp_input", "")
        .attr("iio:device0", "in_temp_scale", "caf\xe9\n")
        .entry("iio:device1", "");
    const Result result = run({"--root", tree.root(), "--json", "--values"});
    ASSERT_EQ(result.status, 0);
    const nlohmann::json doc = nlohmann::json::parse(result.out);
    // Each byte that is not part of valid UTF-8 becomes U+FFFD; valid
    // sequences (here U+00E9) pass unchanged.
    EXPECT_EQ(doc.at("devices").at(0).at("name"), "adc\xef\xbf\xbd\xef\xbf\xbd-\xc3\xa9");
    // A device with an empty name is still listed and does not count as an entry that cannot be
    // built; a missing name file does.
    EXPECT_EQ(doc.at("devices").at(1).at("name"), "");
    const nlohmann::json& attributes = doc.at("devices").at(0).at("channels").at(0).at("attributes");
    ASSERT_EQ(attributes.size(), 2U);
    EXPECT_EQ(attributes[0].at("file"), "in_temp_input");
    // An empty file fails the read without a failing system call, so only
    // the message before the system's text is fixed.
    const std::string error = attributes[0].at("error");
    const std::string expected = "Unable to read from: " + tree.entryPath("iio:device0") + "/in_temp_input: ";
    EXPECT_EQ(error.substr(0, expected.size()), expected);
    // An attribute has either a value or an error, never both. in_temp_input carries the error
    // here and in_temp_scale the value.
    EXPECT_FALSE(attributes[0].contains("value"));
    EXPECT_EQ(attributes[1].at("value"), "caf\xef\xbf\xbd");

    // The text output passes the bytes through untouched.
    const Result text = run({"--root", tree.root()});
    EXPECT_NE(text.out.find("device 0: adc\xff\xfe-\xc3\xa9\n"), std::string::npos) << text.out;
}

TEST(MerrowLsJson, EmptyDevicesDirectoryGivesEmptyLists)
{
    TempTree tree;
    // The directory exists but holds no entries. That is a success with two empty lists, in
    // contrast to a missing directory, which is an error with status 1.
    tree.devicesDir();
    const Result result = run({"--json", "--root", tree.root()});
    ASSERT_EQ(result.status, 0);
    // Comparing the whole document also shows that there are no other keys at the top level.
    EXPECT_EQ(nlohmann::json::parse(result.out),
              (nlohmann::json{{"root", tree.root()},
                              {"devices", nlohmann::json::array()},
                              {"triggers", nlohmann::json::array()}}));
}

// One command line that must fail, with its exit status and complete message. The label becomes
// part of the test's name, so it has to be unique in the suite and made of letters, digits or
// underscores.
struct StatusCase {
    const char* label;
    std::vector<std::string> args;
    int status;
    std::string err; // the whole of stderr
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of StatusCase. Without it a failing parameter would be shown as the raw bytes of the structure.
void PrintTo(const StatusCase& c, std::ostream* out)
{
    *out << c.label;
}

// The class has no members of its own; it ties the parameter type to the TEST_P body and to the
// instantiation below.
class MerrowLsStatus : public testing::TestWithParam<StatusCase> {};

TEST_P(MerrowLsStatus, ExitStatusAndMessage)
{
    const StatusCase& c = GetParam();
    const Result result = run(c.args);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err, c.err);
    // Nothing may reach stdout on these failures, so a program that reads the listing or the JSON
    // never gets half a document.
    EXPECT_EQ(result.out, "");
}

// Starts with a newline because it is appended to the message itself. It belongs to usage errors,
// status 2; a failure while reading the tree, status 1, comes without it.
const std::string tryHelp = "\nTry 'merrow-ls --help' for more information.\n";

// The first two cases are failures at run time and give status 1. With --json the error is still
// plain text on stderr. The others are usage errors with status 2, among them --root as the last
// word with nothing after it and --root= with an empty path.
INSTANTIATE_TEST_SUITE_P(
    Usage, MerrowLsStatus,
    testing::Values(
        StatusCase{"MissingRoot", {"--root", "/nonexistent-merrow-root"}, 1,
                   "merrow-ls: Unable to parse directory: /nonexistent-merrow-root/bus/iio/devices/: "
                   "No such file or directory\n"},
        StatusCase{"MissingRootInJson", {"--json", "--root", "/nonexistent-merrow-root"}, 1,
                   "merrow-ls: Unable to parse directory: /nonexistent-merrow-root/bus/iio/devices/: "
                   "No such file or directory\n"},
        StatusCase{"UnknownOption", {"--root", MERROW_SAMPLE_ROOT, "--verbose"}, 2,
                   "merrow-ls: unknown option '--verbose'" + tryHelp},
        StatusCase{"RootWithoutDirectory", {"--values", "--root"}, 2,
                   "merrow-ls: option '--root' needs a directory" + tryHelp},
        StatusCase{"EmptyRoot", {"--root="}, 2,
                   "merrow-ls: the root directory must not be empty" + tryHelp},
        StatusCase{"StrayArgument", {"extra"}, 2, "merrow-ls: unexpected argument 'extra'" + tryHelp}),
    [](const testing::TestParamInfo<StatusCase>& info) { return std::string(info.param.label); });

TEST(MerrowLsStatusLibrary, AnEntryThatCannotBeBuiltIsReportedAndTheOthersAreListed)
{
    TempTree tree;
    // iio:device1 is a directory without a name file, between a good device and a trigger. Both of
    // those must still be printed, while the status becomes 1 and the message names the entry and
    // then the file.
    tree.entry("iio:device0", "adc").dir("bus/iio/devices/iio:device1").entry("trigger0", "t0");
    const Result result = run({"--root", tree.root(), "--values"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "device 0: adc\ntrigger 0: t0\n");
    EXPECT_EQ(result.err, "merrow-ls: " + tree.entryPath("iio:device1") + ": Unable to open file: " +
                              tree.entryPath("iio:device1") + "/name: No such file or directory\n");
}

// One entry that the library cannot build, next to a device and a trigger
// that it can: the bad one costs one line on stderr, never the listing.
struct BadEntryCase {
    const char* label;
    // A plain function pointer, so the lambdas in the table cannot capture anything. Each gets the
    // tree as its argument and adds its one bad entry to it.
    void (*make)(TempTree&);
    std::string entry;  // the entry as escaped in the message
    std::string reason; // what follows "<entry path>: "; {dir} stands for the entry path
};

// Prints the label in place of the raw bytes, as for StatusCase.
void PrintTo(const BadEntryCase& c, std::ostream* out)
{
    *out << c.label;
}

class MerrowLsBadEntry : public testing::TestWithParam<BadEntryCase> {};

TEST_P(MerrowLsBadEntry, IsReportedInOneLineAndTheRestIsListed)
{
    const BadEntryCase& c = GetParam();
    TempTree tree;
    // These two good entries are the same for all cases, which is why the expected listing does
    // not depend on the parameter. A bad entry must not reuse iio:device0 or trigger0.
    tree.entry("iio:device0", "adc").attr("iio:device0", "in_voltage0_raw", "7\n")
        .entry("trigger0", "t0");
    c.make(tree);
    // The listing is made with and without --values. The bad entry has to be reported in both, as
    // it already fails when the entry is built and not only when values are read.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--root", tree.root()}, {"--root", tree.root(), "--values"}}) {
        const Result result = run(args);
        EXPECT_EQ(result.status, 1);
        const std::string expectedOut =
            args.size() == 3 ? "device 0: adc\n"
                               "  channel in_voltage: direction in, type voltage, max index 0\n"
                               "    in_voltage0_raw = 7\n"
                               "trigger 0: t0\n"
                             : "device 0: adc\n"
                               "  channel in_voltage: direction in, type voltage, max index 0\n"
                               "trigger 0: t0\n";
        EXPECT_EQ(result.out, expectedOut);
        // The path is put together by hand from the escaped name. For trigger2 followed by a
        // newline the message shows \x0a, while the directory on disk has the real character.
        const std::string dir = tree.root() + "/bus/iio/devices/" + c.entry;
        std::string reason = c.reason;
        // The table is built before any tree exists, so its texts carry {dir} and the path is
        // filled in here. Only the first occurrence is replaced, and 5 is the length of the
        // marker. Reasons without it, such as stoi, stay as they are.
        const std::size_t at = reason.find("{dir}");
        if (at != std::string::npos)
            reason.replace(at, 5, dir);
        EXPECT_EQ(result.err, "merrow-ls: " + dir + ": " + reason + "\n");
    }
}

// RemovedWhileListed uses a link to nowhere: the directory lists it, but nothing can be opened
// through it. In the two cases with odd file names the channel name leads to no file: in_voltage
// is no prefix of in__voltage0_raw, and [0-9] as a pattern means one digit and not the brackets
// themselves. 99999999999 does not fit an int, so std::stoi throws.
INSTANTIATE_TEST_SUITE_P(
    Entries, MerrowLsBadEntry,
    testing::Values(
        BadEntryCase{"NoNameFile", [](TempTree& t) { t.dir("bus/iio/devices/iio:device1"); },
                     "iio:device1", "Unable to open file: {dir}/name: No such file or directory"},
        BadEntryCase{"RemovedWhileListed",
                     [](TempTree& t) { t.symlink("bus/iio/devices/iio:device5", "../../../gone"); },
                     "iio:device5", "Unable to open file: {dir}/name: No such file or directory"},
        BadEntryCase{"DoubleUnderscoreInAFile",
                     [](TempTree& t) { t.entry("iio:device1", "odd").attr("iio:device1", "in__voltage0_raw", "1\n"); },
                     "iio:device1", "No entries found for the channel in_voltage"},
        BadEntryCase{"GlobCharactersInAFile",
                     [](TempTree& t) { t.entry("iio:device1", "odd").attr("iio:device1", "in_x[0-9]_raw", "1\n"); },
                     "iio:device1", "No entries found for the channel in_x[0-9]"},
        BadEntryCase{"IndexOutOfRange", [](TempTree& t) { t.entry("iio:device99999999999", "big"); },
                     "iio:device99999999999", "stoi"},
        BadEntryCase{"NoIndex", [](TempTree& t) { t.entry("iio:device", "none"); },
                     "iio:device", "Argument does not contain an index"},
        BadEntryCase{"NewlineInTheEntryName", [](TempTree& t) { t.entry("trigger2\n", "nl"); },
                     "trigger2\\x0a", "Argument does not contain an index"}),
    [](const testing::TestParamInfo<BadEntryCase>& info) { return std::string(info.param.label); });

TEST(MerrowLsStatusLibrary, ErrorsAreOneLineWhateverTheBytesOfThePath)
{
    // The path holds a newline and an escape sequence. Printed as they are, they would split the
    // message and act on a terminal, so stderr shows them as \x0a and \x1b without --escape being
    // given.
    const Result missing = run({"--root", "/nonexistent\nmerrow\x1b[2J"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err, "merrow-ls: Unable to parse directory: /nonexistent\\x0amerrow\\x1b[2J"
                           "/bus/iio/devices/: No such file or directory\n");

    // The same holds for an unknown option that is quoted back in a usage error. The newlines
    // around the hint are the tool's own and stay real ones.
    const Result usage = run({"--bad\noption"});
    EXPECT_EQ(usage.status, 2);
    EXPECT_EQ(usage.err, "merrow-ls: unknown option '--bad\\x0aoption'" + tryHelp);
}

TEST(MerrowLsText, FilesOfChannelsWithGlobCharactersComeFromTheGrouping)
{
    // As patterns, in_[ab]* and in_a\b* name other files: in_a_raw and
    // in_ab_raw. The grouping puts each file under its own channel only.
    TempTree tree;
    // One channel for each file, with names that differ in the characters that mean something in a
    // pattern. The doubled backslash in the source is a single one in the file name.
    tree.entry("iio:device0", "globs")
        .attr("iio:device0", "in_[ab]_raw", "1\n")
        .attr("iio:device0", "in_a_raw", "2\n")
        .attr("iio:device0", "in_a\\b_raw", "3\n")
        .attr("iio:device0", "in_ab_raw", "4\n")
        .attr("iio:device0", "in_a?_raw", "5\n");
    const Result result = run({"--root", tree.root(), "--values"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    // The order is by byte here, as there are no digits: the bracket comes before the letter a,
    // and after in_a follow the question mark, the backslash and the letter b. The backslash is
    // printed as it is because escaping was not asked for.
    EXPECT_EQ(result.out, "device 0: globs\n"
                          "  channel in_[ab]: direction in, type [ab], max index -1\n"
                          "    in_[ab]_raw = 1\n"
                          "  channel in_a: direction in, type a, max index -1\n"
                          "    in_a_raw = 2\n"
                          "  channel in_a?: direction in, type a?, max index -1\n"
                          "    in_a?_raw = 5\n"
                          "  channel in_a\\b: direction in, type a\\b, max index -1\n"
                          "    in_a\\b_raw = 3\n"
                          "  channel in_ab: direction in, type ab, max index -1\n"
                          "    in_ab_raw = 4\n");
}

TEST(MerrowLsText, EntriesChannelsAndFilesInNaturalOrder)
{
    TempTree tree;
    // Entries, channels and files are all added in an order other than the expected one, with
    // numbers on both sides of 10. An order by text would put in_voltage10_raw before
    // in_voltage2_raw and trigger10 before trigger9.
    tree.entry("iio:device10", "ten").entry("iio:device2", "two")
        .attr("iio:device2", "in_voltage10_raw", "10\n")
        .attr("iio:device2", "in_voltage2_raw", "2\n")
        .attr("iio:device2", "in_voltage_scale", "1\n")
        .attr("iio:device2", "in_voltage10-voltage9_raw", "0\n")
        .attr("iio:device2", "in_voltage3-voltage4_raw", "0\n")
        .entry("trigger10", "t10").entry("trigger9", "t9");
    const Result result = run({"--root", tree.root(), "--values"});
    EXPECT_EQ(result.status, 0);
    // The channels are ordered by the number in their name, 3 before 10. The max index is taken
    // from the second number of the pair, so in_voltage10-voltage has 9 and not 10.
    EXPECT_EQ(result.out, "device 2: two\n"
                          "  channel in_voltage: direction in, type voltage, max index 10\n"
                          "    in_voltage2_raw = 2\n"
                          "    in_voltage10_raw = 10\n"
                          "    in_voltage_scale = 1\n"
                          "  channel in_voltage3-voltage: direction in, type voltage3-voltage, max index 4\n"
                          "    in_voltage3-voltage4_raw = 0\n"
                          "  channel in_voltage10-voltage: direction in, type voltage10-voltage, max index 9\n"
                          "    in_voltage10-voltage9_raw = 0\n"
                          "device 10: ten\n"
                          "trigger 9: t9\n"
                          "trigger 10: t10\n");
}

// A name and a value that would clear the screen and set the window title.
const std::string hostileName = "evil\x1b]0;pwned\x07\x1b[2J";
// Has a carriage return, a DEL and U+009B, the single character form of the sequence that starts
// with ESC and a bracket. The literal is in two parts because the digits 31 would otherwise be
// read as part of the hex escape.
const std::string hostileValue = "1\r2\x7f\xc2\x9b" "31m";

// Puts the control characters in the two places where text from the tree is printed: the name of a
// device and the value of a file. The newline added to the value ends the file and is not part of
// the printed value.
void makeHostileTree(TempTree& tree)
{
    tree.entry("iio:device0", hostileName).attr("iio:device0", "in_temp_input", hostileValue + "\n");
}

// The same tree as it must look when escaped. The newlines that end the lines come from the tool
// and remain real newlines; only the text from the files is changed.
const std::string escapedListing = "device 0: evil\\x1b]0;pwned\\x07\\x1b[2J\n"
                                   "  channel in_temp: direction in, type temp, max index -1\n"
                                   "    in_temp_input = 1\\x0d2\\x7f\\xc2\\x9b31m\n";

TEST(MerrowLsEscape, ControlCharactersOnRequestAndNeverInJson)
{
    TempTree tree;
    makeHostileTree(tree);
    const Result escaped = run({"--root", tree.root(), "--values", "--escape"});
    EXPECT_EQ(escaped.status, 0);
    EXPECT_EQ(escaped.out, escapedListing);

    // Into a file or a pipe the bytes pass as they are unless asked.
    const Result raw = run({"--root", tree.root(), "--values"});
    // The text is expected unchanged because runTool sends stdout to a file and not to a terminal,
    // and a script reading it would want the bytes that the tree holds.
    EXPECT_EQ(raw.out, "device 0: " + hostileName + "\n"
                       "  channel in_temp: direction in, type temp, max index -1\n"
                       "    in_temp_input = " + hostileValue + "\n");

    // JSON escapes control characters itself; --escape leaves it alone.
    const Result json = run({"--root", tree.root(), "--values", "--json", "--escape"});
    EXPECT_EQ(json.status, 0);
    const nlohmann::json doc = nlohmann::json::parse(json.out);
    // Parsing gives back the name and value as they are in the files. Had --escape been applied
    // first, the parsed strings would contain the backslash forms instead.
    EXPECT_EQ(doc.at("devices").at(0).at("name"), hostileName);
    EXPECT_EQ(doc.at("devices").at(0).at("channels").at(0).at("attributes").at(0).at("value"), hostileValue);
    // The parsed values alone would not show this: the document as printed must not contain a raw
    // ESC byte.
    EXPECT_EQ(json.out.find('\x1b'), std::string::npos);
}

TEST(MerrowLsEscape, ATerminalOnStandardOutputGetsEscapedText)
{
    TempTree tree;
    makeHostileTree(tree);
    // The arguments are those of the raw run in the test above, without --escape. Only the kind of
    // stdout differs, so the terminal alone must turn the escaping on.
    const Result result = runOnTerminal({"--root", tree.root(), "--values"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, escapedListing);
}

TEST(MerrowLsHelp, PrintsUsageOnStdoutAndSucceeds)
{
    // The root does not exist, so a status of 0 shows that --help is answered before the tree is
    // looked at, although it comes after --root on the command line.
    const Result result = run({"--root", "/nonexistent-merrow-root", "--help"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    // The usage line has to be the very first text on stdout. A new option must be added to this
    // line too.
    EXPECT_EQ(result.out.rfind("Usage: merrow-ls [--root DIR] [--values] [--converted] [--json] [--escape] [--watch]\n", 0), 0U)
        << result.out;
}

} // namespace
