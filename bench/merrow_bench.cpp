// SPDX-License-Identifier: MIT
// Every library operation beside the raw system calls that do the same work
// on the same file. Library rows are named lib/..., their baselines raw/...;
// bench/run pairs them up and prints the ratios of the medians.

#include "BenchRows.hpp"
#include "BenchTree.hpp"
#include "CaptureBench.hpp"
#include "ModelBench.hpp"

#include <iio/merrow.hpp>

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using merrow_bench::BenchTree;

// A real read-only sysfs attribute for the read rows, where the machine has it.
constexpr const char* kSysfsDir = "/sys/devices/system/cpu";
// Kept apart from the directory because SysfsDir::readValue takes the two separately, while the
// raw rows join them into one path.
constexpr const char* kSysfsFile = "online";

// The generated trees, made on first use and removed at the end of the run.
class Trees {
public:
    // Returns the tree for this pair of counts, building it at the first request. The benchmark
    // library may call a row's body several times while it settles on an iteration count, and the
    // cache spares it from writing the files again. The reference stays valid while other trees
    // are added, since the map holds pointers.
    BenchTree& get(int devices, int types)
    {
        // Looking up a new key inserts an empty pointer. If building the tree throws, the entry
        // stays empty and the next request tries again.
        std::unique_ptr<BenchTree>& tree = trees_[{devices, types}];
        if (!tree)
            tree = std::make_unique<BenchTree>(devices, types);
        return *tree;
    }
    void clear() { trees_.clear(); }

private:
    std::map<std::pair<int, int>, std::unique_ptr<BenchTree>> trees_;
};

// The tree of the single-operation rows: one device with four input channel
// types and one output channel.
constexpr int kOneDeviceTypes = 4;

// --- The raw system calls ---------------------------------------------------

// open + read + close of an attribute, its text converted with strtod. False
// when a system call fails.
bool rawReadNumber(const char* path, double& value)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // One byte is held back from read for the terminator that strtod needs.
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    if (n <= 0)
        return false;
    buffer[n] = '\0';
    // strtod stops at the first character that does not belong to a number, so the trailing
    // newline does no harm, and text without a leading number gives 0.
    value = std::strtod(buffer, nullptr);
    return true;
}

// open for writing with truncation + write + close.
bool rawWrite(const char* path, const char* text, std::size_t size)
{
    // Without O_CREAT the file has to exist already, as a sysfs attribute would.
    const int fd = ::open(path, O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, text, size) == static_cast<ssize_t>(size);
    // close comes first in the condition so that the descriptor is released even after a short
    // write. Success needs both calls to succeed.
    return ::close(fd) == 0 && written;
}

// opendir/readdir/closedir with fnmatch: the number of matching entries, or -1.
long rawList(const char* dirPath, const char* pattern)
{
    DIR* dir = ::opendir(dirPath);
    if (dir == nullptr)
        return -1;
    long matches = 0;
    while (const dirent* entry = ::readdir(dir)) {
        // fnmatch returns 0 for a match.
        if (::fnmatch(pattern, entry->d_name, 0) == 0)
            ++matches;
    }
    ::closedir(dir);
    return matches;
}

// The true limit of building one Device: the name read (open, read, close),
// one listing of the directory, and the grouping in memory in plain code,
// which gives the same channels and highest indices as the library's rule
// on the generated trees (whose channel names are no prefixes of each other).
struct OnePass {
    // Both paths are prepared by the constructor, so run() spends its time on system calls and
    // grouping. The discovery row overwrites them for each entry it finds.
    std::string namePath;
    std::string dirPath;

    OnePass(const BenchTree& tree, int index)
        : namePath(tree.devicePath(index) + "/name"), dirPath(tree.devicePath(index))
    {
    }

