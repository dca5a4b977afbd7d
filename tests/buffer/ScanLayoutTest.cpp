// SPDX-License-Identifier: MIT
#include <iio/ScanLayout.hpp>

#include "support/SystemErrors.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using iio::ScanElement;
using iio::ScanLayout;
using iio::ScanType;
using iio::test::expectError;

ScanElement element(const std::string& name, unsigned int index, const std::string& type, double scale = 1.0,
                    double offset = 0.0)
{
    ScanElement e;
    e.name = name;
    e.fileStem = "in_" + name;
    e.index = index;
    e.enabled = true;
    e.type = ScanType::parse(type);
    e.scale = scale;
    e.offset = offset;
    return e;
}

// Elements named a, b, c, ... with the indices 0, 1, 2, ... and these types.
std::vector<ScanElement> elements(const std::vector<std::string>& types)
{
    std::vector<ScanElement> list;
    for (std::size_t i = 0; i < types.size(); ++i)
        list.push_back(element(std::string(1, static_cast<char>('a' + i)), static_cast<unsigned int>(i), types[i]));
    return list;
}

TEST(ScanLayoutRules, OffsetsAndScanSizeOfTypeSets)
{
    struct Case {
        std::vector<std::string> types;
        std::vector<std::size_t> offsets;
        std::size_t scanSize;
    };
    const Case cases[] = {
        // Two u16 and the timestamp: 2 + 2 + 4 padding + 8 (ina226).
        {{"le:u16/16>>0", "le:u16/16>>0", "le:s64/64>>0"}, {0, 2, 8}, 16},
        // Four ADC words and the timestamp (ads1015).
        {{"le:s12/16>>4", "le:s12/16>>4", "le:s12/16>>4", "le:s12/16>>4", "le:s64/64>>0"}, {0, 2, 4, 6, 8}, 16},
        // The timestamp alone.
        {{"le:s64/64>>0"}, {0}, 8},
        // One byte: no padding beyond its own size.
        {{"le:u8/8>>0"}, {0}, 1},
        // A byte, then a 32-bit word at the next multiple of 4; padded to 4.
        {{"le:u8/8>>0", "be:u32/32>>0"}, {0, 4}, 8},
        // A 32-bit word, then a byte; the scan is padded to 4.
        {{"be:u32/32>>0", "le:u8/8>>0"}, {0, 4}, 8},
        // Byte, word, byte: padded to the largest size, 2.
        {{"le:u8/8>>0", "le:u16/16>>0", "le:u8/8>>0"}, {0, 2, 4}, 6},
        // Three u16 and a u64: the u64 goes to 8 and sets the padding.
        {{"le:u16/16>>0", "le:u16/16>>0", "le:u16/16>>0", "le:u64/64>>0"}, {0, 2, 4, 8}, 16},
        // Eight s24 in 32-bit words.
        {{"le:s24/32>>8", "le:s24/32>>8", "le:s24/32>>8", "le:s24/32>>8", "le:s24/32>>8", "le:s24/32>>8",
          "le:s24/32>>8", "le:s24/32>>8"},
         {0, 4, 8, 12, 16, 20, 24, 28},
         32},
        // A repeat is aligned to one word's size and takes all its words.
        {{"le:s16/16X3>>0", "le:s64/64>>0"}, {0, 8}, 16},
        {{"le:u8/8X3>>0", "le:u16/16>>0"}, {0, 4}, 6},
        {{"le:u8/8>>0", "le:s16/16X3>>0"}, {0, 2}, 8},
        {{"le:u16/16>>0", "le:u32/32X2>>0", "le:u8/8>>0"}, {0, 4, 12}, 16},
    };
    for (const Case& c : cases) {
        std::string trace;
        for (const std::string& type : c.types)
            trace += type + " ";
        SCOPED_TRACE(trace);
        const ScanLayout layout(elements(c.types));
        ASSERT_EQ(layout.getFields().size(), c.offsets.size());
        for (std::size_t i = 0; i < c.offsets.size(); ++i)
            EXPECT_EQ(layout.getFields()[i].offset, c.offsets[i]) << "field " << i;
        EXPECT_EQ(layout.getScanSize(), c.scanSize);
    }
    EXPECT_EQ(ScanLayout({}).getScanSize(), 0U);
}

