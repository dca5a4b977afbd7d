// SPDX-License-Identifier: MIT
#include <iio/ScanLayout.hpp>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <type_traits>

namespace iio {

namespace {

// Works out where each element lies in a scan and decodes blocks of scans into raw or scaled
// values. The constructor orders the elements, gives each its byte offset and output column, and
// joins like neighbours into runs; the other methods only read that result. Single fields and
// scaled matrices are decoded field by field through decodeField(), raw matrices run by run
// through withDecoding(), and both ways end in decodeAt(). Width, byte order and kind become
// template arguments first, so the loops do not test them per value.
std::size_t alignUp(std::size_t value, std::size_t alignment)
{
    // Integer division drops the remainder, so 10 aligned to 8 gives 17 / 8 * 8 = 16, and 16 stays
    // 16. The alignment must not be zero.
    return (value + alignment - 1) / alignment * alignment;
}

// How one word becomes a value: (word >> shift) & mask, then sign extension
// by (v ^ sign) - sign, where sign is the value's top bit (0 for unsigned).
struct Decode {
    unsigned int shift;
    std::uint64_t mask;
    std::uint64_t sign;
};

// Needs a type that passed ScanType::isValid(), since a realBits of 0 would make the shift count
// for the sign bit wrap around. For s12/16>>4 it gives shift 4, mask 0xFFF and sign 0x800.
Decode decodeOf(const ScanType& type)
{
    Decode decode{};
    decode.shift = type.shift;
    // Shifting a 64-bit one by 64 is undefined, so the full mask is a case of its own.
    decode.mask = type.realBits >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << type.realBits) - 1;
    decode.sign = type.isSigned ? std::uint64_t{1} << (type.realBits - 1) : 0;
    return decode;
}

template <typename Word>
Word byteSwap(Word word)
{
    if constexpr (sizeof(Word) == 1)
        return word;
    else if constexpr (sizeof(Word) == 2)
        return __builtin_bswap16(word);
    else if constexpr (sizeof(Word) == 4)
        return __builtin_bswap32(word);
    else
        return __builtin_bswap64(word);
}

constexpr bool hostIsBigEndian = __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__;

// How a word is turned into its value. Most drivers store values that end
// at the word's top bit (u16/16>>0, s12/16>>4, s24/32>>8, s64/64>>0): a shift
// of the word, arithmetic for signed ones, gives the value with no mask.
enum class Kind { exactUnsigned, exactSigned, general };

Kind kindOf(const ScanType& type)
{
    // Unequal means that other bits may lie above the value, as in u12/16>>0, where 12 + 0 is not
    // 16, and only the mask removes them. For s12/16>>4 the sum is 16 and the shift alone is
    // enough.
    if (type.realBits + type.shift != type.storageBits)
        return Kind::general;
    return type.isSigned ? Kind::exactSigned : Kind::exactUnsigned;
}

template <typename Word, bool Swap, Kind K>
std::int64_t decodeAt(const unsigned char* at, const Decode& decode)
{
    Word word;
    // The block comes as plain bytes and need not be aligned for Word, hence the copy.
    std::memcpy(&word, at, sizeof word);
    if constexpr (Swap)
        word = byteSwap(word);
    if constexpr (K == Kind::exactUnsigned) {
        return static_cast<std::int64_t>(word >> decode.shift);
    } else if constexpr (K == Kind::exactSigned) {
        // The cast to the signed type must come before the shift, so that the top bit is copied
        // down: the 16-bit word 0xFFF0 shifted by 4 gives -1 here, where the unsigned word would
        // give 4095.
        return static_cast<std::int64_t>(static_cast<std::make_signed_t<Word>>(word) >> decode.shift);
    } else {
        // For s12/16>>0 the word 0x0FFF gives bits 0xFFF; the xor with 0x800 makes 0x7FF and the
        // subtraction -1. The word 0x0005 becomes 0x805 and then 5 again. With sign 0 both steps
        // change nothing.
        const std::uint64_t bits = (static_cast<std::uint64_t>(word) >> decode.shift) & decode.mask;
        return static_cast<std::int64_t>((bits ^ decode.sign) - decode.sign);
    }
}

// One column: the word at @p first, then every @p stride bytes, to out[0],
// out[outStride], ... Sink turns the raw value into what is stored.
template <typename Word, bool Swap, Kind K, typename Out, typename Sink>
void column(const unsigned char* first, std::size_t stride, std::size_t count, const Decode& decode, Out* out,
            std::size_t outStride, Sink sink)
{
    for (std::size_t i = 0; i < count; ++i)
        out[i * outStride] = sink(decodeAt<Word, Swap, K>(first + i * stride, decode));
}

template <typename Word, bool Swap, typename Out, typename Sink>
void columnOfKind(Kind kind, const unsigned char* first, std::size_t stride, std::size_t count,
                  const Decode& decode, Out* out, std::size_t outStride, Sink sink)
{
    switch (kind) {
    case Kind::exactUnsigned:
        column<Word, Swap, Kind::exactUnsigned>(first, stride, count, decode, out, outStride, sink);
        break;
    case Kind::exactSigned:
        column<Word, Swap, Kind::exactSigned>(first, stride, count, decode, out, outStride, sink);
        break;
    case Kind::general:
        column<Word, Swap, Kind::general>(first, stride, count, decode, out, outStride, sink);
        break;
    }
}

template <typename Word, typename Out, typename Sink>
void columnOfWord(bool swap, Kind kind, const unsigned char* first, std::size_t stride, std::size_t count,
                  const Decode& decode, Out* out, std::size_t outStride, Sink sink)
{
    if (swap && sizeof(Word) > 1)
        columnOfKind<Word, true>(kind, first, stride, count, decode, out, outStride, sink);
    else
        columnOfKind<Word, false>(kind, first, stride, count, decode, out, outStride, sink);
}

// Decodes one column by picking the template for its type from the outside in: width here, byte
// swap in columnOfWord(), kind in columnOfKind().
template <typename Out, typename Sink>
void decodeColumn(const ScanType& type, const unsigned char* first, std::size_t stride, std::size_t count,
                  Out* out, std::size_t outStride, Sink sink)
{
    const Decode decode = decodeOf(type);
    const Kind kind = kindOf(type);
    const bool swap = type.bigEndian != hostIsBigEndian;
    switch (type.storageBits) {
    case 8:
        columnOfWord<std::uint8_t>(false, kind, first, stride, count, decode, out, outStride, sink);
        break;
    case 16:
        columnOfWord<std::uint16_t>(swap, kind, first, stride, count, decode, out, outStride, sink);
        break;
    case 32:
        columnOfWord<std::uint32_t>(swap, kind, first, stride, count, decode, out, outStride, sink);
        break;
    default:
        columnOfWord<std::uint64_t>(swap, kind, first, stride, count, decode, out, outStride, sink);
        break;
    }
}

constexpr auto rawValue = [](std::int64_t raw) { return raw; };

// (raw + offset) * scale of the field's element.
auto scaledValue(const ScanLayout::Field& field)
{
    return [offset = field.element.offset, scale = field.element.scale](std::int64_t raw) {
        return (static_cast<double>(raw) + offset) * scale;
    };
}

// Every repeat of field @p field, each a column of its own.
template <typename Out, typename Sink>
void decodeField(const ScanLayout::Field& field, std::size_t scanSize, const void* scans, std::size_t count,
                 Out* out, std::size_t outStride, Sink sink)
{
    const ScanType& type = field.element.type;
    const auto* first = static_cast<const unsigned char*>(scans) + field.offset;
    // The repeats of one element lie side by side in the scan. With 16-bit words at offset 4, k =
    // 2 reads from byte 8 of every scan and fills out[2], out[2 + outStride] and so on.
    for (unsigned int k = 0; k < type.repeat; ++k)
        decodeColumn(type, first + k * type.getWordBytes(), scanSize, count, out + k, outStride, sink);
}

// Whether words of @p a and @p b decode alike (the repeat aside).
bool sameDecoding(const ScanType& a, const ScanType& b)
{
    return a.bigEndian == b.bigEndian && a.isSigned == b.isSigned && a.realBits == b.realBits &&
           a.storageBits == b.storageBits && a.shift == b.shift;
}

// Carries a word type as an empty object, since the lambdas below take values; the receiver gets
// the type back with decltype.
template <typename T>
struct WordTag {
    using type = T;
};

template <Kind K>
using KindTag = std::integral_constant<Kind, K>;

// Calls @p f with the word type, the byte swap and the kind of @p type as
// compile-time tags.
template <typename F>
void withDecoding(const ScanType& type, F&& f)
{
    const Kind kind = kindOf(type);
    const bool swap = type.bigEndian != hostIsBigEndian;
    auto byKind = [&](auto word, auto swapTag) {
        switch (kind) {
        case Kind::exactUnsigned:
            f(word, swapTag, KindTag<Kind::exactUnsigned>{});
            break;
        case Kind::exactSigned:
            f(word, swapTag, KindTag<Kind::exactSigned>{});
            break;
        case Kind::general:
            f(word, swapTag, KindTag<Kind::general>{});
            break;
        }
    };
    auto bySwap = [&](auto word) {
        // This is a run-time test, so both branches are compiled for each width and f must accept
        // all 24 combinations of width, swap and kind, even the swapped single byte that is never
        // called.
        if (swap && sizeof(typename decltype(word)::type) > 1)
            byKind(word, std::true_type{});
        else
            byKind(word, std::false_type{});
    };
    switch (type.storageBits) {
    case 8:
        bySwap(WordTag<std::uint8_t>{});
        break;
    case 16:
        bySwap(WordTag<std::uint16_t>{});
        break;
    case 32:
        bySwap(WordTag<std::uint32_t>{});
        break;
    default:
        bySwap(WordTag<std::uint64_t>{});
        break;
    }
}

// N adjacent words of every scan into N adjacent values of every row.
template <typename Word, bool Swap, Kind K, std::size_t N>
void rowsOf(const unsigned char* first, std::size_t stride, std::size_t count, const Decode& decode,
            std::int64_t* out, std::size_t outStride)
{
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char* in = first + i * stride;
        std::int64_t* row = out + i * outStride;
        for (std::size_t j = 0; j < N; ++j)
            row[j] = decodeAt<Word, Swap, K>(in + j * sizeof(Word), decode);
    }
}

