// SPDX-License-Identifier: MIT
#pragma once

// The Python faces of InfoReader and InfoWriter: each holds the library's
// object until close() (or the end of a with block) releases it. Reads and
// writes run without the interpreter lock, so each face takes turns of its own
// between threads: the lock is taken only after the interpreter lock has been
// given up, never the other way round.

#include <iio/InfoReader.hpp>
#include <iio/InfoWriter.hpp>

#include <mutex>
#include <optional>
#include <utility>

namespace merrow_python {

/// merrow.InfoReader: an iio::InfoReader that can be closed.
struct Reader {
    explicit Reader(iio::InfoReader reader) : stream(std::move(reader)) {}
    std::optional<iio::InfoReader> stream;
    std::mutex turn;
};

/// merrow.InfoWriter: an iio::InfoWriter that can be closed.
struct Writer {
    explicit Writer(iio::InfoWriter writer) : stream(std::move(writer)) {}
    std::optional<iio::InfoWriter> stream;
    std::mutex turn;
};

} // namespace merrow_python
