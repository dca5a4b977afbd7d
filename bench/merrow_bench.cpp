// SPDX-License-Identifier: MIT
// Every library operation beside the raw system calls that do the same work
// on the same file. Library rows are named lib/..., their baselines raw/...;
// bench/run pairs them up and prints the ratios of the medians.

#include "BenchTree.hpp"
#include "CaptureBench.hpp"
#include "ModelBench.hpp"

#include <iio/merrow.hpp>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <string>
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
constexpr const char* kSysfsFile = "online";

// The generated trees, made on first use and removed at the end of the run.
class Trees {
public:
    BenchTree& get(int devices, int types)
    {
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
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    if (n <= 0)
        return false;
    buffer[n] = '\0';
    value = std::strtod(buffer, nullptr);
    return true;
}

// open for writing with truncation + write + close.
bool rawWrite(const char* path, const char* text, std::size_t size)
{
    const int fd = ::open(path, O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, text, size) == static_cast<ssize_t>(size);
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
        if (::fnmatch(pattern, entry->d_name, 0) == 0)
            ++matches;
    }
    ::closedir(dir);
    return matches;
}

// What building one Device costs in system calls: the name read, one listing
// for the grouping and one listing per channel.
struct RawDevice {
    std::string namePath;
    std::string dirPath;
    std::vector<std::string> channelPatterns;

    RawDevice(const BenchTree& tree, int index)
        : namePath(tree.devicePath(index) + "/name"), dirPath(tree.devicePath(index))
    {
        for (const std::string& channel : tree.channelNames())
            channelPatterns.push_back(channel + '*');
    }