// @p words adjacent words into as many adjacent values: a scan that is one
// run and no padding is one array of words.
template <typename Word, bool Swap, Kind K>
void flatOf(const unsigned char* first, std::size_t words, const Decode& decode, std::int64_t* out)
{
    for (std::size_t i = 0; i < words; ++i)
        out[i] = decodeAt<Word, Swap, K>(first + i * sizeof(Word), decode);
}

// The array loop built for AVX2, which widens four words into four values per
// instruction where the base x86-64 set takes two; demultiplex() uses it on
// processors that have it.
#if defined(__x86_64__)
template <typename Word, bool Swap, Kind K>
__attribute__((target("avx2"))) void flatOfWide(const unsigned char* first, std::size_t words, const Decode& decode,
                                                std::int64_t* out)
{
    // The body must stay the same as that of flatOf(), as both have to give the same values; just
    // the instruction set differs. Call it only when haveWideVectors() is true, because a
    // processor without AVX2 would stop at an illegal instruction.
    for (std::size_t i = 0; i < words; ++i)
        out[i] = decodeAt<Word, Swap, K>(first + i * sizeof(Word), decode);
}

bool haveWideVectors()
{
    return static_cast<bool>(__builtin_cpu_supports("avx2"));
}
#else
template <typename Word, bool Swap, Kind K>
void flatOfWide(const unsigned char* first, std::size_t words, const Decode& decode, std::int64_t* out)
{
    flatOf<Word, Swap, K>(first, words, decode, out);
}

