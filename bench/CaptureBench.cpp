// SPDX-License-Identifier: MIT
#include "BenchRows.hpp"
#include "CaptureBench.hpp"

#include <iio/merrow.hpp>

#include <benchmark/benchmark.h>

#include <endian.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace merrow_bench {

namespace {

// Scans per block: 4096, as merrow-capture reads them.
constexpr std::size_t kScans = 4096;

// One scan format to measure: the label goes into the row names, and each string describes one
// element in the IIO type notation, in scan order.
struct TypeSet {
    const char* label;
    std::vector<const char*> types;
};

// The two Capture::read and read(2) rows at the end use entry 0 and spell out its 16-byte scan in
// their names, so the timestamp set has to stay first. The rows keep references to these entries,
// which works because the array lives for the whole program.
const TypeSet kTypeSets[] = {
    {"2xu16+ts", {"le:u16/16>>0", "le:u16/16>>0", "le:s64/64>>0"}},
    {"8xs24/32", {"le:s24/32>>8", "le:s24/32>>8", "le:s24/32>>8", "le:s24/32>>8", "le:s24/32>>8", "le:s24/32>>8",
                  "le:s24/32>>8", "le:s24/32>>8"}},
};

// Builds the layout that the library rows and the plain loop share. Elements are named e0, e1 and
// so on, and their index follows their position in the set.
iio::ScanLayout layoutOf(const TypeSet& set)
{
    std::vector<iio::ScanElement> elements;
    for (std::size_t i = 0; i < set.types.size(); ++i) {
        iio::ScanElement element;
        element.name = "e" + std::to_string(i);
        element.index = static_cast<unsigned int>(i);
        element.type = iio::ScanType::parse(set.types[i]);
        // A scale and offset other than 1 and 0 give the demultiplexScaled rows a real conversion
        // to do. The integer rows and the plain loop do not use them.
        element.scale = 0.25;
        element.offset = -3;
        elements.push_back(element);
    }
    return iio::ScanLayout(elements);
}

std::vector<std::uint8_t> randomScans(std::size_t bytes)
{
    // The fixed seed yields the same bytes on every call with the same size, so all rows of one
    // type set decode identical data and runs stay comparable.
    std::mt19937 random(42);
    std::vector<std::uint8_t> scans(bytes);
    for (std::uint8_t& byte : scans)
        byte = static_cast<std::uint8_t>(random());
    return scans;
}

// What an application writes without the library, after the kernel's own
// sample program: for every scan, for every element, a switch on its size,
// the byte order, the shift, the mask and the sign extension.
struct PlainElement {
    // Byte offset of the element from the start of its scan.
    std::size_t location;
    unsigned int bytes;
    // Number of significant bits left after the shift, which may be fewer than the storage holds:
    // 24 of 32 for le:s24/32>>8.
    unsigned int bits;
    unsigned int shift;
    bool isSigned;
    bool bigEndian;
};

// Copies the few facts the plain loop needs out of the library's layout once, before timing, so
// that both decoders work from the same offsets and types.
std::vector<PlainElement> plainElements(const iio::ScanLayout& layout)
{
    std::vector<PlainElement> elements;
    for (const iio::ScanLayout::Field& field : layout.getFields()) {
        const iio::ScanType& type = field.element.type;
        elements.push_back(PlainElement{field.offset, type.storageBits / 8, type.realBits, type.shift, type.isSigned,
                                        type.bigEndian});
    }
    return elements;
}

// Writes the values scan by scan, with the elements in layout order, so out needs room for count
// times elements.size() values. ScanLayout::demultiplex must produce the same order, since the row
// compares the two results directly.
void plainLoop(const std::vector<PlainElement>& elements, std::size_t scanSize, const std::uint8_t* scans,
               std::size_t count, std::int64_t* out)
{
    for (std::size_t s = 0; s < count; ++s) {
        const std::uint8_t* scan = scans + s * scanSize;
        for (const PlainElement& e : elements) {
            std::uint64_t value = 0;
            switch (e.bytes) {
            case 1:
                value = scan[e.location];
                break;
            case 2: {
                std::uint16_t v;
                // memcpy reads the bytes without assuming that the scan buffer is aligned for the
                // wider type.
                std::memcpy(&v, scan + e.location, 2);
                value = e.bigEndian ? be16toh(v) : le16toh(v);
                break;
            }
            case 4: {
                std::uint32_t v;
                std::memcpy(&v, scan + e.location, 4);
                value = e.bigEndian ? be32toh(v) : le32toh(v);
                break;
            }
            // Any width other than 1, 2 or 4 is read as 8 bytes, which fits the 64-bit timestamp.
            default: {
                std::uint64_t v;
                std::memcpy(&v, scan + e.location, 8);
                value = e.bigEndian ? be64toh(v) : le64toh(v);
                break;
            }
            }
            value >>= e.shift;
            // A 64-bit value needs no mask or extension, and shifting a 64-bit integer by 64 would
            // be undefined.
            if (e.bits < 64) {
                value &= (std::uint64_t{1} << e.bits) - 1;
                // Extends the sign by filling the bits above the value. For s24/32>>8, the stored
                // word 0xFFFFFE00 becomes 0xFFFFFE after the shift; bit 23 is set, so the upper 40
                // bits are filled and the result is -2.
                if (e.isSigned && (value >> (e.bits - 1)) != 0)
                    value |= ~std::uint64_t{0} << e.bits;
            }
            *out++ = static_cast<std::int64_t>(value);
        }
    }
}

void setBytes(benchmark::State& state, std::size_t bytes)
{
    // The iteration count is complete only after the timing loop, so the rows call this last. With
    // 4096 scans of 16 bytes, each iteration adds 65536 bytes.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

} // namespace

void registerCaptureOperations()
{
    for (const TypeSet& set : kTypeSets) {
        const std::string suffix = std::string(" [") + set.label + "]";
        // Only the reference to the static type set is captured. Layout, input and output buffers
        // are built inside the body but ahead of the loop, which keeps them out of the measured
        // time.
        merrow_bench::registerRow(("lib/ScanLayout::demultiplex" + suffix).c_str(), [&set](benchmark::State& state) {
            const iio::ScanLayout layout = layoutOf(set);
            const std::vector<std::uint8_t> scans = randomScans(kScans * layout.getScanSize());
            std::vector<std::int64_t> values(kScans * layout.getColumnCount());
            for (auto _ : state) {
                layout.demultiplex(scans.data(), kScans, values.data());
                // These two calls make the compiler treat the output as used and memory as
                // changed, so it cannot drop the decoding or move it out of the loop.
                benchmark::DoNotOptimize(values.data());
                benchmark::ClobberMemory();
            }
            setBytes(state, scans.size());
        });
        merrow_bench::registerRow(("lib/ScanLayout::demultiplexScaled" + suffix).c_str(),
                                     [&set](benchmark::State& state) {
                                         const iio::ScanLayout layout = layoutOf(set);
                                         const std::vector<std::uint8_t> scans =
                                             randomScans(kScans * layout.getScanSize());
                                         std::vector<double> values(kScans * layout.getColumnCount());
                                         for (auto _ : state) {
                                             layout.demultiplexScaled(scans.data(), kScans, values.data());
                                             benchmark::DoNotOptimize(values.data());
                                             benchmark::ClobberMemory();
                                         }
                                         setBytes(state, scans.size());
                                     });
        merrow_bench::registerRow(("lib/ScanLayout::extract one element" + suffix).c_str(),
                                     [&set](benchmark::State& state) {
                                         const iio::ScanLayout layout = layoutOf(set);
                                         const std::vector<std::uint8_t> scans =
                                             randomScans(kScans * layout.getScanSize());
                                         std::vector<std::int64_t> values(kScans);
                                         for (auto _ : state) {
                                             // Takes only column 0, so the output holds one value
                                             // per scan. The byte rate still counts the whole
                                             // scans, which keeps it comparable with the rows that
                                             // decode every element.
                                             layout.extract(0, scans.data(), kScans, values.data());
                                             benchmark::DoNotOptimize(values.data());
                                             benchmark::ClobberMemory();
                                         }
                                         setBytes(state, scans.size());
                                     });
        merrow_bench::registerRow(("raw/memcpy" + suffix).c_str(), [&set](benchmark::State& state) {
            const iio::ScanLayout layout = layoutOf(set);
            const std::vector<std::uint8_t> scans = randomScans(kScans * layout.getScanSize());
            std::vector<std::uint8_t> copy(scans.size());
            for (auto _ : state) {
                // Copies the same number of bytes as the decoding rows read, giving a lower
                // reference for merely moving the block.
                std::memcpy(copy.data(), scans.data(), scans.size());
                benchmark::DoNotOptimize(copy.data());
                benchmark::ClobberMemory();
            }
            setBytes(state, scans.size());
        });
        merrow_bench::registerRow(("raw/per-sample loop" + suffix).c_str(), [&set](benchmark::State& state) {
            const iio::ScanLayout layout = layoutOf(set);
            const std::vector<std::uint8_t> scans = randomScans(kScans * layout.getScanSize());
            const std::vector<PlainElement> elements = plainElements(layout);
            std::vector<std::int64_t> values(kScans * layout.getColumnCount());
            std::vector<std::int64_t> check(values.size());
            layout.demultiplex(scans.data(), kScans, check.data());
            plainLoop(elements, layout.getScanSize(), scans.data(), kScans, values.data());
            // The baseline is only worth timing if it does the same work, so both decoders run
            // once on the same input and any differing value ends the row with an error.
            if (values != check) {
                state.SkipWithError("the plain loop and ScanLayout::demultiplex differ");
                return;
            }
            for (auto _ : state) {
                plainLoop(elements, layout.getScanSize(), scans.data(), kScans, values.data());
                benchmark::DoNotOptimize(values.data());
                benchmark::ClobberMemory();
            }
            setBytes(state, scans.size());
        });
    }

    // A block of scans from a node that always has data: Capture::read (one
    // poll and one read(2)) beside the read(2) alone.
    merrow_bench::registerRow("lib/Capture::read [4096 x 16 bytes]", [](benchmark::State& state) {
        // /dev/zero fills every request in full, so no device has to produce the data.
        iio::Capture capture(layoutOf(kTypeSets[0]), "/dev/zero");
        std::vector<std::uint8_t> block(kScans * capture.getScanSize());
        for (auto _ : state) {
            if (capture.read(block.data(), kScans, 1000) != kScans) {
                state.SkipWithError("short read");
                // SkipWithError does not leave a range-based benchmark loop by itself, hence the
                // break.
                break;
            }
            benchmark::DoNotOptimize(block.data());
        }
        setBytes(state, block.size());
    });
    merrow_bench::registerRow("raw/read(2) [4096 x 16 bytes]", [](benchmark::State& state) {
        const int fd = ::open("/dev/zero", O_RDONLY | O_CLOEXEC);
        // 16 is the scan size of the first type set, written out because this row builds no
        // layout. It must match that set for the two rows to move equal blocks.
        std::vector<std::uint8_t> block(kScans * 16);
        for (auto _ : state) {
            if (::read(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size())) {
                state.SkipWithError("short read");
                break;
            }
            benchmark::DoNotOptimize(block.data());
        }
        ::close(fd);
        setBytes(state, block.size());
    });
}

} // namespace merrow_bench
