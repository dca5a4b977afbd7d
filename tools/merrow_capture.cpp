// SPDX-License-Identifier: MIT
// merrow-capture: captures scans from the buffer of an IIO device and prints
// them as CSV, JSON or the raw bytes.
//
// Built on libmerrow's public API alone. Errors are one line on stderr that
// names the file, with the library's message.
#include "capture/Options.hpp"
#include "capture/Output.hpp"
#include "ls/Escape.hpp"

#include <iio/Buffer.hpp>
#include <iio/Capture.hpp>
#include <iio/Discovery.hpp>
#include <iio/SysfsDir.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

namespace {

volatile std::sig_atomic_t interrupted = 0;

extern "C" void onSignal(int /*signal*/)
{
    interrupted = 1;
}

// INT and TERM end the capture through the normal path, which disables the
// buffer and restores the elements; a closed output pipe is a write error.
void handleSignals()
{
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

struct Target {
    std::string path;
    std::string name;
};

Target findDevice(const std::string& root, const std::string& device)
{
    const std::string devices = root + "/bus/iio/devices/";
    if (device.compare(0, 10, "iio:device") == 0) {
        Target target{devices + device, ""};
        target.name = iio::SysfsDir(target.path).readValue("name");
        return target;
    }
    const iio::Device found = iio::Discovery::findByName(device, iio::Device::DEVICE, root);
    return Target{devices + "iio:device" + std::to_string(found.getIdx()), found.getName()};
}

int capture(const merrowcapture::Options& options)
{
    const Target target = findDevice(options.root, options.device);
    const iio::Buffer buffer(target.path);
    std::vector<std::string> names = options.channels;
    if (names == std::vector<std::string>{"all"}) {
        names.clear();
        for (const iio::ScanElement& element : buffer.getElements())
            names.push_back(element.name);
    }
    iio::Capture::Options settings;
    settings.length = options.bufferLength;
    settings.watermark = options.watermark;
    settings.trigger = options.trigger;
    settings.node = options.node;
    iio::Capture capture(buffer, names, settings);

    const std::unique_ptr<merrowcapture::ScanWriter> writer = merrowcapture::makeWriter(
        options.format, capture.getLayout(), options.scaled, {target.name, capture.getNodePath()}, stdout);
    merrowcapture::Progress progress(stderr, options.samples, ::isatty(STDERR_FILENO) == 1 && options.samples >= 1000);
    writer->begin();

    // Blocks of up to 4096 scans, each from one read(2) where the device has
    // them; waits in slices of at most 100 ms so that a signal is seen soon.
    const unsigned long block = std::min<unsigned long>(options.samples, 4096);
    std::vector<std::uint8_t> scans(block * capture.getScanSize());
    using Clock = std::chrono::steady_clock;
    unsigned long done = 0;
    auto lastScan = Clock::now();
    while (done < options.samples) {
        if (interrupted != 0) {
            progress.finish();
            throw std::runtime_error("Interrupted after " + std::to_string(done) + " of " +
                                     std::to_string(options.samples) + " scans from: " + capture.getNodePath());
        }
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastScan).count();
        const int slice = static_cast<int>(std::max<long long>(0, std::min<long long>(100, options.timeoutMs - waited)));
        std::size_t got = 0;
        try {
            got = capture.read(scans.data(), std::min(block, options.samples - done), slice);
        } catch (const std::system_error& error) {
            if (error.code() == std::errc::timed_out && waited + slice < options.timeoutMs)
                continue;
            progress.finish();
            throw;
        }
        if (got == 0) {
            progress.finish();
            throw std::runtime_error("Recording ended after " + std::to_string(done) + " of " +
                                     std::to_string(options.samples) + " scans: " + capture.getNodePath());
        }
        writer->write(scans.data(), got);
        done += got;
        lastScan = Clock::now();
        progress.update(done);
    }
    progress.finish();
    writer->end();
    capture.stop(); // reports a buffer that cannot be disabled
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const merrowcapture::ParsedArguments parsed =
        merrowcapture::parseArguments(std::vector<std::string>(argv + 1, argv + argc));
    if (parsed.help) {
        std::fputs(merrowcapture::usageText, stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (!parsed.usageError.empty()) {
        std::fprintf(stderr, "merrow-capture: %s\nTry 'merrow-capture --help' for more information.\n",
                     merrowls::escapeControls(parsed.usageError).c_str());
        return 2;
    }
    handleSignals();
    try {
        return capture(parsed.options);
    } catch (const std::exception& error) {
        std::fflush(stdout);
        std::fprintf(stderr, "merrow-capture: %s\n", merrowls::escapeControls(error.what()).c_str());
        return 1;
    }
}