bool haveWideVectors()
{
    return false;
}
#endif

} // namespace

ScanLayout::ScanLayout(std::vector<ScanElement> elements)
{
    // Sorting puts equal indexes next to each other, which is why comparing with the last field
    // alone finds every duplicate below.
    std::stable_sort(elements.begin(), elements.end(),
                     [](const ScanElement& a, const ScanElement& b) { return a.index < b.index; });
    // Starts at 1 so that an empty list ends with alignUp(0, 1), a scan size of 0, and no division
    // by zero.
    std::size_t largest = 1;
    fields_.reserve(elements.size());
    for (ScanElement& element : elements) {
        if (!fields_.empty() && fields_.back().element.index == element.index)
            throw std::invalid_argument("Duplicate scan index: " + element.name);
        // Must come before alignUp(): a width of 0 would give an alignment of 0, and the decoders
        // rely on the ranges checked here.
        if (!element.type.isValid())
            throw std::invalid_argument("Invalid scan type: " + element.name);
        const std::size_t word = element.type.getWordBytes();
        // An element starts at a multiple of its own word, not of all its repeats. A 16-bit
        // element followed by a 64-bit one gets offsets 0 and 8, with six bytes of padding
        // between.
        const std::size_t offset = alignUp(scanSize_, word);
        scanSize_ = offset + element.type.getBytes();
        largest = std::max(largest, word);
        const std::size_t column = columns_;
        columns_ += element.type.repeat;
        fields_.push_back(Field{std::move(element), offset, column});
    }
    // Pads the end so that the next scan in a block keeps the same alignment: a 64-bit and then a
    // 16-bit element take 10 bytes, rounded up to 16.
    scanSize_ = alignUp(scanSize_, largest);

    for (const Field& field : fields_) {
        const ScanType& type = field.element.type;
        if (!runs_.empty()) {
            Run& run = runs_.back();
            // A field joins the run only when its words decode alike and begin right where the run
            // ends. Columns follow field order, so the run's columns are adjacent as well. Three
            // like 16-bit fields at 0, 2 and 4 and a 64-bit one at 8 give runs of three words and
            // one.
            if (sameDecoding(run.type, type) && run.offset + run.words * type.getWordBytes() == field.offset) {
                run.words += type.repeat;
                continue;
            }
        }
        runs_.push_back(Run{type, field.offset, field.column, type.repeat});
    }
}

