// SPDX-License-Identifier: MIT
// Numbers in attribute files are C-locale text: the kernel reads and writes
// one '.' and no grouping. Whatever locale a program installs (a global C++
// locale with its own facets, the C library's locale through setlocale, or a
// named locale through std::locale::global, which sets both), every number
// read converts as std::stoi and std::stod do in the "C" locale, and every
// number written is the C form. The C library's locales here are made by the
// test from their own definitions (see NamedLocale).

#include <iio/merrow.hpp>

#include "support/GlobalLocale.hpp"
#include "support/NamedLocale.hpp"
#include "support/TempTree.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <functional>
#include <locale>
#include <stdexcept>
#include <string>
#include <vector>

#include <locale.h>
#include <sys/wait.h>
#include <unistd.h>

namespace iio::test {
namespace {

// What a conversion gives: the exact bits of the value, or the exception.
std::string outcome(const std::function<double()>& convert)
{
    try {
        const double value = convert();
        std::uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        char text[32];
        std::snprintf(text, sizeof text, "bits %016" PRIx64, bits);
        return text;
    } catch (const std::invalid_argument& error) {
        return std::string("invalid_argument ") + error.what();
    } catch (const std::out_of_range& error) {
        return std::string("out_of_range ") + error.what();
    }
}

// Lines as a driver writes them, and lines a comma or grouping locale would
// read differently.
const std::vector<std::string> lines{
    "0.000298023", "3.7", "1.5 mV", "-12.25", "1,5", "1.234,5", "10.000.000", "1,234.5",
    "0x1p3", " 2.5", "+4.75", "inf", "-nan", "1e5", "2147483647", "2147483648", "-7",
    "12abc", "abc", "", "1e999", "4.9e-324"};

struct Expected {
    std::string asInt;
    std::string asDouble;
};

// The conversions of each line in the "C" locale, made before any other
// locale is installed.
std::vector<Expected> expectedInC()
{
    EXPECT_STREQ(std::setlocale(LC_ALL, nullptr), "C");
    std::vector<Expected> expected;
    for (const std::string& line : lines)
        expected.push_back({outcome([&] { return static_cast<double>(std::stoi(line)); }),
                            outcome([&] { return std::stod(line); })});
    return expected;
}

// Reads and writes numbers through every path of the library and compares
// them with the C form.
void expectCText(const std::vector<Expected>& expected)
{
    TempTree tree;
    tree.entry("iio:device0", "adc").attr("iio:device0", "in_voltage0_raw", "0\n");
    const std::string entry = tree.entryPath("iio:device0");
    Device device(entry, Device::DEVICE);
    Channel& channel = device.getChannel("voltage");

    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE("line \"" + lines[i] + "\"");
        tree.attr("iio:device0", "in_voltage0_raw", lines[i] + "\n");
        tree.attr("iio:device0", "sampling_frequency", lines[i] + "\n");
        EXPECT_EQ(outcome([&] { return static_cast<double>(channel.get<int>(0, "raw")); }),
                  expected[i].asInt);
        EXPECT_EQ(outcome([&] { return channel.get<double>(0, "raw"); }), expected[i].asDouble);
        EXPECT_EQ(outcome([&] {
                      return static_cast<double>(device.getAttribute<int>("sampling_frequency"));
                  }),
                  expected[i].asInt);
        EXPECT_EQ(outcome([&] { return device.getAttribute<double>("sampling_frequency"); }),
                  expected[i].asDouble);
        InfoReader reader = channel.getInfoReader(0, "raw");
        EXPECT_EQ(outcome([&] { return reader.read(); }), expected[i].asDouble);
    }

