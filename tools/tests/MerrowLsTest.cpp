// SPDX-License-Identifier: MIT
// merrow-ls run as a separate process: its output, its JSON and its exit
// status, on the shipped sample tree and on temporary trees.
#include "support/TempTree.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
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

struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs merrow-ls with @p args, its stdout and stderr captured in files of a
// scratch tree.
Result run(const std::vector<std::string>& args)
{
    TempTree scratch;
    const std::string outPath = scratch.path("out");
    const std::string errPath = scratch.path("err");
    std::vector<std::string> argvStrings{MERROW_LS};
    argvStrings.insert(argvStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : argvStrings)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    const pid_t child = ::fork();
    if (child == 0) {
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0)
            ::_exit(126);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    Result result;
    int status = 0;
    if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    result.out = slurp(outPath);
    result.err = slurp(errPath);
    return result;
}

const char* const sampleWithValues = R"(device 0: ad7124-4
  channel in_voltage: direction in, type voltage, max index 3
    in_voltage0_raw = 8388608
    in_voltage1_raw = 8389120
    in_voltage2_raw = 9437184
    in_voltage3_raw = 8126464
    in_voltage_offset = -8388608
    in_voltage_scale = 0.000298023
    in_voltage_scale_available = 0.000298023 0.000149011 0.000074505 0.000037252 0.000018626 0.000009313 0.000004656 0.000002328
  channel in_voltage0-voltage: direction in, type voltage0-voltage, max index 1
    in_voltage0-voltage1_raw = 8388096
device 1: adxl345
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
trigger 0: sysfstrig0
)";

TEST(MerrowLsText, SampleTreeWithValuesPrintsEveryChannelFileUnderItsOwnChannel)
{
    const Result result = run({"--root", MERROW_SAMPLE_ROOT, "--values"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, sampleWithValues);
}

TEST(MerrowLsText, WithoutValuesListsEntriesAndChannelsOnly)
{
    const Result result = run({"--root=" MERROW_SAMPLE_ROOT});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "device 0: ad7124-4\n"
                          "  channel in_voltage: direction in, type voltage, max index 3\n"
                          "  channel in_voltage0-voltage: direction in, type voltage0-voltage, max index 1\n"
                          "device 1: adxl345\n"
                          "  channel in_accel: direction in, type accel, max index -1\n"
                          "device 2: ad5686\n"
                          "  channel out_voltage: direction out, type voltage, max index 3\n"
                          "trigger 0: sysfstrig0\n");
}

TEST(MerrowLsText, EntriesAreShownByIndexWhateverTheDirectoryOrder)
{
    TempTree tree;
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
    tree.file("devices/platform/adc/iio:device0/name", "bmp280\n")
        .file("devices/platform/adc/iio:device0/in_pressure_input", "100.658\n")
        .file("devices/platform/adc/iio:device0/in_temp_input", "21450\n")
        .file("devices/trigger0/name", "bmp280-dev0\n")
        .devicesDir()
        .symlink("bus/iio/devices/iio:device0", "../../../devices/platform/adc/iio:device0")
        .symlink("bus/iio/devices/trigger0", "../../../devices/trigger0");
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
    tree.entry("iio:device0", "adc")
        .attr("iio:device0", "in_voltage0_raw", "17\n")
        .dir("bus/iio/devices/iio:device0/in_voltage0_peak_raw")
        .attr("iio:device0", "in_voltage1_raw", "18\n")
        .dir("bus/iio/devices/iio:device0/in_voltage_scale")
        .entry("iio:device1", "dac")
        .attr("iio:device1", "out_voltage0_raw", "5\n");
    const std::string dir = tree.entryPath("iio:device0");
    const Result result = run({"--root", tree.root(), "--values"});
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
    ASSERT_EQ(result.status, 0);
    const nlohmann::json doc = nlohmann::json::parse(result.out);
    EXPECT_EQ(doc.at("root"), MERROW_SAMPLE_ROOT);

    const nlohmann::json& devices = doc.at("devices");
    ASSERT_EQ(devices.size(), 3U);
    EXPECT_EQ(devices[0].at("index"), 0);
    EXPECT_EQ(devices[0].at("name"), "ad7124-4");
    EXPECT_EQ(devices[1].at("name"), "adxl345");
    EXPECT_EQ(devices[2].at("name"), "ad5686");

    const nlohmann::json& voltage = devices[0].at("channels").at(0);
    EXPECT_EQ(voltage.at("name"), "in_voltage");
    EXPECT_EQ(voltage.at("direction"), "in");
    EXPECT_EQ(voltage.at("type"), "voltage");
    EXPECT_EQ(voltage.at("maxIndex"), 3);
    EXPECT_EQ(voltage.at("attributes").size(), 7U);
    EXPECT_EQ(voltage.at("attributes").at(0),
              (nlohmann::json{{"file", "in_voltage0_raw"}, {"value", "8388608"}}));

    const nlohmann::json& differential = devices[0].at("channels").at(1);
    EXPECT_EQ(differential.at("type"), "voltage0-voltage");
    EXPECT_EQ(differential.at("attributes"),
              (nlohmann::json::parse(R"([{"file":"in_voltage0-voltage1_raw","value":"8388096"}])")));

    const nlohmann::json& dac = devices[2].at("channels").at(0);
    EXPECT_EQ(dac.at("direction"), "out");
    EXPECT_EQ(devices[1].at("channels").at(0).at("maxIndex"), -1);

    EXPECT_EQ(doc.at("triggers"), nlohmann::json::parse(R"([{"index":0,"name":"sysfstrig0"}])"));
}