std::size_t ScanLayout::getScanSize() const noexcept
{
    return scanSize_;
}

const std::vector<ScanLayout::Field>& ScanLayout::getFields() const noexcept
{
    return fields_;
}

std::size_t ScanLayout::getColumnCount() const noexcept
{
    return columns_;
}

std::vector<std::string> ScanLayout::getColumnNames() const
{
    std::vector<std::string> names;
    names.reserve(columns_);
    for (const Field& field : fields_) {
        if (field.element.type.repeat <= 1) {
            names.push_back(field.element.name);
            continue;
        }
        for (unsigned int k = 0; k < field.element.type.repeat; ++k)
            names.push_back(field.element.name + "[" + std::to_string(k) + "]");
    }
    return names;
}

std::size_t ScanLayout::findField(const std::string& name) const
{
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        if (fields_[i].element.name == name)
            return i;
    }
    throw std::invalid_argument("No scan element named " + name);
}

// Writes count rows of repeat values each, one row per scan. Nothing is checked: the caller must
// pass a valid field, whole scans and room for count * repeat values.
void ScanLayout::extract(std::size_t field, const void* scans, std::size_t count, std::int64_t* out) const noexcept
{
    const Field& f = fields_[field];
    decodeField(f, scanSize_, scans, count, out, f.element.type.repeat, rawValue);
}

void ScanLayout::extractScaled(std::size_t field, const void* scans, std::size_t count, double* out) const noexcept
{
    const Field& f = fields_[field];
    decodeField(f, scanSize_, scans, count, out, f.element.type.repeat, scaledValue(f));
}

namespace {

// Scans per pass of demultiplex(): the rows of a pass stay in the first-level
// cache while each column is filled in, instead of every column sweeping the
// whole matrix.
constexpr std::size_t rowsPerPass = 256;

} // namespace