    bool run() const
    {
        const int fd = ::open(namePath.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        ::close(fd);
        if (n <= 0)
            return false;
        benchmark::DoNotOptimize(buffer);
        if (rawList(dirPath.c_str(), "*_*_*") < 0)
            return false;
        for (const std::string& pattern : channelPatterns) {
            if (rawList(dirPath.c_str(), pattern.c_str()) < 0)
                return false;
        }
        return true;
    }
};

bool sysfsReadable()
{
    double value = 0;
    const std::string path = std::string(kSysfsDir) + '/' + kSysfsFile;
    return rawReadNumber(path.c_str(), value);
}

// --- Benchmark bodies --------------------------------------------------------

void rawRead(benchmark::State& state, const std::string& path)
{
    for (auto _ : state) {
        double value = 0;
        if (!rawReadNumber(path.c_str(), value)) {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(value);
    }
}

void rawWriteText(benchmark::State& state, const std::string& path, const std::string& text)
{
    for (auto _ : state) {
        if (!rawWrite(path.c_str(), text.data(), text.size())) {
            state.SkipWithError("write failed");
            break;
        }
    }
}

void rawSeekRead(benchmark::State& state, const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        state.SkipWithError("open failed");
        return;
    }
    char buffer[4096];
    for (auto _ : state) {
        if (::lseek(fd, 0, SEEK_SET) != 0) {
            state.SkipWithError("lseek failed");
            break;
        }
        const ssize_t n = ::read(fd, buffer, sizeof buffer - 1);
        if (n <= 0) {
            state.SkipWithError("read failed");
            break;
        }
        buffer[n] = '\0';
        benchmark::DoNotOptimize(std::strtod(buffer, nullptr));
    }
    ::close(fd);
}

void rawPread(benchmark::State& state, const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        state.SkipWithError("open failed");
        return;
    }
    char buffer[4096];
    for (auto _ : state) {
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
    iio::InfoReader reader(path);
    for (auto _ : state)
        benchmark::DoNotOptimize(reader.read());
}

void libReadValue(benchmark::State& state, const std::string& dirPath, const std::string& file)
{
    iio::SysfsDir dir(dirPath);
    for (auto _ : state)
        benchmark::DoNotOptimize(dir.readValue(file));
}

void registerSingleOperations(Trees& trees)
{
    // Everything on the output channel out_voltage and the input channel
    // in_voltage of device 0 of the one-device tree.
    auto device = [&trees]() -> std::string { return trees.get(1, kOneDeviceTypes).devicePath(0); };

    benchmark::RegisterBenchmark("lib/Channel::get<double>", [device](benchmark::State& state) {
        iio::SysfsDir dir(device());
        iio::Channel channel(dir, "in_voltage");
        for (auto _ : state)
            benchmark::DoNotOptimize(channel.get<double>(0, "raw"));
    });
    benchmark::RegisterBenchmark("lib/SysfsDir::readValue", [device](benchmark::State& state) {
        libReadValue(state, device(), "in_voltage0_raw");
    });
    benchmark::RegisterBenchmark("raw/open+read+close+strtod", [device](benchmark::State& state) {
        rawRead(state, device() + "/in_voltage0_raw");
    });

    benchmark::RegisterBenchmark("lib/Channel::set(int)", [device](benchmark::State& state) {
        iio::SysfsDir dir(device());
        iio::Channel channel(dir, "out_voltage");
        for (auto _ : state)
            channel.set(0, "raw", 1234);
    });
    benchmark::RegisterBenchmark("lib/Channel::set(string)", [device](benchmark::State& state) {
        iio::SysfsDir dir(device());
        iio::Channel channel(dir, "out_voltage");
        const std::string value = "1234";
        for (auto _ : state)
            channel.set(0, "raw", value);
    });
    benchmark::RegisterBenchmark("raw/open(O_TRUNC)+write+close \"1234\"",
                                 [device](benchmark::State& state) {
                                     rawWriteText(state, device() + "/out_voltage0_raw", "1234");
                                 });
    benchmark::RegisterBenchmark("lib/Channel::set(double)", [device](benchmark::State& state) {
        iio::SysfsDir dir(device());
        iio::Channel channel(dir, "out_voltage");
        for (auto _ : state)
            channel.set(0, "raw", 0.805664);
    });
    benchmark::RegisterBenchmark("raw/open(O_TRUNC)+write+close \"0.805664\"",
                                 [device](benchmark::State& state) {
                                     rawWriteText(state, device() + "/out_voltage0_raw", "0.805664");
                                 });

    benchmark::RegisterBenchmark("lib/Channel::exists", [device](benchmark::State& state) {
        iio::SysfsDir dir(device());
        iio::Channel channel(dir, "in_voltage");
        for (auto _ : state)
            benchmark::DoNotOptimize(channel.exists(0, "raw"));
    });
    benchmark::RegisterBenchmark("raw/stat", [device](benchmark::State& state) {
        const std::string path = device() + "/in_voltage0_raw";
        struct stat status;
        for (auto _ : state)
            benchmark::DoNotOptimize(::stat(path.c_str(), &status));
    });

    benchmark::RegisterBenchmark("lib/InfoReader::read", [device](benchmark::State& state) {
        libInfoReader(state, device() + "/in_voltage0_raw");
    });
    benchmark::RegisterBenchmark("raw/lseek+read+strtod", [device](benchmark::State& state) {
        rawSeekRead(state, device() + "/in_voltage0_raw");
    });
    benchmark::RegisterBenchmark("raw/pread+strtod", [device](benchmark::State& state) {
        rawPread(state, device() + "/in_voltage0_raw");
    });

    benchmark::RegisterBenchmark("lib/InfoWriter::write", [device](benchmark::State& state) {
        iio::InfoWriter writer(device() + "/out_voltage0_raw");
        for (auto _ : state)
            writer.write(1234.5);
    });
    benchmark::RegisterBenchmark("raw/lseek+write+ftruncate", [device](benchmark::State& state) {
        const std::string path = device() + "/out_voltage0_raw";
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) {
            state.SkipWithError("open failed");
            return;
        }
        const char text[] = "1234.5";
        const std::size_t size = sizeof text - 1;
        for (auto _ : state) {
            if (::lseek(fd, 0, SEEK_SET) != 0 ||
                ::write(fd, text, size) != static_cast<ssize_t>(size) ||
                ::ftruncate(fd, static_cast<off_t>(size)) != 0) {
                state.SkipWithError("write failed");
                break;
            }
        }
        ::close(fd);
    });

    // The grouping listing of a Device and the listing of one channel.
    for (const char* pattern : {"*_*_*", "in_voltage*"}) {
        const std::string suffix = std::string("(\"") + pattern + "\")";
        benchmark::RegisterBenchmark(("lib/SysfsDir::listFiles" + suffix).c_str(),
                                     [device, pattern](benchmark::State& state) {
                                         iio::SysfsDir dir(device());
                                         for (auto _ : state)
                                             benchmark::DoNotOptimize(dir.listFiles(pattern));
                                     });
        benchmark::RegisterBenchmark(("raw/opendir+readdir+fnmatch+closedir" + suffix).c_str(),
                                     [device, pattern](benchmark::State& state) {
                                         const std::string dir = device();
                                         for (auto _ : state)
                                             benchmark::DoNotOptimize(rawList(dir.c_str(), pattern));
                                     });
    }

