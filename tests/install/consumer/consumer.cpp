// SPDX-License-Identifier: MIT
// A program outside the project that uses the installed library: discovery,
// the exported get<> specialisations, a reader, and exceptions thrown inside
// the shared library and caught here by type.
#include <iio/merrow.hpp>

#include <iostream>
#include <stdexcept>
#include <string>
#include <system_error>

// Results are only printed, not compared here, so exit status 0 does not mean the values are
// right. An exception outside the two try blocks leaves main uncaught and ends the program
// abnormally.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: consumer ROOT\n";
        return 2;
    }
    const std::string root = argv[1];
    std::cout << "devices " << iio::Discovery::getList(iio::Device::DEVICE, root).size() << '\n';
    std::cout << "triggers " << iio::Discovery::getList(iio::Device::TRIGGER, root).size() << '\n';

    iio::Device adc = iio::Discovery::findByName("ad7124-4", iio::Device::DEVICE, root);
    iio::Channel& voltage = adc.getChannel("voltage");
    std::cout << "max index " << voltage.getMaxIndex() << '\n';
    // Index -1 means the file name carries no number: for an input channel this reads
    // in_voltage_scale, while index 1 with "raw" reads in_voltage1_raw.
    std::cout << "scale " << voltage.get<double>(-1, "scale") << '\n';
    std::cout << "raw " << voltage.get<int>(1, "raw") << '\n';
    std::cout << "available " << voltage.getAvailableValues(-1, "scale").substr(0, 11) << '\n';
    std::cout << "name " << iio::Device(root + "/bus/iio/devices/trigger0", iio::Device::TRIGGER).getName()
              << '\n';
    iio::InfoReader reader = voltage.getInfoReader(2, "raw");
    // read() gives a double, which the stream would print with six significant digits, 1234567 as
    // 1.23457e+06; the cast drops any fraction and prints it whole.
    std::cout << "reader " << static_cast<long>(reader.read()) << '\n';

    // The device's own files, labels and converted values.
    std::cout << "sampling_frequency " << adc.getAttribute<int>("sampling_frequency") << '\n';
    iio::Device labelled = iio::Discovery::findByLabel("battery", iio::Device::DEVICE, root);
    std::cout << "label " << labelled.getLabel() << " " << labelled.getName() << '\n';
    std::cout << "converted " << labelled.getChannel("voltage", iio::Channel::IN).getConverted(3)
              << '\n';

    try {
        // If this call returned, nothing would be printed, so a missing logic_error line is the
        // only sign.
        adc.getChannel("accel");
    } catch (const std::logic_error& error) {
        std::cout << "logic_error " << error.what() << '\n';
    }
    try {
        voltage.get<std::string>(7, "raw");
    } catch (const std::system_error& error) {
        // Prints 1 when the code is equivalent to ENOENT, 0 for another system error.
        std::cout << "system_error " << (error.code() == std::errc::no_such_file_or_directory) << '\n';
    }
    return 0;
}
