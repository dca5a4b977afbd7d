// SPDX-License-Identifier: MIT
// Polls one channel's raw value and prints it converted with the channel's
// offset (when it has one) and scale:
//   poll-channel ROOT DEVICE TYPE INDEX COUNT [INTERVAL_MS]
// for example: poll-channel /sys ad7124-4 voltage 2 10 100
#include <iio/merrow.hpp>

#include <chrono>
#include <exception>
#include <iomanip>
#include <iostream>
#include <string>
#include <thread>

int main(int argc, char** argv)
{
    if (argc != 6 && argc != 7) {
        std::cerr << "usage: poll-channel ROOT DEVICE TYPE INDEX COUNT [INTERVAL_MS]\n";
        return 2;
    }
    try {
        const std::string root = argv[1];
        const int index = std::stoi(argv[4]);
        const int count = std::stoi(argv[5]);
        const std::chrono::milliseconds interval(argc == 7 ? std::stoi(argv[6]) : 100);

        // The device is found by the content of its "name" file; the channel
        // by its type (voltage finds in_voltage or out_voltage).
        iio::Device device = iio::Discovery::findByName(argv[2], iio::Device::DEVICE, root);
        iio::Channel& channel = device.getChannel(argv[3]);

        // Scale and offset are shared by all indices (index -1) and do not
        // change while we poll, so they are read once.
        const double scale = channel.get<double>(-1, "scale");
        const double offset = channel.exists(-1, "offset") ? channel.get<double>(-1, "offset") : 0.0;

        // The reader keeps the raw file open and re-reads it from its start.
        iio::InfoReader raw = channel.getInfoReader(index, "raw");
        for (int i = 0; i < count; ++i) {
            if (i > 0)
                std::this_thread::sleep_for(interval);
            const double value = raw.read();
            std::cout << device.getName() << ' ' << argv[3] << index << ": raw "
                      << std::setprecision(12) << value << " -> " << std::setprecision(6)
                      << (value + offset) * scale << '\n';
        }
    } catch (const std::exception& error) {
        std::cerr << "poll-channel: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
