// SPDX-License-Identifier: MIT
// Any file content read back through the library's own file access: the
// first line from SysfsDir::readValue and Channel::get<std::string>, and the
// numbers from Channel::get<int>, Channel::get<double> and InfoReader::read,
// each compared with std::getline and the standard conversions of that line,
// or, for a first line of a megabyte or more, with the EFBIG refusal.
// The file lives in a scratch directory of this process (on TMPDIR), which is
// removed at exit.

#include <iio/merrow.hpp>

#include "FuzzCheck.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>

#include <unistd.h>

namespace {

// The scratch directory, created on first use and removed at exit.
class Scratch {
public:
    Scratch()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern =
            std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/merrow-fuzz-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        dir_ = pattern;
    }
    ~Scratch()
    {
        ::unlink((dir_ + "/in_x_raw").c_str());
        ::rmdir(dir_.c_str());
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    const std::string& dir() const { return dir_; }

private:
    std::string dir_;
};

bool same(const Conversion<double>& a, const Conversion<double>& b)
{
    return a.kind == b.kind && sameDouble(a.value, b.value);
}

void check(const std::string& dir, const std::string& content)
{
    const std::string path = dir + "/in_x_raw";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << content;
        if (!out) {
            std::perror("write");
            std::abort();
        }
    }
    iio::SysfsDir sysfs(dir);

    if (content.empty()) {
        try {
            sysfs.readValue("in_x_raw");
            MERROW_FUZZ_CHECK(false && "an empty file was read");
        } catch (const std::system_error& error) {
            MERROW_FUZZ_CHECK(std::string(error.what()).rfind("Unable to read from: " + path, 0) ==
                              0);
        }
        return;
    }

    // A first line of a megabyte or more, newline excluded, is refused with
    // EFBIG by every reader.
    constexpr std::size_t kLineLimit = std::size_t{1} << 20;
    if (std::min(content.find('\n'), content.size()) >= kLineLimit) {
        const auto tooBig = [&](auto&& call, const std::string& message) {
            try {
                call();
                MERROW_FUZZ_CHECK(false && "a first line beyond the bound was read");
            } catch (const std::system_error& error) {
                MERROW_FUZZ_CHECK(error.code().value() == EFBIG);
                MERROW_FUZZ_CHECK(std::string(error.what()).rfind(message + path + ": ", 0) == 0);
            }
        };
        tooBig([&] { sysfs.readValue("in_x_raw"); }, "Unable to read from: ");
        iio::InfoReader reader(path);
        tooBig([&] { reader.read(); }, "Failed to read:");
        return;
    }

    std::string line;
    {
        std::istringstream in(content);
        std::getline(in, line);
    }
    MERROW_FUZZ_CHECK(sysfs.readValue("in_x_raw") == line);

    iio::Channel channel(sysfs, "in_x");
    MERROW_FUZZ_CHECK(channel.get<std::string>(-1, "raw") == line);

    const auto asInt = convert<int>([&] { return channel.get<int>(-1, "raw"); });
    const auto expectedInt = convert<int>([&] { return std::stoi(line); });
    MERROW_FUZZ_CHECK(asInt.kind == expectedInt.kind && asInt.value == expectedInt.value);

    const auto expectedDouble = convert<double>([&] { return std::stod(line); });
    MERROW_FUZZ_CHECK(same(convert<double>([&] { return channel.get<double>(-1, "raw"); }),
                           expectedDouble));

    // Twice: the reader rewinds after every read, a conversion error included.
    iio::InfoReader reader(path);
    MERROW_FUZZ_CHECK(same(convert<double>([&] { return reader.read(); }), expectedDouble));
    MERROW_FUZZ_CHECK(same(convert<double>([&] { return reader.read(); }), expectedDouble));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const Scratch scratch;
    try {
        check(scratch.dir(), std::string(reinterpret_cast<const char*>(data), size));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "unexpected exception: %s\n", error.what());
        std::abort();
    } catch (...) {
        std::fprintf(stderr, "unexpected exception of unknown type\n");
        std::abort();
    }
    return 0;
}
