// SPDX-License-Identifier: MIT
#include <iio/InfoIOException.hpp>
#include <iio/InfoWriter.hpp>

#include <cerrno>
#include <cfenv>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iomanip>
#include <locale>
#include <sstream>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace iio {

namespace {

// A fixed character array as a stream buffer, for formatting without a heap
// allocation.
class ArrayBuffer : public std::streambuf {
public:
    ArrayBuffer(char* begin, std::size_t size) { setp(begin, begin + size); }
    std::size_t size() const { return static_cast<std::size_t>(pptr() - pbase()); }
};

// The decimal exponent with which printf's %g at precision 6 would write
// value (finite and non-zero): that of %.5e.
int decimalExponent(double value)
{
    char text[32];
    if (std::snprintf(text, sizeof text, "%.5e", value) < 0)
        return 0;
    const char* e = text;
    while (*e != '\0' && *e != 'e')
        ++e;
    return *e == 'e' ? static_cast<int>(std::strtol(e + 1, nullptr, 10)) : 0;
}

// Whether the stream's default format (%g, precision 6) uses an exponent.
bool needsExponent(double value)
{
    if (!std::isfinite(value) || value == 0.0)
        return false;
    const double magnitude = std::fabs(value);
    if (magnitude >= 1e-4 && magnitude < 999999.0)
        return false;
    const int exponent = decimalExponent(value);
    return exponent < -4 || exponent >= 6;
}

// value in fixed notation with all its integer digits and as many decimals as
// keep six significant digits, without trailing zeros or a trailing decimal
// point, in the locale loc.
std::string plainDecimal(double value, const std::locale& loc)
{
    const int exponent = decimalExponent(value);
    const int decimals = exponent >= 5 ? 0 : 5 - exponent;
    std::ostringstream text;
    text.imbue(loc);
    text << std::fixed << std::setprecision(decimals) << value;
    std::string result = text.str();
    if (decimals > 0) {
        const char point = std::use_facet<std::numpunct<char>>(loc).decimal_point();
        const std::size_t end = result.find_last_not_of('0');
        result.erase(end + 1);
        if (!result.empty() && result.back() == point)
            result.pop_back();
    }
    return result;
}

// In the classic locale and the default rounding mode the stream's default
// format is printf's %.6g with nothing added, which std::to_chars writes
// without num_put's locale work (std::to_chars always rounds to nearest,
// printf in the rounding mode in force). False when the text must come from
// num_put.
bool classicText(double value, const std::locale& loc, char* buffer, std::size_t capacity,
                 std::size_t& size)
{
#if defined(__cpp_lib_to_chars)
    if (loc != std::locale::classic() || std::fegetround() != FE_TONEAREST)
        return false;
    const std::to_chars_result result =
        std::to_chars(buffer, buffer + capacity, value, std::chars_format::general, 6);
    if (result.ec != std::errc())
        return false;
    size = static_cast<std::size_t>(result.ptr - buffer);
    return true;
#else
    (void)value, (void)loc, (void)buffer, (void)capacity, (void)size;
    return false;
#endif
}

#if defined(__GLIBCXX__)
// libstdc++ keeps a file buffer's descriptor in its protected member _M_file;
// a pointer to that member, formed in a derived class, reaches it.
struct DescriptorOf : std::filebuf {
    static int get(std::filebuf& buffer) { return (buffer.*(&DescriptorOf::_M_file)).fd(); }
};
#endif

// Cuts an ordinary file to length, so that it holds exactly the text just
// written; files that cannot be cut (devices, pipes) are left alone.
bool trimFile(std::ofstream& stream, const std::string& path, off_t length)
{
#if defined(__GLIBCXX__)
    (void)path;
    const int fd = DescriptorOf::get(*stream.rdbuf());
    if (::ftruncate(fd, length) == 0)
        return true;
    const int error = errno;
    struct stat status {};
    if (::fstat(fd, &status) == 0 && !S_ISREG(status.st_mode))
        return true;
#else
    (void)stream;
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
        return true;
    if (::truncate(path.c_str(), length) == 0)
        return true;
    const int error = errno;
#endif
    errno = error;
    return false;
}

// seekp(0, beg) and, on a good stream, write() followed by flush(), with the
// same state bits, straight on the stream's buffer: without the three sentry
// objects, which weigh on the short texts written here. The stream is never
// tied, never unit-buffered and throws no exceptions of its own.
void rewindStream(std::ostream& stream)
{
    if (stream.bad())
        stream.setstate(std::ios_base::failbit); // as seekp's sentry does
    if (!stream.fail() && stream.rdbuf()->pubseekoff(0, std::ios_base::beg, std::ios_base::out) ==
                              std::streampos(std::streamoff(-1)))
        stream.setstate(std::ios_base::failbit);
}

void writeAndFlush(std::ostream& stream, const char* data, std::streamsize size)
{
    std::streambuf& buffer = *stream.rdbuf();
    bool written = false;
    try {
        written = buffer.sputn(data, size) == size;
    } catch (const std::exception&) {
    }
    if (!written) {
        // write() sets badbit, and flush()'s sentry then failbit.
        stream.setstate(std::ios_base::badbit | std::ios_base::failbit);
        return;
    }
    try {
        if (buffer.pubsync() == -1)
            stream.setstate(std::ios_base::badbit);
    } catch (const std::exception&) {
        stream.setstate(std::ios_base::badbit);
    }
}

} // namespace

InfoWriter::InfoWriter(const std::string& path)
    : path_(path), stream_(std::make_unique<std::ofstream>(path_, std::ios_base::out))
{
    if (!stream_->good()) {
        const int error = errno;
        throw std::system_error(error, std::generic_category(), "Unable to open file: " + path_);
    }
}

InfoWriter::~InfoWriter() = default;
InfoWriter::InfoWriter(InfoWriter&& other) noexcept = default;
InfoWriter& InfoWriter::operator=(InfoWriter&& other) noexcept = default;

void InfoWriter::write(double value)
{
    std::ofstream& stream = *stream_;
    rewindStream(stream);
    if (stream.fail()) {
        const int error = errno;
        throw InfoIOException(error, "Failed to seek:" + path_);
    }

    // The stream's own format, except that a value it would write with an
    // exponent (which the kernel rejects) is written in plain decimals.
    char buffer[64];
    std::string longText;
    const char* data = buffer;
    std::size_t size = 0;
    if (needsExponent(value)) {
        longText = plainDecimal(value, stream.getloc());
        data = longText.data();
        size = longText.size();
    } else if (!classicText(value, stream.getloc(), buffer, sizeof buffer, size)) {
        ArrayBuffer text(buffer, sizeof buffer);
        const auto& format = std::use_facet<std::num_put<char>>(stream.getloc());
        format.put(std::ostreambuf_iterator<char>(&text), stream, stream.fill(), value);
        size = text.size();
    }

    writeAndFlush(stream, data, static_cast<std::streamsize>(size));
    if (stream.fail()) {
        const int error = errno;
        throw InfoIOException(error, "Failed to write:" + path_);
    }
    if (!trimFile(stream, path_, static_cast<off_t>(size))) {
        // Failed for good, like a write that the file refused.
        const int error = errno;
        stream.setstate(std::ios_base::badbit);
        throw InfoIOException(error, "Failed to write:" + path_);
    }
}

} // namespace iio
