// SPDX-License-Identifier: MIT
// parseIndex on any byte string: the trailing run of digits as a number, or
// one of its two documented exceptions, checked against a reading of the
// digits of its own.

#include <iio/Utils.hpp>

#include "FuzzCheck.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string name(reinterpret_cast<const char*>(data), size);

    // The trailing digits, and whether something that is not a digit comes
    // before them.
    std::size_t start = name.size();
    while (start > 0 && isDigit(name[start - 1]))
        --start;
    const bool hasIndex = start > 0 && start < name.size();
    std::size_t firstSignificant = start;
    while (firstSignificant + 1 < name.size() && name[firstSignificant] == '0')
        ++firstSignificant;
    const std::string digits = name.substr(firstSignificant);
    const bool fits = digits.size() < 10 || (digits.size() == 10 && digits <= "2147483647");

    try {
        const unsigned int index = iio::parseIndex(name);
        MERROW_FUZZ_CHECK(hasIndex && fits);
        MERROW_FUZZ_CHECK(index <= 2147483647u);
        MERROW_FUZZ_CHECK(std::to_string(index) == digits);
    } catch (const std::invalid_argument& error) {
        MERROW_FUZZ_CHECK(!hasIndex);
        MERROW_FUZZ_CHECK(std::string(error.what()) == "Argument does not contain an index");
    } catch (const std::out_of_range& error) {
        MERROW_FUZZ_CHECK(hasIndex && !fits);
        MERROW_FUZZ_CHECK(std::string(error.what()) == "stoi");
    } catch (...) {
        std::fprintf(stderr, "parseIndex threw an undocumented exception\n");
        std::abort();
    }
    return 0;
}