TEST(MerrowLsJson, WithoutValuesChannelsHaveNoAttributes)
{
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
    EXPECT_EQ(doc.at("devices").at(1).at("name"), "");
    const nlohmann::json& attributes = doc.at("devices").at(0).at("channels").at(0).at("attributes");
    ASSERT_EQ(attributes.size(), 2U);
    EXPECT_EQ(attributes[0].at("file"), "in_temp_input");
    // An empty file fails the read without a failing system call, so only
    // the message before the system's text is fixed.
    const std::string error = attributes[0].at("error");
    const std::string expected = "Unable to read from: " + tree.entryPath("iio:device0") + "/in_temp_input: ";
    EXPECT_EQ(error.substr(0, expected.size()), expected);
    EXPECT_FALSE(attributes[0].contains("value"));
    EXPECT_EQ(attributes[1].at("value"), "caf\xef\xbf\xbd");

    // The text output passes the bytes through untouched.
    const Result text = run({"--root", tree.root()});
    EXPECT_NE(text.out.find("device 0: adc\xff\xfe-\xc3\xa9\n"), std::string::npos) << text.out;
}

TEST(MerrowLsJson, EmptyDevicesDirectoryGivesEmptyLists)
{
    TempTree tree;
    tree.devicesDir();
    const Result result = run({"--json", "--root", tree.root()});
    ASSERT_EQ(result.status, 0);
    EXPECT_EQ(nlohmann::json::parse(result.out),
              (nlohmann::json{{"root", tree.root()},
                              {"devices", nlohmann::json::array()},
                              {"triggers", nlohmann::json::array()}}));
}

struct StatusCase {
    const char* label;
    std::vector<std::string> args;
    int status;
    std::string err; // the whole of stderr
};

void PrintTo(const StatusCase& c, std::ostream* out)
{
    *out << c.label;
}

class MerrowLsStatus : public testing::TestWithParam<StatusCase> {};

TEST_P(MerrowLsStatus, ExitStatusAndMessage)
{
    const StatusCase& c = GetParam();
    const Result result = run(c.args);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.out, "");
}

const std::string tryHelp = "\nTry 'merrow-ls --help' for more information.\n";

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

TEST(MerrowLsStatusLibrary, AnEntryThatCannotBeBuiltFailsTheWholeListingNamingTheFile)
{
    TempTree tree;
    tree.entry("iio:device0", "adc").dir("bus/iio/devices/iio:device1");
    const Result result = run({"--root", tree.root(), "--values"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "merrow-ls: Unable to open file: " + tree.entryPath("iio:device1") +
                              "/name: No such file or directory\n");
}

TEST(MerrowLsHelp, PrintsUsageOnStdoutAndSucceeds)
{
    const Result result = run({"--root", "/nonexistent-merrow-root", "--help"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out.rfind("Usage: merrow-ls [--root DIR] [--values] [--json]\n", 0), 0U) << result.out;
}

} // namespace