    // The channels (name, highest index) in the order of their first file.
    bool run(std::vector<std::pair<std::string, int>>& channels) const
    {
        // Clearing lets a caller reuse one vector across iterations, and the vector keeps its
        // capacity.
        channels.clear();
        const int fd = ::open(namePath.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        ::close(fd);
        if (n <= 0)
            return false;
        // Builds the device name as a string without its last byte, the newline, and keeps the
        // compiler from discarding that work.
        benchmark::DoNotOptimize(std::string(buffer, static_cast<std::size_t>(n) - 1));
        DIR* dir = ::opendir(dirPath.c_str());
        if (dir == nullptr)
            return false;
        while (const dirent* entry = ::readdir(dir)) {
            // The view points into the directory entry and is good only until the next readdir, so
            // a name that is kept gets copied into a string below.
            const std::string_view file(entry->d_name);
            const std::size_t first = file.find('_');
            // A channel file has at least two underscores, as in in_voltage0_raw. This drops name,
            // dev, scan_elements and sampling_frequency.
            if (first == std::string_view::npos || file.find('_', first + 1) == std::string_view::npos)
                continue;
            const std::string_view direction = file.substr(0, first);
            // Rejects names that pass the underscore test without being channels, such as
            // sampling_frequency_available and current_timestamp_clock.
            if (direction != "in" && direction != "out")
                continue;
            const std::size_t second = file.find('_', first + 1);
            // The part between the first two underscores: voltage0 for in_voltage0_raw, voltage
            // for in_voltage_scale.
            std::string_view kind = file.substr(first + 1, second - first - 1);
            // Walks back over trailing digits, so that digits ends up as the length of the part
            // before them: 7 for voltage0.
            std::size_t digits = kind.size();
            while (digits > 0 && kind[digits - 1] >= '0' && kind[digits - 1] <= '9')
                --digits;
            // -1 stands for a file without an index, such as in_voltage_scale. It can never
            // replace an index already found, because only a larger one does.
            int index = -1;
            if (digits > 0 && digits < kind.size())
                index = std::atoi(std::string(kind.substr(digits)).c_str());
            // A part made up of digits alone is kept whole, as cutting it would leave an empty
            // kind.
            if (digits > 0)
                kind = kind.substr(0, digits);
            // Joins direction and kind again without the index. For in_voltage0_raw, first is 2
            // and kind has 7 characters, so the first 10 characters give in_voltage.
            const std::string_view name = file.substr(0, first + 1 + kind.size());
            // A linear search keeps the channels in the order of their first file. The lists stay
            // short, 21 channels at most in the generated trees.
            auto channel = channels.begin();
            while (channel != channels.end() && channel->first != name)
                ++channel;
            if (channel == channels.end()) {
                channels.emplace_back(std::string(name), index);
            } else if (index > channel->second) {
                // With the files 0 to 3 of a channel, the entry ends at 3 whatever order readdir
                // returns them in.
                channel->second = index;
            }
        }
        ::closedir(dir);
        return true;
    }
};

// Whether a library Device and the one pass agree on the channels of the
// device @p index of @p tree.
bool sameChannels(const BenchTree& tree, int index)
{
    // Guards the raw rows: their times mean something only if the plain grouping finds what the
    // library finds. It runs before the timing loop.
    std::vector<std::pair<std::string, int>> raw;
    if (!OnePass(tree, index).run(raw))
        return false;
    iio::Device device(tree.devicePath(index), iio::Device::DEVICE);
    std::vector<std::pair<std::string, int>> library;
    for (const iio::Channel& channel : device.getChannels())
        library.emplace_back(channel.getName(), channel.getMaxIndex());
    // Compares the order of the channels as well as their names and highest indices.
    return library == raw;
}

bool sysfsReadable()
{
    // Only the success of the read counts, not the number. A CPU list like 0-7 converts to 0,
    // since strtod stops at the dash, and is still readable.
    double value = 0;
    const std::string path = std::string(kSysfsDir) + '/' + kSysfsFile;
    return rawReadNumber(path.c_str(), value);
}

// --- Benchmark bodies --------------------------------------------------------

void rawRead(benchmark::State& state, const std::string& path)
{
    for (auto _ : state) {
        double value = 0;
        // The break is needed because SkipWithError alone does not end a range-based benchmark
        // loop.
        if (!rawReadNumber(path.c_str(), value)) {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(value);
    }
}

void rawWriteText(benchmark::State& state, const std::string& path, const std::string& text)
{
    // The size is passed along, so exactly the bytes of text are written, with no newline or
    // terminator.
    for (auto _ : state) {
        if (!rawWrite(path.c_str(), text.data(), text.size())) {
            state.SkipWithError("write failed");
            break;
        }
    }
}

// One pwrite at offset 0 of the value that the InfoWriter rows write, as
// std::to_chars formats it, and on an ordinary file the cut to its length.
void rawPwrite(benchmark::State& state, const std::string& path, bool trim, double value = 1234.5)
{
    // The file is opened once, outside the loop, and without O_TRUNC, so each iteration overwrites
    // the previous text in place.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        state.SkipWithError("open failed");
        return;
    }
    for (auto _ : state) {
        // The formatting is part of the timed work. With six significant digits, 1234.5 becomes
        // the six characters "1234.5".
        char text[64];
        const std::to_chars_result formatted =
            std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
        const auto size = static_cast<std::size_t>(formatted.ptr - text);
        // pwrite leaves bytes beyond the new text alone, so a longer old value would keep its
        // tail. With trim set, ftruncate cuts the file to the new size, 6 for "1234.5".
        if (::pwrite(fd, text, size, 0) != static_cast<ssize_t>(size) ||
            (trim && ::ftruncate(fd, static_cast<off_t>(size)) != 0)) {
            state.SkipWithError("write failed");
            break;
        }
    }
    ::close(fd);
}

void rawPread(benchmark::State& state, const std::string& path)
{
    // One descriptor serves all iterations, which takes open and close out of the measurement.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        state.SkipWithError("open failed");
        return;
    }
    char buffer[4096];
    for (auto _ : state) {
        // Reading at offset 0 gives the value from its start each time, since pread does not use
        // or move the file position.
        const ssize_t n = ::pread(fd, buffer, sizeof buffer - 1, 0);
        if (n <= 0) {
            state.SkipWithError("pread failed");
            break;
        }
        buffer[n] = '\0';
        benchmark::DoNotOptimize(std::strtod(buffer, nullptr));
    }
    ::close(fd);
}

