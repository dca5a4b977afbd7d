// SPDX-License-Identifier: MIT
#include <iio/ScanType.hpp>

#include <charconv>
#include <stdexcept>
#include <string_view>

namespace iio {

namespace {

// Reads the decimal number at the front of @p text and removes it.
bool takeNumber(std::string_view& text, unsigned int& value)
{
    if (text.empty() || text.front() < '0' || text.front() > '9')
        return false;
    const std::from_chars_result result = std::from_chars(text.data(), text.data() + text.size(), value);
    // Fails for a number too large for unsigned int, and then the text keeps it.
    if (result.ec != std::errc())
        return false;
    // Leaves the text at the first character after the digits: 12/16>>4 becomes /16>>4 with value
    // 12.
    text.remove_prefix(static_cast<std::size_t>(result.ptr - text.data()));
    return true;
}

bool takePrefix(std::string_view& text, std::string_view prefix)
{
    // substr() stops at the end of a shorter text, so the comparison just fails. The text is cut
    // only on a match, which lets parseInto() try one prefix after another.
    if (text.substr(0, prefix.size()) != prefix)
        return false;
    text.remove_prefix(prefix.size());
    return true;
}

// Consumes the text from left to right, so the order of the tests is the grammar. On failure type
// may be partly filled; parse() throws then and drops it.
bool parseInto(std::string_view text, ScanType& type)
{
    if (takePrefix(text, "le:"))
        type.bigEndian = false;
    else if (takePrefix(text, "be:"))
        type.bigEndian = true;
    else
        return false;
    if (takePrefix(text, "s"))
        type.isSigned = true;
    else if (takePrefix(text, "u"))
        type.isSigned = false;
    else
        return false;
    if (!takeNumber(text, type.realBits) || !takePrefix(text, "/") || !takeNumber(text, type.storageBits))
        return false;
    // The repeat may be left out, but an X without a number after it is refused.
    type.repeat = 1;
    if (takePrefix(text, "X") && !takeNumber(text, type.repeat))
        return false;
    if (!takePrefix(text, ">>") || !takeNumber(text, type.shift) || !text.empty())
        return false;
    return type.isValid();
}

} // namespace

ScanType ScanType::parse(const std::string& text)
{
    ScanType type;
    if (!parseInto(text, type))
        throw std::invalid_argument("Unable to parse scan type: " + text);
    return type;
}

bool ScanType::isValid() const noexcept
{
    // The decoders in ScanLayout depend on these ranges: they shift by shift and by realBits - 1,
    // and both must stay below the width.
    const unsigned int storage = storageBits;
    return (storage == 8 || storage == 16 || storage == 32 || storage == 64) && realBits >= 1 &&
           realBits <= storage && shift < storage && repeat >= 1;
}

std::size_t ScanType::getWordBytes() const noexcept
{
    return storageBits / 8;
}

std::size_t ScanType::getBytes() const noexcept
{
    return getWordBytes() * repeat;
}

// Writes the form that parse() reads. A repeat of 1 is left out, so le:s12/16X1>>4 comes back as
// le:s12/16>>4.
std::string ScanType::toString() const
{
    std::string text = bigEndian ? "be:" : "le:";
    text += isSigned ? 's' : 'u';
    text += std::to_string(realBits);
    text += '/';
    text += std::to_string(storageBits);
    if (repeat > 1) {
        text += 'X';
        text += std::to_string(repeat);
    }
    text += ">>";
    text += std::to_string(shift);
    return text;
}

bool ScanType::operator==(const ScanType& other) const noexcept
{
    return bigEndian == other.bigEndian && isSigned == other.isSigned && realBits == other.realBits &&
           storageBits == other.storageBits && shift == other.shift && repeat == other.repeat;
}

bool ScanType::operator!=(const ScanType& other) const noexcept
{
    return !(*this == other);
}

} // namespace iio