    benchmark::RegisterBenchmark("lib/Device", [device](benchmark::State& state) {
        const std::string path = device();
        for (auto _ : state) {
            iio::Device built(path, iio::Device::DEVICE);
            benchmark::DoNotOptimize(built.getChannels().data());
        }
    });
    benchmark::RegisterBenchmark("raw/name read+listings", [&trees](benchmark::State& state) {
        const RawDevice raw(trees.get(1, kOneDeviceTypes), 0);
        for (auto _ : state) {
            if (!raw.run()) {
                state.SkipWithError("device listing failed");
                break;
            }
        }
    });
}

void registerSysfsReads()
{
    if (!sysfsReadable())
        return;
    const std::string path = std::string(kSysfsDir) + '/' + kSysfsFile;
    benchmark::RegisterBenchmark("lib/SysfsDir::readValue [sysfs]", [](benchmark::State& state) {
        libReadValue(state, kSysfsDir, kSysfsFile);
    });
    benchmark::RegisterBenchmark("raw/open+read+close+strtod [sysfs]",
                                 [path](benchmark::State& state) { rawRead(state, path); });
    benchmark::RegisterBenchmark("lib/InfoReader::read [sysfs]",
                                 [path](benchmark::State& state) { libInfoReader(state, path); });
    benchmark::RegisterBenchmark("raw/lseek+read+strtod [sysfs]",
                                 [path](benchmark::State& state) { rawSeekRead(state, path); });
    benchmark::RegisterBenchmark("raw/pread+strtod [sysfs]",
                                 [path](benchmark::State& state) { rawPread(state, path); });
}

void registerDiscovery(Trees& trees)
{
    // Few channel types: one input type and the output channel; many: sixteen.
    const std::pair<const char*, int> shapes[] = {{"few", 1}, {"many", 16}};
    for (const auto& [shapeName, types] : shapes) {
        for (int devices : {1, 16, 128}) {
            const std::string suffix =
                "/" + std::to_string(devices) + "dev/" + shapeName;
            const int typeCount = types;
            benchmark::RegisterBenchmark(
                ("lib/Discovery::getList" + suffix).c_str(),
                [&trees, devices, typeCount](benchmark::State& state) {
                    const std::string root = trees.get(devices, typeCount).root();
                    for (auto _ : state) {
                        std::vector<iio::Device> list =
                            iio::Discovery::getList(iio::Device::DEVICE, root);
                        benchmark::DoNotOptimize(list.data());
                    }
                    state.counters["per_device"] = benchmark::Counter(
                        devices, benchmark::Counter::kIsIterationInvariantRate |
                                     benchmark::Counter::kInvert);
                });
            benchmark::RegisterBenchmark(
                ("raw/devices listing+device listings" + suffix).c_str(),
                [&trees, devices, typeCount](benchmark::State& state) {
                    const BenchTree& tree = trees.get(devices, typeCount);
                    const std::string devicesDir = tree.devicesDir();
                    std::vector<RawDevice> raw;
                    for (int d = 0; d < devices; ++d)
                        raw.emplace_back(tree, d);
                    for (auto _ : state) {
                        bool ok = rawList(devicesDir.c_str(), "iio:device*") == devices;
                        for (const RawDevice& device : raw)
                            ok = ok && device.run();
                        if (!ok) {
                            state.SkipWithError("listing failed");
                            break;
                        }
                    }
                    state.counters["per_device"] = benchmark::Counter(
                        devices, benchmark::Counter::kIsIterationInvariantRate |
                                     benchmark::Counter::kInvert);
                });
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    Trees trees;
    registerSingleOperations(trees);
    registerSysfsReads();
    registerDiscovery(trees);
    merrow_bench::registerCaptureOperations();
    merrow_bench::registerModelOperations(
        [&trees] { return trees.get(1, kOneDeviceTypes).devicePath(0); });

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    try {
        benchmark::RunSpecifiedBenchmarks();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "merrow_bench: %s\n", error.what());
        return 1;
    }
    benchmark::Shutdown();
    return 0;
}
