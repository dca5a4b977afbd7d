#include <iio/InfoIOException.hpp>
#include <iio/InfoReader.hpp>

#include "sysfs/DecimalText.hpp"

#include <cerrno>
#include <ctime>
#include <fstream>
#include <system_error>

namespace iio {

namespace {

// The pause before the one retry of read(): 10 ms, resumed after a signal.
// errno is left as it was, so that a later failure reports its own cause.
void pauseBeforeRetry()
{
    const int savedErrno = errno;
    timespec remaining{0, 10000000};
    while (::nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
    }
    errno = savedErrno;
}

} // namespace

InfoReader::InfoReader(const std::string& path)
    : path_(path), stream_(std::make_unique<std::ifstream>(path_, std::ios_base::in))
{
    if (!stream_->good()) {
        const int error = errno;
        throw std::system_error(error, std::generic_category(), "Unable to open file: " + path_);
    }
}

InfoReader::~InfoReader() = default;
InfoReader::InfoReader(InfoReader&& other) noexcept = default;
InfoReader& InfoReader::operator=(InfoReader&& other) noexcept = default;

double InfoReader::read()
{
    std::istream& stream = *stream_;
    std::string line;
    std::getline(stream, line);
    if (stream.fail()) {
        pauseBeforeRetry();
        stream.clear();
        stream.seekg(0, std::ios_base::beg);
        if (stream.fail()) {
            const int error = errno;
            throw InfoIOException(error, "Failed to seek in retry:" + path_);
        }
        std::getline(stream, line);
        if (stream.fail()) {
            const int error = errno;
            throw InfoIOException(error, "Failed to read:" + path_);
        }
    }
    stream.seekg(0, std::ios_base::beg);
    if (stream.fail()) {
        const int error = errno;
        throw InfoIOException(error, "Failed to seek:" + path_);
    }
    return decimalToDouble(line);
}

} // namespace iio
