// SPDX-License-Identifier: MIT
#include "capture/Output.hpp"

#include <nlohmann/json.hpp>

#include <charconv>
#include <stdexcept>
#include <vector>

namespace merrowcapture {

namespace {

// Writes captured scans to a stream as CSV, JSON or raw bytes, and draws a progress bar.
// makeWriter picks the writer; its calls must come as begin, then write for each batch, then end,
// because together they open, fill and close one document. The text writer turns a batch into
// numbers and builds its text in memory before sending it, while the raw writer passes the bytes
// on. A failed write or flush ends in an exception. The progress bar shares no state with the
// writers.
void put(std::string& text, std::int64_t value)
{
    // The longest value, a minus sign and 19 digits, fits, so the result needs no error check.
    char digits[24];
    const std::to_chars_result result = std::to_chars(digits, digits + sizeof digits, value);
    text.append(digits, result.ptr);
}

void put(std::string& text, double value)
{
    // The shortest text that reads back as the same double.
    char digits[32];
    // The shortest form of a double takes at most 24 characters, so 32 are enough.
    const std::to_chars_result result = std::to_chars(digits, digits + sizeof digits, value);
    text.append(digits, result.ptr);
}

std::string jsonString(const std::string& text)
{
    // The replace handler puts U+FFFD where the text is not valid UTF-8; the default handler would
    // throw. The result includes the quotes.
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void emit(std::FILE* out, const std::string& text)
{
    if (!text.empty() && std::fwrite(text.data(), 1, text.size(), out) != text.size())
        throw std::runtime_error("Unable to write to: standard output");
}

// CSV and JSON: rows of numbers, raw or scaled, separated and framed as the
// format wants.
class TextWriter : public ScanWriter {
public:
    TextWriter(Format format, const iio::ScanLayout& layout, bool scaled, Source source, std::FILE* out)
        : format_(format), layout_(layout), scaled_(scaled), source_(std::move(source)), out_(out)
    {
    }

    void begin() override
    {
        std::string head;
        const std::vector<std::string> names = layout_.getColumnNames();
        if (format_ == Format::csv) {
            // The separator goes in front of every name but the first, so none trails at the end.
            for (std::size_t i = 0; i < names.size(); ++i)
                head.append(i == 0 ? "" : ",").append(names[i]);
            head += '\n';
        } else {
            // The scans array is left open here; write adds its rows and end closes it.
            head = "{\n  \"device\": " + jsonString(source_.device) + ",\n  \"node\": " + jsonString(source_.node) +
                   ",\n  \"scaled\": " + (scaled_ ? "true" : "false") + ",\n  \"columns\": [";
            for (std::size_t i = 0; i < names.size(); ++i)
                head.append(i == 0 ? "" : ", ").append(jsonString(names[i]));
            head += "],\n  \"scans\": [";
        }
        emit(out_, head);
    }

    void write(const std::uint8_t* scans, std::size_t count) override
    {
        const std::size_t columns = layout_.getColumnCount();
        if (scaled_) {
            // One value per scan and column, scan by scan: with 3 columns, column 1 of row 2 is at
            // 2 * 3 + 1 = 7. The buffers are members, so later batches can reuse their memory.
            scaledValues_.resize(count * columns);
            layout_.demultiplexScaled(scans, count, scaledValues_.data());
        } else {
            rawValues_.resize(count * columns);
            layout_.demultiplex(scans, count, rawValues_.data());
        }
        text_.clear();
        for (std::size_t row = 0; row < count; ++row) {
            // rows_ counts across calls, so only the first row of the whole document goes without
            // a comma, not the first of each batch.
            if (format_ == Format::json)
                text_.append(rows_++ == 0 ? "\n    [" : ",\n    [");
            for (std::size_t column = 0; column < columns; ++column) {
                if (column != 0)
                    text_.append(format_ == Format::csv ? "," : ", ");
                if (scaled_)
                    put(text_, scaledValues_[row * columns + column]);
                else
                    put(text_, rawValues_[row * columns + column]);
            }
            text_.append(format_ == Format::csv ? "\n" : "]");
        }
        emit(out_, text_);
    }

    void end() override
    {
        // Without rows the bracket closes directly behind the opening one, which gives an empty
        // array.
        if (format_ == Format::json)
            emit(out_, rows_ == 0 ? "]\n}\n" : "\n  ]\n}\n");
        // Buffered output may fail only when it is flushed, so this is the last chance to notice;
        // ferror also catches an error recorded earlier.
        if (std::fflush(out_) != 0 || std::ferror(out_) != 0)
            throw std::runtime_error("Unable to write to: standard output");
    }

private:
    Format format_;
    // Held by reference, so the layout must outlive the writer.
    const iio::ScanLayout& layout_;
    bool scaled_;
    Source source_;
    std::FILE* out_;
    std::vector<std::int64_t> rawValues_;
    std::vector<double> scaledValues_;
    std::string text_;
    std::size_t rows_ = 0;
};

// The scans' bytes as they came.
class RawWriter : public ScanWriter {
public:
    RawWriter(std::size_t scanSize, std::FILE* out) : scanSize_(scanSize), out_(out) {}
    void begin() override {}
    void write(const std::uint8_t* scans, std::size_t count) override
    {
        // The item size is a whole scan, so fwrite returns the number of complete scans.
        if (std::fwrite(scans, scanSize_, count, out_) != count)
            throw std::runtime_error("Unable to write to: standard output");
    }
    void end() override
    {
        if (std::fflush(out_) != 0 || std::ferror(out_) != 0)
            throw std::runtime_error("Unable to write to: standard output");
    }

private:
    std::size_t scanSize_;
    std::FILE* out_;
};

} // namespace

std::unique_ptr<ScanWriter> makeWriter(Format format, const iio::ScanLayout& layout, bool scaled,
                                       const Source& source, std::FILE* out)
{
    // Raw output has no use for scaled and source, so both are ignored here.
    if (format == Format::raw)
        return std::make_unique<RawWriter>(layout.getScanSize(), out);
    return std::make_unique<TextWriter>(format, layout, scaled, source, out);
}

// A total of zero switches the bar off, which also keeps update from dividing by zero.
Progress::Progress(std::FILE* terminal, unsigned long total, bool enabled)
    : terminal_(terminal), total_(total), enabled_(enabled && total > 0)
{
}

void Progress::update(unsigned long done)
{
    if (!enabled_)
        return;
    // Rounds down, so 999 of 1000 scans show 99 and 100 appears only when all are there.
    const int percent = static_cast<int>(done * 100 / total_);
    // Redraws only when the percentage changes, however often update is called.
    if (percent == shown_)
        return;
    shown_ = percent;
    constexpr int width = 40;
    const int filled = percent * width / 100;
    // The carriage return makes each bar overwrite the one before; at 50 percent, 20 of the 40
    // places are filled.
    std::fprintf(terminal_, "\r[%s%s] %3d%% %lu/%lu scans", std::string(static_cast<std::size_t>(filled), '#').c_str(),
                 std::string(static_cast<std::size_t>(width - filled), '.').c_str(), percent, done, total_);
    std::fflush(terminal_);
}

void Progress::finish()
{
    // Ends the bar's line, but only if a bar was drawn, so that no stray blank line appears.
    if (enabled_ && shown_ >= 0)
        std::fputs("\n", terminal_);
}

} // namespace merrowcapture
