// SPDX-License-Identifier: MIT
// Every SysfsDir call that Device and Channel make may fail. For each
// operation, the k-th call fails for k = 1, 2, ... until a run completes
// without reaching the failure: the failure must reach the caller unchanged
// (except where exists() and hasChannel() turn a std::exception into false),
// nothing may leak (the sanitizer build checks that), and the directory
// object is destroyed exactly once.

#include <iio/merrow.hpp>

#include "support/FailingDir.hpp"
#include "support/TempTree.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <typeinfo>
#include <vector>

namespace iio::test {
namespace {

using Fault = FailingDir::Fault;

// Far more calls than any operation below makes; reaching it means a run
// never completes.
constexpr int kMaxCalls = 100;

const char* faultName(Fault fault)
{
    return fault == Fault::SystemError ? "std::system_error" : "InjectedFault";
}

// A device directory with three channels and the attributes the operations
// below use.
class FaultInjection : public ::testing::TestWithParam<Fault> {
protected:
    // The expected values in the tests come from these files: the prefixes in_voltage, in_accel
    // and out_altvoltage make the three channels, in_voltage0_raw and in_voltage1_raw give a
    // highest index of 1, and in_voltage0_raw must keep its 5 because the tests read it again
    // after a failure.
    FaultInjection()
    {
        tree_.entry("iio:device0", "adc")
            .attr("iio:device0", "in_voltage0_raw", "5\n")
            .attr("iio:device0", "in_voltage1_raw", "6\n")
            .attr("iio:device0", "in_voltage_scale", "0.25\n")
            .attr("iio:device0", "in_voltage_scale_available", "0.25 0.5\n")
            .attr("iio:device0", "in_voltage_sampling_frequency", "1000\n")
            .attr("iio:device0", "in_voltage_sampling_frequency_available", "1000 2000\n")
            .attr("iio:device0", "in_accel_x_raw", "-3\n")
            .attr("iio:device0", "out_altvoltage0_frequency", "100\n");
    }

    // The record outlives the directory that reports into it: the tests read record.destroyed
    // after the directory is gone, so each declares the record before the pointer or the device.
    // GetParam() picks the kind of exception, and the wrapped SysfsDir works on the real files of
    // tree_.
    std::unique_ptr<FailingDir> makeDir(FaultRecord& record) const
    {
        return std::make_unique<FailingDir>(
            std::make_unique<SysfsDir>(tree_.entryPath("iio:device0")), GetParam(), record);
    }