    struct Written {
        double value;
        const char* fixed;   // set(double)
        const char* general; // InfoWriter
    };
    const Written written[] = {
        {1234.5, "1234.500000", "1234.5"},
        {0.5, "0.500000", "0.5"},
        {1e7, "10000000.000000", "10000000"},
        {-1234567.25, "-1234567.250000", "-1234567"},
        {1e-5, "0.000010", "0.00001"},
        {2412345678.0, "2412345678.000000", "2412345678"},
    };
    InfoWriter writer = channel.getInfoWriter(0, "raw");
    for (const Written& w : written) {
        SCOPED_TRACE(w.fixed);
        channel.set(0, "calibscale", w.value);
        EXPECT_EQ(tree.read("bus/iio/devices/iio:device0/in_voltage0_calibscale"), w.fixed);
        device.setAttribute("sampling_frequency", w.value);
        EXPECT_EQ(tree.read("bus/iio/devices/iio:device0/sampling_frequency"), w.fixed);
        writer.write(w.value);
        EXPECT_EQ(tree.read("bus/iio/devices/iio:device0/in_voltage0_raw"), w.general);
    }
    channel.set(0, "raw", 1234567);
    EXPECT_EQ(tree.read("bus/iio/devices/iio:device0/in_voltage0_raw"), "1234567");
}

// A decimal comma, "." grouping thousands by three.
struct CommaGrouping : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

// A decimal point, "," grouping thousands by three.
struct PointGrouping : std::numpunct<char> {
    char do_thousands_sep() const override { return ','; }
    std::string do_grouping() const override { return "\3"; }
};

// The C library's locales, made once for the test program.
const NamedLocale& commaLocale()
{
    static const NamedLocale locale("merrow_comma", ',', '.');
    return locale;
}
const NamedLocale& groupingLocale()
{
    static const NamedLocale locale("merrow_grouping", '.', ',');
    return locale;
}

TEST(CLocaleText, UnderAGlobalCppLocaleWithADecimalComma)
{
    const std::vector<Expected> expected = expectedInC();
    const GlobalLocale comma(std::locale(std::locale::classic(), new CommaGrouping));
    expectCText(expected);
}

TEST(CLocaleText, UnderAGlobalCppLocaleThatGroupsThousands)
{
    const std::vector<Expected> expected = expectedInC();
    const GlobalLocale grouping(std::locale(std::locale::classic(), new PointGrouping));
    expectCText(expected);
}

TEST(CLocaleText, UnderTheCLibrarysLocaleSetBySetlocale)
{
    const std::vector<Expected> expected = expectedInC();
    for (const NamedLocale* named : {&commaLocale(), &groupingLocale()}) {
        SCOPED_TRACE(named->name());
        ASSERT_TRUE(named->ready()) << named->error();
        const CLibraryLocale c(named->name());
        ASSERT_TRUE(c.ok());
        // The C library itself now reads and writes the other form.
        const std::lconv* numeric = std::localeconv();
        EXPECT_TRUE(std::string(numeric->decimal_point) != "." ||
                    std::string(numeric->thousands_sep) != "");
        expectCText(expected);
        // The program's locale is left as it was.
        EXPECT_EQ(std::string(std::setlocale(LC_ALL, nullptr)), named->name());
        EXPECT_EQ(::uselocale(static_cast<locale_t>(nullptr)), LC_GLOBAL_LOCALE);
    }
}

// Runs @p body in a forked child and returns its exit status: 0 when no
// expectation failed there (the child's messages appear in the output). The
// C library's newlocale() keeps its parsed copy of LOCPATH for good, which the
// sanitizer build's leak check would report; a child that ends with _exit()
// is not checked for leaks.
int inChild(const std::function<void()>& body)
{
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        body();
        std::fflush(nullptr);
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

TEST(CLocaleText, UnderANamedGlobalLocaleAndAThreadLocale)
{
    const std::vector<Expected> expected = expectedInC();
    ASSERT_TRUE(commaLocale().ready()) << commaLocale().error();
    EXPECT_EQ(inChild([&] {
                  // std::locale::global of a named locale sets the C library's too.
                  const GlobalLocale named{std::locale(commaLocale().name())};
                  EXPECT_EQ(std::string(std::setlocale(LC_NUMERIC, nullptr)),
                            commaLocale().name());
                  expectCText(expected);
              }),
              0);
    EXPECT_EQ(inChild([&] {
                  // A locale of the calling thread alone, which stays in force
                  // afterwards.
                  const locale_t own = ::newlocale(LC_ALL_MASK, commaLocale().name().c_str(),
                                                   static_cast<locale_t>(nullptr));
                  ASSERT_NE(own, static_cast<locale_t>(nullptr));
                  const locale_t previous = ::uselocale(own);
                  expectCText(expected);
                  EXPECT_EQ(::uselocale(static_cast<locale_t>(nullptr)), own);
                  EXPECT_STREQ(::localeconv()->decimal_point, ",");
                  ::uselocale(previous);
                  ::freelocale(own);
              }),
              0);
}

} // namespace
} // namespace iio::test
