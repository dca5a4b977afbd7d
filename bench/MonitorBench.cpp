// SPDX-License-Identifier: MIT
// The monitor's cost per uevent beside the one system call that receives it:
// a datagram sent through a socket pair (standing in for the kernel's
// socket, which only the kernel may send to) is received by recv(2) alone,
// and by the monitor's reader, which also checks and parses it and, for an
// arrival, looks for the entry's name file. Each iteration sends the
// datagram first, in both.
#include "monitor/UeventReader.hpp"

#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

std::string message(const std::string& action)
{
    const std::string path = "/devices/platform/i2c-stub/i2c-0/0-0048/iio:device3";
    std::string text = action + "@" + path;
    for (const std::string& pair : {"ACTION=" + action, "DEVPATH=" + path, std::string("SUBSYSTEM=iio"),
                                    std::string("DEVNAME=iio:device3"), std::string("DEVTYPE=iio_device"),
                                    std::string("SEQNUM=2113")}) {
        text.push_back('\0');
        text += pair;
    }
    text.push_back('\0');
    return text;
}

struct Pair {
    int fds[2] = {-1, -1};
    Pair() { ::socketpair(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds); }
    ~Pair()
    {
        ::close(fds[1]);
    }
};

// A root with bus/iio/devices/iio:device3/name, so that an arrival finds its
// name file at once.
std::string makeRoot()
{
    const char* base = std::getenv("MERROW_BENCH_TMPDIR");
    std::string root = base != nullptr ? base : (::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp");
    root += "/merrow-monitor-bench";
    for (const char* dir : {"", "/bus", "/bus/iio", "/bus/iio/devices", "/bus/iio/devices/iio:device3"})
        ::mkdir((root + dir).c_str(), 0755);
    std::ofstream(root + "/bus/iio/devices/iio:device3/name") << "ads1015\n";
    return root;
}

void rawRecv(benchmark::State& state)
{
    Pair pair;
    const std::string text = message("add");
    char buffer[8193];
    for (auto _ : state) {
        ::send(pair.fds[1], text.data(), text.size(), 0);
        benchmark::DoNotOptimize(::recv(pair.fds[0], buffer, sizeof buffer, MSG_DONTWAIT));
    }
    ::close(pair.fds[0]);
}

void libReceive(benchmark::State& state, const std::string& action)
{
    Pair pair;
    iio::UeventReader reader(pair.fds[0], makeRoot(), std::chrono::milliseconds(1000), iio::Senders::ANY);
    const std::string text = message(action);
    for (auto _ : state) {
        ::send(pair.fds[1], text.data(), text.size(), 0);
        benchmark::DoNotOptimize(reader.receive());
    }
}

} // namespace

BENCHMARK(rawRecv)->Name("raw/send+recv uevent");
BENCHMARK_CAPTURE(libReceive, remove, std::string("remove"))->Name("lib/send+DeviceMonitor::receive remove");
BENCHMARK_CAPTURE(libReceive, add, std::string("add"))->Name("lib/send+DeviceMonitor::receive add");
BENCHMARK_MAIN();