void libInfoReader(benchmark::State& state, const std::string& path)
{
    // The reader is created once, so the loop times read() alone, as rawPread does with its open
    // descriptor.
    iio::InfoReader reader(path);
    for (auto _ : state)
        benchmark::DoNotOptimize(reader.read());
}

void libReadValue(benchmark::State& state, const std::string& dirPath, const std::string& file)
{
    // The directory object is built once, while the file name is passed on every call, so looking
    // up the file is part of the timed work.
    iio::SysfsDir dir(dirPath);
    for (auto _ : state)
        benchmark::DoNotOptimize(dir.readValue(file));
}

void registerSingleOperations(Trees& trees)
{
    // Everything on the output channel out_voltage and the input channel
    // in_voltage of device 0 of the one-device tree.
    auto device = [&trees]() -> std::string { return trees.get(1, kOneDeviceTypes).devicePath(0); };

    // Each body captures the small device function and calls it at run time. Registering therefore
    // writes no files, and a row that a filter leaves out does not cause its tree to be made.
    merrow_bench::registerRow("lib/Channel::get<double>", [device](benchmark::State& state) {
        iio::SysfsDir dir(device());
        iio::Channel channel(dir, "in_voltage");
        for (auto _ : state)
            benchmark::DoNotOptimize(channel.get<double>(0, "raw"));
    });
    merrow_bench::registerRow("lib/Channel::get<int>", [device](benchmark::State& state) {
        iio::SysfsDir dir(device());
        iio::Channel channel(dir, "in_voltage");
        for (auto _ : state)
            benchmark::DoNotOptimize(channel.get<int>(0, "raw"));
    });
    merrow_bench::registerRow("lib/SysfsDir::readValue", [device](benchmark::State& state) {
        libReadValue(state, device(), "in_voltage0_raw");
    });
    merrow_bench::registerRow("raw/open+read+close+strtod", [device](benchmark::State& state) {
        rawRead(state, device() + "/in_voltage0_raw");
    });

    // The write rows go to the output channel, so the input values that the read rows use stay as
    // the tree set them.
    merrow_bench::registerRow("lib/Channel::set(int)", [device](benchmark::State& state) {
        iio::SysfsDir dir(device());
        iio::Channel channel(dir, "out_voltage");
        for (auto _ : state)
            channel.set(0, "raw", 1234);
    });
    merrow_bench::registerRow("lib/Channel::set(string)", [device](benchmark::State& state) {
        iio::SysfsDir dir(device());
        iio::Channel channel(dir, "out_voltage");
        const std::string value = "1234";
        for (auto _ : state)
            channel.set(0, "raw", value);
    });
    // Baseline for both the int and the string row, which set the same value.
    merrow_bench::registerRow("raw/open(O_TRUNC)+write+close \"1234\"",
                                 [device](benchmark::State& state) {
                                     rawWriteText(state, device() + "/out_voltage0_raw", "1234");
                                 });
    merrow_bench::registerRow("lib/Channel::set(double)", [device](benchmark::State& state) {
        iio::SysfsDir dir(device());
        iio::Channel channel(dir, "out_voltage");
        for (auto _ : state)
            channel.set(0, "raw", 0.805664);
    });
    // Writes eight characters instead of four, to match the value of the double row.
    merrow_bench::registerRow("raw/open(O_TRUNC)+write+close \"0.805664\"",
                                 [device](benchmark::State& state) {
                                     rawWriteText(state, device() + "/out_voltage0_raw", "0.805664");
                                 });

    merrow_bench::registerRow("lib/Channel::exists", [device](benchmark::State& state) {
        iio::SysfsDir dir(device());
        iio::Channel channel(dir, "in_voltage");
        for (auto _ : state)
            benchmark::DoNotOptimize(channel.exists(0, "raw"));
    });
    // The path is joined before the loop, so only the system call is timed.
    merrow_bench::registerRow("raw/stat", [device](benchmark::State& state) {
        const std::string path = device() + "/in_voltage0_raw";
        struct stat status;
        for (auto _ : state)
            benchmark::DoNotOptimize(::stat(path.c_str(), &status));
    });

    merrow_bench::registerRow("lib/InfoReader::read", [device](benchmark::State& state) {
        libInfoReader(state, device() + "/in_voltage0_raw");
    });
    merrow_bench::registerRow("raw/pread+strtod", [device](benchmark::State& state) {
        rawPread(state, device() + "/in_voltage0_raw");
    });

    merrow_bench::registerRow("lib/InfoWriter::write", [device](benchmark::State& state) {
        iio::InfoWriter writer(device() + "/out_voltage0_raw");
        for (auto _ : state)
            writer.write(1234.5);
    });
    // The generated files are ordinary ones, so the old text has to be cut off, hence trim is
    // true.
    merrow_bench::registerRow("raw/pwrite+ftruncate", [device](benchmark::State& state) {
        rawPwrite(state, device() + "/out_voltage0_raw", true);
    });

    // The grouping listing of a Device and the listing of one channel.
    for (const char* pattern : {"*_*_*", "in_voltage*"}) {
        // In the one-device tree "*_*_*" matches 28 names: 24 input channel files, 2 output files,
        // sampling_frequency_available and current_timestamp_clock. "in_voltage*" matches 6, the
        // four raw files, the scale and the offset.
        const std::string suffix = std::string("(\"") + pattern + "\")";
        merrow_bench::registerRow(("lib/SysfsDir::listFiles" + suffix).c_str(),
                                     [device, pattern](benchmark::State& state) {
                                         iio::SysfsDir dir(device());
                                         for (auto _ : state)
                                             benchmark::DoNotOptimize(dir.listFiles(pattern));
                                     });
        merrow_bench::registerRow(("raw/opendir+readdir+fnmatch+closedir" + suffix).c_str(),
                                     [device, pattern](benchmark::State& state) {
                                         const std::string dir = device();
                                         for (auto _ : state)
                                             benchmark::DoNotOptimize(rawList(dir.c_str(), pattern));
                                     });
    }

}

