// SPDX-License-Identifier: MIT
// splitString on any text and delimiter (the first byte), compared with the
// pieces that std::getline reads from a string stream, empty ones dropped.

#include <iio/Utils.hpp>

#include "FuzzCheck.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const char delimiter = static_cast<char>(data[0]);
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);

    std::vector<std::string> expected;
    std::istringstream stream(text);
    std::string piece;
    while (std::getline(stream, piece, delimiter)) {
        if (!piece.empty())
            expected.push_back(piece);
    }

    try {
        const std::vector<std::string> pieces = iio::splitString(text, delimiter);
        MERROW_FUZZ_CHECK(pieces == expected);
    } catch (...) {
        std::fprintf(stderr, "splitString threw\n");
        std::abort();
    }
    return 0;
}