    TempTree tree_;
};

// Whether a run let the injected failure through, swallowed it, or completed
// without reaching it.
enum class Outcome { Passed, Swallowed, Completed };

// Runs call() and checks that the only exception it lets out is exactly the
// injected one.
Outcome runOnce(const FaultRecord& record, Fault fault, int k, const std::function<void()>& call)
{
    // The handlers run from the particular to the general. std::system_error derives from
    // std::exception, so the general handler placed first would take the injected error and report
    // it as unexpected.
    try {
        call();
    } catch (const InjectedFault& injected) {
        EXPECT_EQ(fault, Fault::Foreign);
        EXPECT_TRUE(record.fired);
        EXPECT_EQ(injected.call, k);
        return Outcome::Passed;
    } catch (const std::system_error& error) {
        EXPECT_EQ(fault, Fault::SystemError) << error.what();
        EXPECT_TRUE(record.fired) << "not the injected failure: " << error.what();
        // The handler also accepts classes derived from std::system_error. Comparing the dynamic
        // type catches a failure that was wrapped or rethrown as such a class on its way to the
        // caller.
        EXPECT_EQ(typeid(error), typeid(std::system_error));
        EXPECT_EQ(error.code(), std::error_code(EIO, std::generic_category()));
        // std::system_error joins its own message and the text of its code with a colon and a
        // space, so an unchanged exception has exactly this text.
        EXPECT_EQ(std::string(error.what()), record.message + ": " + std::strerror(EIO));
        return Outcome::Passed;
    } catch (const std::exception& error) {
        ADD_FAILURE() << "call " << k << ": unexpected " << typeid(error).name() << ": "
                      << error.what();
        // The failure is already recorded by now. Passed only says that an exception came out, so
        // that the caller's loop goes on to the next k.
        return Outcome::Passed;
    } catch (...) {
        ADD_FAILURE() << "call " << k << ": unexpected exception of unknown type";
        return Outcome::Passed;
    }
    // Without an exception, only the record can tell the two remaining cases apart: a failure that
    // fired was caught somewhere inside the call, while one that did not fire means the operation
    // made fewer than k calls.
    return record.fired ? Outcome::Swallowed : Outcome::Completed;
}

TEST_P(FaultInjection, DeviceConstructionPassesEveryFailureOnAndDeletesTheDirectoryOnce)
{
    int failures = 0;
    // Each k gets a new record and a new directory, so neither the call count nor the destruction
    // count carries over from the previous run.
    for (int k = 1; k <= kMaxCalls; ++k) {
        SCOPED_TRACE("failing call " + std::to_string(k) + " with " + faultName(GetParam()));
        FaultRecord record;
        std::unique_ptr<FailingDir> owned = makeDir(record);
        owned->failOnCall(k);
        std::size_t channels = 0;
        const Outcome outcome = runOnce(record, GetParam(), k, [&] {
            // release() leaves the raw pointer to the constructor alone, as owned is empty from
            // here on. If the constructor throws, no Device destructor runs, so the constructor
            // itself has to see to the deletion.
            Device device(owned.release(), Device::DEVICE, 0);
            channels = device.getChannels().size();
            EXPECT_EQ(device.getName(), "adc");
        });
        // The lambda has ended, so a completed device is destroyed as well. One count therefore
        // covers both paths: 0 would be a leak and 2 a double deletion.
        EXPECT_EQ(record.destroyed, 1);
        ASSERT_NE(outcome, Outcome::Swallowed) << record.log.back();
        if (outcome == Outcome::Completed) {
            // name, the grouping listing and one listing per channel.
            EXPECT_EQ(failures, 5);
            EXPECT_EQ(channels, 3u);
            return;
        }
        // Counts the values of k whose failure came through. With three channels these are k = 1
        // to 5, and the run with k = 6 completes.
        ++failures;
    }
    FAIL() << "the construction never completed";
}

TEST_P(FaultInjection, DeviceFromUniquePointerPassesEveryFailureOn)
{
    for (int k = 1; k <= kMaxCalls; ++k) {
        SCOPED_TRACE("failing call " + std::to_string(k));
        FaultRecord record;
        std::unique_ptr<FailingDir> owned = makeDir(record);
        owned->failOnCall(k);
        const Outcome outcome = runOnce(record, GetParam(), k, [&] {
            // Ownership moves into the temporary pointer before the constructor body starts, so
            // unwinding destroys the directory when a call fails. The index 7 differs from the 0
            // used elsewhere, which shows that the argument is kept.
            Device device(std::unique_ptr<SysfsDir>(std::move(owned)), Device::DEVICE, 7);
            EXPECT_EQ(device.getIdx(), 7u);
        });
        EXPECT_EQ(record.destroyed, 1);
        ASSERT_NE(outcome, Outcome::Swallowed);
        if (outcome == Outcome::Completed)
            return;
    }
    FAIL() << "the construction never completed";
}

TEST_P(FaultInjection, ChannelConstructionPassesTheListingFailureOn)
{
    FaultRecord record;
    {
        std::unique_ptr<FailingDir> dir = makeDir(record);
        // The channel borrows the directory by reference and does not own it, so one directory
        // serves both constructions and is destroyed once, at the end of the block.
        dir->failOnCall(1);
        EXPECT_EQ(runOnce(record, GetParam(), 1, [&] { Channel(*dir, "in_voltage"); }),
                  Outcome::Passed);
        // The test relies on failOnCall() starting afresh, with the count back at the beginning
        // and the fired mark cleared. The construction makes a single call, the listing, so a
        // failure set for the second is not reached.
        dir->failOnCall(2);
        EXPECT_EQ(runOnce(record, GetParam(), 2,
                          [&] { EXPECT_EQ(Channel(*dir, "in_voltage").getMaxIndex(), 1); }),
                  Outcome::Completed);
    }
    EXPECT_EQ(record.destroyed, 1);
}

// One operation of a channel; exists() reports a swallowed failure as false.
struct ChannelOperation {
    const char* name;
    const char* channel;
    // Applies to Fault::SystemError only. With Fault::Foreign the exists() entries have to let the
    // exception out like the others.
    bool swallowsStdExceptions;
    std::function<bool(Channel&)> run; // false where exists() answered false
};

// An index of -1 leaves the number out of the file name, and two words are joined by an
// underscore: (1, "raw") on voltage is in_voltage1_raw, and (-1, "sampling", "frequency") is
// in_voltage_sampling_frequency. The order matters, because the entries share one tree: the get
// that expects 1000 has to stand before the set and writer entries that overwrite that file.
std::vector<ChannelOperation> channelOperations()
{
    return {
        {"exists", "voltage", true, [](Channel& c) { return c.exists(0, "raw"); }},
        {"exists two words", "voltage", true,
         [](Channel& c) { return c.exists(-1, "sampling", "frequency"); }},
        {"get<int>", "voltage", false,
         [](Channel& c) { EXPECT_EQ(c.get<int>(1, "raw"), 6); return true; }},
        {"get<int> two words", "voltage", false,
         [](Channel& c) { EXPECT_EQ(c.get<int>(-1, "sampling", "frequency"), 1000); return true; }},
        {"get<double>", "voltage", false,
         [](Channel& c) { EXPECT_EQ(c.get<double>(-1, "scale"), 0.25); return true; }},
        {"get<double> two words", "accel", false,
         [](Channel& c) { EXPECT_EQ(c.get<double>(-1, "x", "raw"), -3.0); return true; }},
        {"get<std::string>", "voltage", false,
         [](Channel& c) { EXPECT_EQ(c.get<std::string>(0, "raw"), "5"); return true; }},
        {"get<std::string> two words", "accel", false,
         [](Channel& c) { EXPECT_EQ(c.get<std::string>(-1, "x", "raw"), "-3"); return true; }},
        {"set int", "altvoltage", false,
         [](Channel& c) { c.set(0, "frequency", 200); return true; }},
        {"set double", "altvoltage", false,
         [](Channel& c) { c.set(0, "frequency", 1.5); return true; }},
        {"set string", "altvoltage", false,
         [](Channel& c) { c.set(0, "frequency", std::string("300")); return true; }},
        {"set int two words", "voltage", false,
         [](Channel& c) { c.set(-1, "sampling", "frequency", 2000); return true; }},
        {"set double two words", "voltage", false,
         [](Channel& c) { c.set(-1, "sampling", "frequency", 0.5); return true; }},
        {"set string two words", "voltage", false,
         [](Channel& c) { c.set(-1, "sampling", "frequency", std::string("10")); return true; }},
        {"getAvailableValues", "voltage", false,
         [](Channel& c) { EXPECT_EQ(c.getAvailableValues(-1, "scale"), "0.25 0.5"); return true; }},
        {"getAvailableValues two words", "voltage", false,
         [](Channel& c) {
             EXPECT_EQ(c.getAvailableValues(-1, "sampling", "frequency"), "1000 2000");
             return true;
         }},
        {"getInfoReader", "voltage", false,
         [](Channel& c) { EXPECT_EQ(c.getInfoReader(0, "raw").read(), 5.0); return true; }},
        {"getInfoReader two words", "accel", false,
         [](Channel& c) { EXPECT_EQ(c.getInfoReader(-1, "x", "raw").read(), -3.0); return true; }},
        {"getInfoWriter", "altvoltage", false,
         [](Channel& c) { c.getInfoWriter(0, "frequency").write(2.0); return true; }},
        {"getInfoWriter two words", "voltage", false,
         [](Channel& c) { c.getInfoWriter(-1, "sampling", "frequency").write(4.0); return true; }},
    };
}

TEST_P(FaultInjection, ChannelOperationsPassEveryFailureOnExceptWhereTheySwallowIt)
{
    for (const ChannelOperation& operation : channelOperations()) {
        bool completed = false;
        for (int k = 1; k <= kMaxCalls && !completed; ++k) {
            SCOPED_TRACE(std::string(operation.name) + ", failing call " + std::to_string(k) +
                         " with " + faultName(GetParam()));
            FaultRecord record;
            {
                std::unique_ptr<FailingDir> owned = makeDir(record);
                // Kept because the device takes ownership in the next line. The pointer is valid
                // only while device lives, that is, to the end of this block.
                FailingDir* dir = owned.get();
                Device device(owned.release(), Device::DEVICE, 0);
                Channel& channel = device.getChannel(operation.channel);
                // Set after the device is built, so that k counts the calls of the operation alone
                // and not the five of the construction.
                dir->failOnCall(k);
                bool answer = false;
                const Outcome outcome =
                    runOnce(record, GetParam(), k, [&] { answer = operation.run(channel); });
                // For "exists" with SystemError this is true, so the run must return false without
                // throwing. For "exists" with Foreign, or "get<int>" with either fault, it is
                // false and the exception must come out.
                const bool swallows =
                    operation.swallowsStdExceptions && GetParam() == Fault::SystemError;
                switch (outcome) {
                case Outcome::Completed:
                    EXPECT_TRUE(answer);
                    completed = true;
                    break;
                case Outcome::Swallowed:
                    EXPECT_TRUE(swallows) << "the failure was swallowed";
                    EXPECT_FALSE(answer);
                    break;
                case Outcome::Passed:
                    EXPECT_FALSE(swallows) << "exists() let a std::exception out";
                    break;
                }
                // The channel and the device stay usable after the failure.
                dir->failOnCall(0);
                // in_voltage0_raw is written by none of the operations, so 5 is right after any of
                // them. The read needs the failure switched off first; calls are numbered from 1,
                // so 0 matches none.
                EXPECT_EQ(device.getChannel("voltage").get<int>(0, "raw"), 5);
                EXPECT_EQ(record.destroyed, 0);
            }
            EXPECT_EQ(record.destroyed, 1);
        }
        EXPECT_TRUE(completed) << operation.name << " never completed";
    }
}

// hasChannel() asks no SysfsDir, so a failure cannot reach it from there; an
// exception that is not a std::exception must still pass through the
// channel lookup, which is where hasChannel() catches.
TEST_P(FaultInjection, HasChannelMakesNoDirectoryCall)
{
    FaultRecord record;
    {
        std::unique_ptr<FailingDir> owned = makeDir(record);
        FailingDir* dir = owned.get();
        Device device(owned.release(), Device::DEVICE, 0);
        // Building the device has already made calls, so the zero expected below also depends on
        // this line starting the count again. A lookup that touched the directory would fail on
        // its first call.
        dir->failOnCall(1);
        EXPECT_TRUE(device.hasChannel("voltage"));
        // The name is given without its direction, so the file prefix "in_voltage" matches no
        // channel although "voltage" does.
        EXPECT_FALSE(device.hasChannel("in_voltage"));
        EXPECT_EQ(record.calls, 0);
    }
    EXPECT_EQ(record.destroyed, 1);
}

// Runs each TEST_P above twice, once for each fault. The names must differ and may hold only
// letters, digits and underscores, so they are written out here.
INSTANTIATE_TEST_SUITE_P(Faults, FaultInjection,
                         ::testing::Values(Fault::SystemError, Fault::Foreign),
                         [](const ::testing::TestParamInfo<Fault>& info) {
                             return info.param == Fault::SystemError ? std::string("SystemError")
                                                                     : std::string("Foreign");
                         });

} // namespace
} // namespace iio::test
