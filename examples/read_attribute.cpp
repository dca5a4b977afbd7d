// SPDX-License-Identifier: MIT
// Reads one channel attribute of a device found by name:
//   read-attribute ROOT DEVICE TYPE INDEX ATTRIBUTE
// for example: read-attribute /sys ad7124-4 voltage 0 raw
#include <iio/merrow.hpp>

#include <cstdlib>
#include <exception>
#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 6) {
        std::cerr << "usage: read-attribute ROOT DEVICE TYPE INDEX ATTRIBUTE\n";
        return 2;
    }
    try {
        iio::Device device = iio::Discovery::findByName(argv[2], iio::Device::DEVICE, argv[1]);
        iio::Channel& channel = device.getChannel(argv[3]);
        std::cout << channel.get<std::string>(std::atoi(argv[4]), argv[5]) << '\n';
    } catch (const std::exception& error) {
        std::cerr << "read-attribute: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