TEST(ScanLayoutRules, ElementsTakeTheirPlaceByIndexNotByOrderGiven)
{
    // The timestamp listed first still comes last; gaps in the indices (a
    // disabled element between) leave no room.
    const ScanLayout layout({element("timestamp", 7, "le:s64/64>>0"), element("current3", 3, "le:u16/16>>0"),
                             element("voltage1", 1, "le:u16/16>>0")});
    std::vector<std::string> order;
    for (const ScanLayout::Field& field : layout.getFields())
        order.push_back(field.element.name);
    EXPECT_EQ(order, (std::vector<std::string>{"voltage1", "current3", "timestamp"}));
    EXPECT_EQ(layout.getFields()[2].offset, 8U);
    EXPECT_EQ(layout.getScanSize(), 16U);
    EXPECT_EQ(layout.findField("current3"), 1U);
    expectError<std::invalid_argument>([&] { layout.findField("voltage0"); }, "No scan element named voltage0");
}

TEST(ScanLayoutRules, RefusesDuplicateIndicesAndInvalidTypes)
{
    expectError<std::invalid_argument>(
        [] { ScanLayout({element("voltage0", 0, "le:u16/16>>0"), element("voltage1", 0, "le:u16/16>>0")}); },
        "Duplicate scan index: voltage1");
    ScanElement bad = element("voltage0", 0, "le:u16/16>>0");
    bad.type.storageBits = 12;
    expectError<std::invalid_argument>([&] { ScanLayout({bad}); }, "Invalid scan type: voltage0");
}

// The value of one element of the given type stored in the given bytes.
std::int64_t decodeOne(const std::string& type, const std::vector<std::uint8_t>& bytes)
{
    const ScanLayout layout({element("x", 0, type)});
    EXPECT_EQ(layout.getScanSize(), bytes.size());
    std::int64_t value = 0;
    layout.extract(0, bytes.data(), 1, &value);
    return value;
}

