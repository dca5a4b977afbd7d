// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

namespace merrowcapture {

/// The usage text that --help prints.
extern const char* const usageText;

enum class Format { csv, json, raw };

struct Options {
    std::string root = "/sys";
    std::string node;                  ///< --dev; empty: the device's own node
    std::string device;                ///< a name or iio:deviceN
    std::vector<std::string> channels; ///< element names; {"all"} for every element
    unsigned long samples = 0;
    unsigned long bufferLength = 0;    ///< 0: left as it is
    unsigned long watermark = 0;       ///< 0: left as it is
    std::string trigger;               ///< empty: left as it is
    int timeoutMs = 5000;
    bool scaled = false;
    Format format = Format::csv;
};

struct ParsedArguments {
    Options options;
    bool help = false;
    std::string usageError; ///< empty when the arguments are usable
};

/// Parses the arguments after the program name.
ParsedArguments parseArguments(const std::vector<std::string>& args);

} // namespace merrowcapture