// A Device with 1 to 20 input channel types beside its output channel.
void registerDevices(Trees& trees)
{
    // Each count gets a tree of its own with a single device. 20 uses the whole type table in
    // BenchTree.cpp, and a larger number would make the tree's constructor throw.
    for (int types : {1, 2, 5, 10, 20}) {
        const std::string suffix = "/" + std::to_string(types) + "t";
        merrow_bench::registerRow("lib/Device" + suffix, [&trees, types](benchmark::State& state) {
            const std::string path = trees.get(1, types).devicePath(0);
            for (auto _ : state) {
                // Construction sits inside the loop because it is what this row measures; the
                // object is also destroyed in each iteration.
                iio::Device built(path, iio::Device::DEVICE);
                benchmark::DoNotOptimize(built.getChannels().data());
            }
        });
        merrow_bench::registerRow("raw/one pass" + suffix, [&trees, types](benchmark::State& state) {
            const BenchTree& tree = trees.get(1, types);
            // The check has to come before the loop. A disagreement ends the row with an error, so
            // no ratio is printed against work that differs.
            if (!sameChannels(tree, 0)) {
                state.SkipWithError("the one pass and the library disagree");
                return;
            }
            const OnePass raw(tree, 0);
            // Shared by all iterations, as run() clears it first.
            std::vector<std::pair<std::string, int>> channels;
            for (auto _ : state) {
                if (!raw.run(channels)) {
                    state.SkipWithError("device listing failed");
                    break;
                }
                benchmark::DoNotOptimize(channels.data());
            }
        });
    }
}