TEST(ScanLayoutDemux, RawValuesAsTheKernelStoresThem)
{
    struct Case {
        std::string type;
        std::vector<std::uint8_t> bytes;
        std::int64_t value;
    };
    constexpr std::int64_t int64Min = std::numeric_limits<std::int64_t>::min();
    const Case cases[] = {
        {"le:u16/16>>0", {0x34, 0x12}, 0x1234},
        {"be:u16/16>>0", {0x12, 0x34}, 0x1234},
        {"le:u16/16>>0", {0xff, 0xff}, 65535},
        {"le:s16/16>>0", {0xff, 0xff}, -1},
        {"le:s16/16>>0", {0x00, 0x80}, -32768},
        // ads1015: 12 bits in the top of a word; the low nibble is not part of it.
        {"le:s12/16>>4", {0xf0, 0x7f}, 2047},
        {"le:s12/16>>4", {0x0f, 0x80}, -2048},
        {"le:s12/16>>4", {0xff, 0xff}, -1},
        {"le:u12/16>>4", {0xff, 0xff}, 4095},
        // Bits above real + shift are masked off before sign extension.
        {"le:s12/16>>0", {0xff, 0xf7}, 2047},
        {"le:s12/16>>0", {0x00, 0x08}, -2048},
        {"be:s14/16>>2", {0x80, 0x00}, -8192},
        {"be:u24/32>>0", {0xff, 0x12, 0x34, 0x56}, 0x123456},
        {"be:s24/32>>0", {0x00, 0x80, 0x00, 0x00}, -8388608},
        {"le:s24/32>>8", {0xaa, 0x00, 0x00, 0x80}, -8388608},
        {"le:s24/32>>8", {0xaa, 0xff, 0xff, 0x7f}, 8388607},
        {"le:s32/32>>0", {0x00, 0x00, 0x00, 0x80}, -2147483648LL},
        {"be:u32/32>>0", {0xff, 0xff, 0xff, 0xff}, 4294967295LL},
        {"le:s1/8>>7", {0x80}, -1},
        {"le:u1/8>>7", {0x80}, 1},
        {"le:u8/8>>0", {0xfe}, 254},
        {"le:s8/8>>0", {0xfe}, -2},
        {"le:s64/64>>0", {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08}, 0x0807060504030201LL},
        {"be:s64/64>>0", {0x80, 0, 0, 0, 0, 0, 0, 0}, int64Min},
        // u64 above INT64_MAX: its bit pattern.
        {"le:u64/64>>0", {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}, -1},
        {"le:u48/64>>8", {0x11, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x22}, 0xffffffffffffLL},
        {"le:s48/64>>8", {0x11, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x22}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(decodeOne(c.type, c.bytes), c.value);
    }
}

// Three scans of voltage1 (u16), current3 (u16) and the timestamp, as ina226
// gives them: 34 12, the current's bytes, 4 bytes of padding, 8 of timestamp.
std::vector<std::uint8_t> inaScans()
{
    const std::uint16_t currents[] = {0x0001, 0x8000, 0xffff};
    std::vector<std::uint8_t> scans(3 * 16);
    for (std::size_t i = 0; i < 3; ++i) {
        const std::uint8_t scan[16] = {0x34, 0x12, static_cast<std::uint8_t>(currents[i] & 0xff),
                                       static_cast<std::uint8_t>(currents[i] >> 8), 0xde, 0xad, 0xbe, 0xef,
                                       static_cast<std::uint8_t>(0x10 + i), 0, 0, 0, 0, 0, 0, 0x01};
        std::copy(scan, scan + 16, scans.begin() + static_cast<std::ptrdiff_t>(16 * i));
    }
    return scans;
}

ScanLayout inaLayout()
{
    return ScanLayout({element("voltage1", 1, "le:u16/16>>0", 1.25), element("current3", 3, "le:u16/16>>0", 0.25, -1),
                       element("timestamp", 4, "le:s64/64>>0")});
}

TEST(ScanLayoutDemux, ExtractsOneElementOfManyScans)
{
    const ScanLayout layout = inaLayout();
    const std::vector<std::uint8_t> scans = inaScans();
    EXPECT_EQ(layout.extract(0, scans), (std::vector<std::int64_t>{4660, 4660, 4660}));
    EXPECT_EQ(layout.extract(1, scans), (std::vector<std::int64_t>{1, 32768, 65535}));
    const std::int64_t base = std::int64_t{1} << 56;
    EXPECT_EQ(layout.extract(2, scans), (std::vector<std::int64_t>{base + 0x10, base + 0x11, base + 0x12}));
    EXPECT_EQ(layout.extractScaled(0, scans), (std::vector<double>{5825.0, 5825.0, 5825.0}));
    EXPECT_EQ(layout.extractScaled(1, scans), (std::vector<double>{0.0, 8191.75, 16383.5}));
}

TEST(ScanLayoutDemux, DemultiplexesIntoARowMajorMatrix)
{
    const ScanLayout layout = inaLayout();
    const std::vector<std::uint8_t> scans = inaScans();
    ASSERT_EQ(layout.getColumnCount(), 3U);
    EXPECT_EQ(layout.getColumnNames(), (std::vector<std::string>{"voltage1", "current3", "timestamp"}));
    std::vector<std::int64_t> matrix(9);
    layout.demultiplex(scans.data(), 3, matrix.data());
    const std::int64_t base = std::int64_t{1} << 56;
    EXPECT_EQ(matrix, (std::vector<std::int64_t>{4660, 1, base + 0x10, 4660, 32768, base + 0x11, 4660, 65535,
                                                 base + 0x12}));
    std::vector<double> scaled(9);
    layout.demultiplexScaled(scans.data(), 3, scaled.data());
    EXPECT_EQ(scaled[0], 5825.0);
    EXPECT_EQ(scaled[4], 8191.75);
    EXPECT_EQ(scaled[8], static_cast<double>(base + 0x12));
}

TEST(ScanLayoutDemux, RepeatsGiveOneColumnPerWord)
{
    // u8, then three s16 at offset 2, then a u16 at 8: a 10-byte scan.
    const ScanLayout layout({element("flag", 0, "le:u8/8>>0"), element("quat", 1, "le:s16/16X3>>0"),
                             element("temp", 2, "be:u16/16>>0")});
    ASSERT_EQ(layout.getScanSize(), 10U);
    EXPECT_EQ(layout.getColumnNames(), (std::vector<std::string>{"flag", "quat[0]", "quat[1]", "quat[2]", "temp"}));
    const std::vector<std::uint8_t> scans = {7, 0xee, 0x01, 0x00, 0xff, 0xff, 0x00, 0x80, 0x01, 0x02,
                                             8, 0xee, 0x02, 0x00, 0xfe, 0xff, 0xff, 0x7f, 0x03, 0x04};
    EXPECT_EQ(layout.extract(1, scans), (std::vector<std::int64_t>{1, -1, -32768, 2, -2, 32767}));
    std::vector<std::int64_t> matrix(10);
    layout.demultiplex(scans.data(), 2, matrix.data());
    EXPECT_EQ(matrix, (std::vector<std::int64_t>{7, 1, -1, -32768, 0x0102, 8, 2, -2, 32767, 0x0304}));
}

// One value as the kernel documents it, byte by byte: the word in its byte
// order, shifted right, masked to the real bits, sign-extended.
std::int64_t referenceValue(const iio::ScanType& type, const std::uint8_t* word)
{
    const unsigned int bytes = type.storageBits / 8;
    std::uint64_t value = 0;
    for (unsigned int b = 0; b < bytes; ++b) {
        const unsigned int significance = type.bigEndian ? bytes - 1 - b : b;
        value |= static_cast<std::uint64_t>(word[b]) << (8 * significance);
    }
    value >>= type.shift;
    if (type.realBits < 64) {
        value &= (std::uint64_t{1} << type.realBits) - 1;
        if (type.isSigned && (value >> (type.realBits - 1)) != 0)
            value |= ~std::uint64_t{0} << type.realBits;
    }
    return static_cast<std::int64_t>(value);
}

TEST(ScanLayoutDemux, MatrixEqualsEachElementExtractedOnItsOwn)
{
    // demultiplex() decodes adjacent words of one type together, in loops
    // that depend on the word size, the byte order, the shift and whether a
    // mask is needed, and takes a scan of one run as one array; extract()
    // takes one element at a time. Both are checked against a byte-by-byte
    // decoding. Random type sets and bytes, including runs of 1 to 9 words,
    // repeats, both byte orders, shifted, masked and sign-extended values,
    // and blocks long enough for the vector loops and their remainders.
    const char* const types[] = {"le:u16/16>>0", "le:s16/16>>0",  "be:u16/16>>0",  "le:s12/16>>4",   "le:u12/16>>0",
                                 "le:s24/32>>8", "be:s24/32>>0",  "le:u32/32>>0",  "le:s64/64>>0",   "be:u64/64>>0",
                                 "le:u8/8>>0",   "le:s7/8>>1",    "le:s16/16X3>>0", "be:u32/32X2>>0", "le:u24/32>>8",
                                 "le:s24/32>>0", "be:s12/16>>4",  "le:s32/32>>0",  "le:s8/8>>0",     "le:s64/64X2>>0",
                                 "be:s16/16>>0", "le:u64/64>>0",  "le:s10/16>>2",  "be:s24/32>>8",   "le:u16/16X4>>0"};
    std::mt19937 random(7);
    for (int round = 0; round < 600; ++round) {
        std::vector<ScanElement> list;
        const std::size_t count = 1 + random() % 12;
        for (std::size_t i = 0; i < count; ++i) {
            // Often the same type again, to make runs.
            const std::string chosen = (i > 0 && random() % 2 == 0) ? list.back().type.toString()
                                                                     : std::string(types[random() % std::size(types)]);
            list.push_back(element("e" + std::to_string(i), static_cast<unsigned int>(i), chosen));
        }
        const ScanLayout layout(list);
        const std::size_t scans = round % 4 == 0 ? 200 + random() % 100 : 1 + random() % 40;
        std::vector<std::uint8_t> bytes(scans * layout.getScanSize());
        for (std::uint8_t& byte : bytes)
            byte = static_cast<std::uint8_t>(random());
        std::vector<std::int64_t> matrix(scans * layout.getColumnCount());
        layout.demultiplex(bytes.data(), scans, matrix.data());
        for (std::size_t f = 0; f < layout.getFields().size(); ++f) {
            const ScanLayout::Field& field = layout.getFields()[f];
            const std::vector<std::int64_t> values = layout.extract(f, bytes);
            const std::size_t repeat = field.element.type.repeat;
            for (std::size_t s = 0; s < scans; ++s) {
                for (std::size_t k = 0; k < repeat; ++k) {
                    const std::uint8_t* word = bytes.data() + s * layout.getScanSize() + field.offset +
                                               k * field.element.type.getWordBytes();
                    ASSERT_EQ(matrix[s * layout.getColumnCount() + field.column + k], values[s * repeat + k])
                        << "round " << round << ", field " << f << " (" << field.element.type.toString() << "), scan "
                        << s;
                    ASSERT_EQ(values[s * repeat + k], referenceValue(field.element.type, word))
                        << "round " << round << ", field " << f << " (" << field.element.type.toString() << "), scan "
                        << s;
                }
            }
        }
    }
}

TEST(ScanLayoutDemux, ReadsScansAtAnyAlignment)
{
    const ScanLayout layout = inaLayout();
    std::vector<std::uint8_t> shifted(1);
    const std::vector<std::uint8_t> scans = inaScans();
    shifted.insert(shifted.end(), scans.begin(), scans.end());
    std::vector<std::int64_t> values(3);
    layout.extract(1, shifted.data() + 1, 3, values.data());
    EXPECT_EQ(values, (std::vector<std::int64_t>{1, 32768, 65535}));
}

TEST(ScanLayoutDemux, VectorFormsCheckTheirArguments)
{
    const ScanLayout layout = inaLayout();
    std::vector<std::uint8_t> scans = inaScans();
    scans.pop_back();
    expectError<std::invalid_argument>([&] { layout.extract(0, scans); }, "Not a whole number of scans");
    expectError<std::invalid_argument>([&] { layout.extractScaled(0, scans); }, "Not a whole number of scans");
    expectError<std::out_of_range>([&] { layout.extract(3, inaScans()); }, "No such scan field");
    EXPECT_TRUE(layout.extract(0, std::vector<std::uint8_t>{}).empty());
}

} // namespace
