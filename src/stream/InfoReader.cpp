// SPDX-License-Identifier: MIT
#include <iio/InfoIOException.hpp>
#include <iio/InfoReader.hpp>

#include "sysfs/DecimalText.hpp"

#include <cerrno>
#include <ctime>
#include <exception>
#include <fstream>
#include <istream>
#include <string>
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

// Reads one line into line exactly as std::getline(stream, line) does, with
// the same state bits, but straight from the stream's buffer: without the
// sentry object and the setup of a general extraction, which weigh on the
// short lines of attribute files. The stream is never tied and throws no
// exceptions of its own.
void readLine(std::istream& stream, std::string& line)
{
    line.clear();
    if (!stream.good()) {
        stream.setstate(std::ios_base::failbit);
        return;
    }
    std::ios_base::iostate state = std::ios_base::goodbit;
    bool extracted = false;
    try {
        std::streambuf& buffer = *stream.rdbuf();
        for (;;) {
            const int c = buffer.sbumpc();
            if (c == std::char_traits<char>::eof()) {
                state |= std::ios_base::eofbit;
                break;
            }
            extracted = true;
            if (c == '\n')
                break;
            line.push_back(std::char_traits<char>::to_char_type(c));
        }
    } catch (const std::exception&) {
        state |= std::ios_base::badbit; // as a failed read of the file buffer
    }
    if (!extracted)
        state |= std::ios_base::failbit;
    stream.setstate(state);
}

// Rewinds a stream that has no failure as seekg(0, beg) does: the end-of-file
// state is dropped, then the buffer is moved to the start.
void rewindStream(std::istream& stream)
{
    stream.clear(stream.rdstate() & ~std::ios_base::eofbit);
    try {
        if (stream.rdbuf()->pubseekoff(0, std::ios_base::beg, std::ios_base::in) ==
            std::streampos(std::streamoff(-1)))
            stream.setstate(std::ios_base::failbit);
    } catch (const std::exception&) {
        stream.setstate(std::ios_base::badbit);
    }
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
    readLine(stream, line);
    if (stream.fail()) {
        pauseBeforeRetry();
        stream.clear();
        stream.seekg(0, std::ios_base::beg);
        if (stream.fail()) {
            const int error = errno;
            throw InfoIOException(error, "Failed to seek in retry:" + path_);
        }
        readLine(stream, line);
        if (stream.fail()) {
            const int error = errno;
            throw InfoIOException(error, "Failed to read:" + path_);
        }
    }
    rewindStream(stream);
    if (stream.fail()) {
        const int error = errno;
        throw InfoIOException(error, "Failed to seek:" + path_);
    }
    return decimalToDouble(line);
}

} // namespace iio