void registerSysfsReads()
{
    // The file is tried at registration, so on a machine without it these rows do not appear at
    // all, instead of failing.
    if (!sysfsReadable())
        return;
    const std::string path = std::string(kSysfsDir) + '/' + kSysfsFile;
    merrow_bench::registerRow("lib/SysfsDir::readValue [sysfs]", [](benchmark::State& state) {
        libReadValue(state, kSysfsDir, kSysfsFile);
    });
    merrow_bench::registerRow("raw/open+read+close+strtod [sysfs]",
                                 [path](benchmark::State& state) { rawRead(state, path); });
    merrow_bench::registerRow("lib/InfoReader::read [sysfs]",
                                 [path](benchmark::State& state) { libInfoReader(state, path); });
    merrow_bench::registerRow("raw/pread+strtod [sysfs]",
                                 [path](benchmark::State& state) { rawPread(state, path); });
}

// Discovery of 1 to 512 devices of two input channel types each, against the
// devices listing and one pass per device.
constexpr int kDiscoveryTypes = 2;

// A writable sysfs attribute for the write rows: MERROW_BENCH_SYSFS_WRITE, or
// ksm's sleep_millisecs where the machine lets it be written. Both rows write
// the value it holds, so nothing changes.
void registerSysfsWrites()
{
    const char* chosen = std::getenv("MERROW_BENCH_SYSFS_WRITE");
    const std::string path = chosen != nullptr ? chosen : "/sys/kernel/mm/ksm/sleep_millisecs";
    double value = 0;
    // The current value is read once, here, and later written back by both rows. Without read
    // access or write permission neither row is registered.
    if (!rawReadNumber(path.c_str(), value) || ::access(path.c_str(), W_OK) != 0)
        return;
    merrow_bench::registerRow("lib/InfoWriter::write [sysfs]", [path, value](benchmark::State& state) {
        iio::InfoWriter writer(path);
        for (auto _ : state)
            writer.write(value);
    });
    merrow_bench::registerRow("raw/pwrite [sysfs]", [path, value](benchmark::State& state) {
        // trim is false because a sysfs attribute takes each write as a whole value and has no old
        // text to cut off.
        rawPwrite(state, path, false, value);
    });
}