// Fills a matrix with one row per scan and getColumnCount() values per row, so out needs room for
// count times that many. Each run writes just its own columns.
void ScanLayout::demultiplex(const void* scans, std::size_t count, std::int64_t* out) const noexcept
{
    const auto* bytes = static_cast<const unsigned char*>(scans);
    const std::size_t scanSize = scanSize_;
    const std::size_t columns = columns_;
    const bool wide = haveWideVectors();
    for (const Run& run : runs_) {
        withDecoding(run.type, [&](auto word, auto swapTag, auto kindTag) {
            using Word = typename decltype(word)::type;
            constexpr bool swap = decltype(swapTag)::value;
            constexpr Kind kind = decltype(kindTag)::value;
            const Decode decode = decodeOf(run.type);
            const unsigned char* first = bytes + run.offset;
            std::int64_t* target = out + run.column;
            // The run is the whole scan without padding, so the block is one array of words. Four
            // 16-bit words in an 8-byte scan qualify, and 100 scans become 400 words. With
            // trailing padding the second test fails and the rows are walked.
            if (run.words == columns && run.words * sizeof(Word) == scanSize) {
                // cppcheck-suppress knownConditionTrueFalse ; false only where there is no AVX2 build
                if (wide)
                    flatOfWide<Word, swap, kind>(first, count * run.words, decode, target);
                else
                    flatOf<Word, swap, kind>(first, count * run.words, decode, target);
                return;
            }
            // Short runs get their word count as a template argument; longer ones go column by
            // column, stepping one scan in the input and one row in the output.
            switch (run.words) {
            case 1:
                rowsOf<Word, swap, kind, 1>(first, scanSize, count, decode, target, columns);
                break;
            case 2:
                rowsOf<Word, swap, kind, 2>(first, scanSize, count, decode, target, columns);
                break;
            case 3:
                rowsOf<Word, swap, kind, 3>(first, scanSize, count, decode, target, columns);
                break;
            case 4:
                rowsOf<Word, swap, kind, 4>(first, scanSize, count, decode, target, columns);
                break;
            default:
                for (std::size_t j = 0; j < run.words; ++j)
                    column<Word, swap, kind>(first + j * sizeof(Word), scanSize, count, decode, target + j, columns,
                                             rawValue);
                break;
            }
        });
    }
}

// Works by field and not by run, because neighbours that decode alike can still differ in offset
// and scale. Scans are taken in passes of rowsPerPass, and within a pass each field fills its
// columns.
void ScanLayout::demultiplexScaled(const void* scans, std::size_t count, double* out) const noexcept
{
    const auto* bytes = static_cast<const unsigned char*>(scans);
    for (std::size_t row = 0; row < count; row += rowsPerPass) {
        // The last pass takes what is left: 600 scans go as 256, 256 and 88.
        const std::size_t rows = std::min(rowsPerPass, count - row);
        for (const Field& f : fields_)
            decodeField(f, scanSize_, bytes + row * scanSize_, rows, out + row * columns_ + f.column, columns_,
                        scaledValue(f));
    }
}

namespace {

std::size_t wholeScans(const std::vector<std::uint8_t>& scans, std::size_t scanSize)
{
    // The zero test must come first, as a remainder by zero is undefined; a layout without
    // elements has that size. An empty block passes for other layouts and gives 0.
    if (scanSize == 0 || scans.size() % scanSize != 0)
        throw std::invalid_argument("Not a whole number of scans");
    return scans.size() / scanSize;
}

} // namespace

std::vector<std::int64_t> ScanLayout::extract(std::size_t field, const std::vector<std::uint8_t>& scans) const
{
    // The pointer overload called below indexes fields_ unchecked and is noexcept, so a bad index
    // has to be refused here.
    if (field >= fields_.size())
        throw std::out_of_range("No such scan field");
    const std::size_t count = wholeScans(scans, scanSize_);
    std::vector<std::int64_t> values(count * fields_[field].element.type.repeat);
    extract(field, scans.data(), count, values.data());
    return values;
}

std::vector<double> ScanLayout::extractScaled(std::size_t field, const std::vector<std::uint8_t>& scans) const
{
    if (field >= fields_.size())
        throw std::out_of_range("No such scan field");
    const std::size_t count = wholeScans(scans, scanSize_);
    // One value per repeat and scan: 10 scans of an element with repeat 3 make 30.
    std::vector<double> values(count * fields_[field].element.type.repeat);
    extractScaled(field, scans.data(), count, values.data());
    return values;
}

} // namespace iio
