#include "channel/AttributeName.hpp"

namespace iio {

std::string composeAttributeName(const std::string& channel, int index,
                                 std::initializer_list<std::string> words)
{
    std::string name = channel;
    if (index != -1)
        name += std::to_string(index);
    for (const std::string& word : words) {
        name += '_';
        name += word;
    }
    return name;
}

} // namespace iio