void registerDiscovery(Trees& trees)
{
    // The trees differ only in the number of devices, which shows how the cost grows with it. The
    // 512-device tree is written when a row first asks for it.
    for (int devices : {1, 16, 128, 512}) {
        const std::string suffix = "/" + std::to_string(devices) + "dev";
        merrow_bench::registerRow(
            "lib/Discovery::getList" + suffix, [&trees, devices](benchmark::State& state) {
                // The root is passed to getList so that it searches the generated tree and not the
                // machine's own /sys.
                const std::string root = trees.get(devices, kDiscoveryTypes).root();
                for (auto _ : state) {
                    std::vector<iio::Device> list = iio::Discovery::getList(iio::Device::DEVICE, root);
                    benchmark::DoNotOptimize(list.data());
                }
            });
        merrow_bench::registerRow(
            "raw/devices listing+one pass each" + suffix, [&trees, devices](benchmark::State& state) {
                const BenchTree& tree = trees.get(devices, kDiscoveryTypes);
                // Checking the last device alone is enough for a sample, as the constructor gives
                // every device of a tree the same channel files.
                if (!sameChannels(tree, devices - 1)) {
                    state.SkipWithError("the one pass and the library disagree");
                    return;
                }
                const std::string devicesDir = tree.devicesDir();
                std::vector<std::vector<std::pair<std::string, int>>> found;
                for (auto _ : state) {
                    found.clear();
                    DIR* dir = ::opendir(devicesDir.c_str());
                    if (dir == nullptr) {
                        state.SkipWithError("listing failed");
                        break;
                    }
                    bool ok = true;
                    while (const dirent* entry = ::readdir(dir)) {
                        // The first 10 characters decide, which skips trigger0 as well as the .
                        // and .. entries.
                        if (std::strncmp(entry->d_name, "iio:device", 10) != 0)
                            continue;
                        // The constructor fills in the paths of device 0, and the next two lines
                        // point the object at the entry just listed.
                        OnePass raw(tree, 0);
                        raw.dirPath = devicesDir + entry->d_name;
                        raw.namePath = raw.dirPath + "/name";
                        found.emplace_back();
                        // After one failure no further device is read, but found still grows by
                        // one entry each time. The size alone would not reveal the failure, so ok
                        // is tested too.
                        ok = ok && raw.run(found.back());
                    }
                    ::closedir(dir);
                    // Every device of the tree must have been listed, so a partial listing is not
                    // timed as a full one.
                    if (!ok || found.size() != static_cast<std::size_t>(devices)) {
                        state.SkipWithError("listing failed");
                        break;
                    }
                    benchmark::DoNotOptimize(found.data());
                }
            });
    }
}

} // namespace

// Registers the rows first, then lets the benchmark library parse the command line and run those
// selected. The bodies hold references to trees, so it has to outlive the run; it is destroyed
// when main returns, which deletes the generated directories.
int main(int argc, char** argv)
{
    Trees trees;
    registerSingleOperations(trees);
    registerDevices(trees);
    registerSysfsReads();
    registerSysfsWrites();
    registerDiscovery(trees);
    merrow_bench::registerCaptureOperations();
    // The model rows get the same one-device tree as the single operations, passed as a function
    // so that it is still built on first use.
    merrow_bench::registerModelOperations(
        [&trees] { return trees.get(1, kOneDeviceTypes).devicePath(0); });

    benchmark::Initialize(&argc, argv);
    // An unknown option ends the program before any row runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Building a tree or calling the library can throw. Catching here prints the reason and
    // returns normally from main, so the trees are still destroyed and their directories removed.
    try {
        benchmark::RunSpecifiedBenchmarks();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "merrow_bench: %s\n", error.what());
        return 1;
    }
    benchmark::Shutdown();
    return 0;
}
