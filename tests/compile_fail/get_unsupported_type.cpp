// SPDX-License-Identifier: MIT
// Must not compile: Channel::get exists for int, double and std::string only.
#include <iio/merrow.hpp>

float readAsFloat(iio::Channel& channel)
{
    return channel.get<float>(0, "raw");
}

int main()
{
    return 0;
}
