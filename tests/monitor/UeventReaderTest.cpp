// SPDX-License-Identifier: MIT
// The monitor's reading and waiting, driven through a socket pair that
// stands in for the kernel's uevent socket, on a temporary sysfs tree.
#include "monitor/Uevent.hpp"
#include "monitor/UeventMessages.hpp"
#include "monitor/UeventReader.hpp"

#include "support/TempTree.hpp"

#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
using iio::Device;
using iio::DeviceEvent;
using iio::Senders;
using iio::UeventReader;
using iio::test::iioDeviceMessage;
using iio::test::TempTree;
using iio::test::ueventMessage;
using Clock = std::chrono::steady_clock;

class UeventReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        int fds[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds), 0);
        reader_.emplace(fds[0], tree_.root(), 5s, Senders::ANY);
        sender_ = fds[1];
        tree_.devicesDir();
    }
    void TearDown() override
    {
        if (sender_ >= 0)
            ::close(sender_);
    }

    void send(const std::string& message) const
    {
        ASSERT_EQ(::send(sender_, message.data(), message.size(), 0),
                  static_cast<ssize_t>(message.size()));
    }

    UeventReader& reader() { return *reader_; }

    TempTree tree_;
    std::optional<UeventReader> reader_;
    int sender_ = -1;
};

TEST_F(UeventReaderTest, ReportsAddAndRemoveWithTheEntryPath)
{
    tree_.entry("iio:device3", "ads1015");
    send(iioDeviceMessage("add", "iio:device3"));
    send(iioDeviceMessage("remove", "iio:device3"));

    const std::optional<DeviceEvent> added = reader().receive();
    ASSERT_TRUE(added);
    EXPECT_EQ(added->kind, DeviceEvent::ADDED);
    EXPECT_EQ(added->entry, "iio:device3");
    EXPECT_EQ(added->type, Device::DEVICE);
    EXPECT_EQ(added->idx, 3U);
    EXPECT_EQ(added->path, tree_.entryPath("iio:device3"));

    const std::optional<DeviceEvent> removed = reader().receive();
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->kind, DeviceEvent::REMOVED);
    EXPECT_EQ(removed->entry, "iio:device3");
    EXPECT_EQ(removed->path, tree_.entryPath("iio:device3"));

    EXPECT_FALSE(reader().receive()) << "the queue is empty";
}

// Foreign, malformed and oversized datagrams before an IIO event are read
// and dropped within one receive(), which returns the event behind them.
TEST_F(UeventReaderTest, SkipsEverythingButIioEvents)
{
    tree_.entry("trigger1", "ads1015-dev0");
    send(ueventMessage("add@/devices/virtual/net/tap0",
                       {"ACTION=add", "DEVPATH=/devices/virtual/net/tap0", "SUBSYSTEM=net"}));
    send(std::string("libudev\0\xfe\xed\xca\xfe", 12));
    send(iioDeviceMessage("add", "iio:device3").substr(0, 40));
    send(iioDeviceMessage("change", "iio:device3"));
    send(std::string(3 * iio::kMaxUeventSize, 'x'));
    std::string longAdd = iioDeviceMessage("add", "iio:device9");
    longAdd += "X=" + std::string(iio::kMaxUeventSize, 'x') + std::string(1, '\0');
    send(longAdd); // valid but over the largest size: its tail would be cut off
    send(ueventMessage("add@/devices/trigger1", {"ACTION=add", "DEVPATH=/devices/trigger1",
                                                 "SUBSYSTEM=iio", "DEVTYPE=iio_trigger",
                                                 "SEQNUM=3"}));

    const std::optional<DeviceEvent> event = reader().receive();
    ASSERT_TRUE(event);
    EXPECT_EQ(event->kind, DeviceEvent::ADDED);
    EXPECT_EQ(event->entry, "trigger1");
    EXPECT_EQ(event->type, Device::TRIGGER);
    EXPECT_FALSE(reader().receive());
}

TEST_F(UeventReaderTest, ReceiveWithoutMessagesReturnsAtOnce)
{
    EXPECT_FALSE(reader().receive());
    send(iioDeviceMessage("change", "iio:device0"));
    EXPECT_FALSE(reader().receive()) << "only a foreign message waited";
}

// The kernel may announce a device a moment before its files exist: the
// arrival is held back until the name file is there.
TEST_F(UeventReaderTest, ArrivalWaitsForTheNameFile)
{
    send(iioDeviceMessage("add", "iio:device5"));
    std::thread late([this] {
        std::this_thread::sleep_for(50ms);
        tree_.entry("iio:device5", "ads1015");
    });
    const std::optional<DeviceEvent> event = reader().receive();
    const bool nameThere = tree_.exists("bus/iio/devices/iio:device5/name");
    late.join();
    ASSERT_TRUE(event);
    EXPECT_EQ(event->entry, "iio:device5");
    EXPECT_TRUE(nameThere) << "reported before the name file existed";
}

// An arrival whose entry never shows up below the root is still reported,
// once the bound has run out; a departure never waits.
TEST(UeventReaderBound, ArrivalIsReportedWhenTheBoundRunsOut)
{
    TempTree tree;
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds), 0);
    UeventReader reader(fds[0], tree.root(), 100ms, Senders::ANY);
    const std::string add = iioDeviceMessage("add", "iio:device1");
    const std::string remove = iioDeviceMessage("remove", "iio:device1");
    ASSERT_GT(::send(fds[1], add.data(), add.size(), 0), 0);
    ASSERT_GT(::send(fds[1], remove.data(), remove.size(), 0), 0);
    ::close(fds[1]);

    const Clock::time_point start = Clock::now();
    const std::optional<DeviceEvent> added = reader.receive();
    EXPECT_GE(Clock::now() - start, 100ms);
    ASSERT_TRUE(added);
    EXPECT_EQ(added->kind, DeviceEvent::ADDED);
    const std::optional<DeviceEvent> removed = reader.receive();
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->kind, DeviceEvent::REMOVED);
}

TEST_F(UeventReaderTest, WaitReturnsAnEventThatComesWhileWaiting)
{
    tree_.entry("iio:device0", "ads1015");
    std::thread later([this] {
        std::this_thread::sleep_for(50ms);
        send(iioDeviceMessage("change", "iio:device0")); // wakes the wait, is no event
        std::this_thread::sleep_for(20ms);
        send(iioDeviceMessage("add", "iio:device0"));
    });
    const std::optional<DeviceEvent> event = reader().wait(10s);
    later.join();
    ASSERT_TRUE(event);
    EXPECT_EQ(event->entry, "iio:device0");
}

TEST_F(UeventReaderTest, WaitEndsWithoutAnEventWhenTheTimeIsUp)
{
    send(iioDeviceMessage("change", "iio:device0"));
    const Clock::time_point start = Clock::now();
    EXPECT_FALSE(reader().wait(60ms));
    EXPECT_GE(Clock::now() - start, 60ms) << "returned before the timeout";
    EXPECT_FALSE(reader().wait(0ms));
}

TEST_F(UeventReaderTest, NegativeTimeoutWaitsForTheEvent)
{
    tree_.entry("iio:device0", "ads1015");
    std::thread later([this] {
        std::this_thread::sleep_for(50ms);
        send(iioDeviceMessage("remove", "iio:device0"));
    });
    const std::optional<DeviceEvent> event = reader().wait(-1ms);
    later.join();
    ASSERT_TRUE(event);
    EXPECT_EQ(event->kind, DeviceEvent::REMOVED);
}

void ignoreSignal(int) {}

// A signal handler that interrupts the wait ends it without an event, so that
// the caller can look at the flags its handler set.
TEST_F(UeventReaderTest, SignalEndsTheWaitWithoutAnEvent)
{
    struct sigaction action {};
    struct sigaction previous {};
    action.sa_handler = ignoreSignal; // no SA_RESTART
    ASSERT_EQ(::sigaction(SIGUSR1, &action, &previous), 0);
    const pthread_t waiter = ::pthread_self();
    std::atomic<bool> done{false};
    // Signals until the wait has ended: one that comes before poll(2) has
    // begun is simply handled, the next one interrupts it.
    std::thread signaller([waiter, &done] {
        while (!done) {
            std::this_thread::sleep_for(50ms);
            if (!done)
                ::pthread_kill(waiter, SIGUSR1);
        }
    });
    const Clock::time_point start = Clock::now();
    const std::optional<DeviceEvent> event = reader().wait(60s);
    const Clock::duration waited = Clock::now() - start;
    done = true;
    signaller.join();
    ::sigaction(SIGUSR1, &previous, nullptr);
    EXPECT_FALSE(event);
    EXPECT_LT(waited, 30s) << "the wait went on after the signal";
}

TEST(UeventReaderErrors, ReceiveFailureNamesTheSocket)
{
    // A descriptor that is no socket: recvmsg fails with ENOTSOCK.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[1]);
    UeventReader reader(fds[0], "/sys", 0ms, Senders::ANY);
    try {
        reader.receive();
        ADD_FAILURE() << "no exception";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code(), std::error_code(ENOTSOCK, std::generic_category()));
        EXPECT_EQ(std::string(error.what()).rfind("Unable to receive from: NETLINK_KOBJECT_UEVENT", 0), 0U)
            << error.what();
    }
}

} // namespace
