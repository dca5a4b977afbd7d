// SPDX-License-Identifier: MIT
// DeviceMonitor on the host's real uevent socket. The host has no IIO, so
// these cases check the socket itself and the refusal of messages that do
// not come from the kernel; they run in a network namespace of their own, so
// that the messages they broadcast reach no other listener on the machine.
// Real arrivals and departures are tested in the kernel test bed.
#include <iio/DeviceMonitor.hpp>

#include "monitor/Uevent.hpp"
#include "monitor/UeventMessages.hpp"
#include "support/Unprivileged.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/if_tun.h>
#include <linux/netlink.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>

namespace {

using namespace std::chrono_literals;
using iio::DeviceEvent;
using iio::DeviceMonitor;
using iio::test::iioDeviceMessage;

constexpr int kSkipped = 77;

// Runs @p check in a forked child inside a new network namespace. The child
// reports a failure as text through a pipe; the exit code kSkipped says the
// namespace could not be made.
std::string runInOwnNetworkNamespace(const std::function<std::string()>& check)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return std::string("pipe: ") + std::strerror(errno);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        if (::unshare(CLONE_NEWNET) != 0)
            ::_exit(kSkipped);
        std::string report;
        try {
            report = check();
        } catch (const std::exception& error) {
            report = std::string("unexpected exception: ") + error.what();
        }
        const ssize_t written = ::write(pipeFds[1], report.data(), report.size());
        ::_exit(written == static_cast<ssize_t>(report.size()) && report.empty() ? 0 : 1);
    }
    ::close(pipeFds[1]);
    std::string report;
    char buffer[512];
    ssize_t n = 0;
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0)
            report.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == kSkipped)
        return "skip";
    if (!WIFEXITED(status) || (WEXITSTATUS(status) != 0 && report.empty()))
        return "child failed with status " + std::to_string(status);
    return report;
}

// A process's own socket on the uevent family, bound to the kernel's group
// when @p listen, for sending to it otherwise.
int ueventSocket(bool listen)
{
    const int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_KOBJECT_UEVENT);
    if (fd < 0)
        throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = listen ? 1 : 0;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error(std::string("bind: ") + std::strerror(errno));
    return fd;
}

// Broadcasts @p message from a process to the kernel's uevent group.
std::string broadcast(int fd, const std::string& message)
{
    sockaddr_nl group{};
    group.nl_family = AF_NETLINK;
    group.nl_groups = 1;
    if (::sendto(fd, message.data(), message.size(), 0, reinterpret_cast<const sockaddr*>(&group),
                 sizeof group) != static_cast<ssize_t>(message.size()))
        return std::string("sendto: ") + std::strerror(errno);
    return {};
}

#define SKIP_OR_EXPECT_EMPTY(report)                                                          \
    do {                                                                                      \
        const std::string text = (report);                                                    \
        if (text == "skip")                                                                   \
            GTEST_SKIP() << "no network namespace can be made here";                          \
        EXPECT_EQ(text, "");                                                                  \
    } while (false)

TEST(DeviceMonitor, OpensANonBlockingCloseOnExecSocket)
{
    DeviceMonitor monitor("/some/root");
    EXPECT_EQ(monitor.getRoot(), "/some/root");
    const int fd = monitor.getFd();
    ASSERT_GE(fd, 0);
    EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    EXPECT_NE(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
    int protocol = -1;
    socklen_t size = sizeof protocol;
    ASSERT_EQ(::getsockopt(fd, SOL_SOCKET, SO_PROTOCOL, &protocol, &size), 0);
    EXPECT_EQ(protocol, NETLINK_KOBJECT_UEVENT);
    sockaddr_nl bound{};
    socklen_t length = sizeof bound;
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length), 0);
    EXPECT_EQ(bound.nl_groups, 1U);
}

// The kernel lets every user listen to its uevents: an application need not
// run as root to follow its devices.
TEST(DeviceMonitor, OpensWithoutRoot)
{
    EXPECT_EQ(iio::test::runUnprivileged([]() -> std::string {
                  DeviceMonitor monitor;
                  return monitor.wait(0ms) ? "an event out of nowhere" : "";
              }),
              "");
}

TEST(DeviceMonitor, MovedFromMonitorThrowsAndTheSocketMovesAlong)
{
    DeviceMonitor first;
    const int fd = first.getFd();
    DeviceMonitor second(std::move(first));
    EXPECT_EQ(second.getFd(), fd);
    EXPECT_THROW((void)first.getFd(), std::logic_error);       // NOLINT(bugprone-use-after-move)
    EXPECT_THROW((void)first.getRoot(), std::logic_error);     // NOLINT(bugprone-use-after-move)
    EXPECT_THROW((void)first.receive(), std::logic_error);     // NOLINT(bugprone-use-after-move)
    EXPECT_THROW((void)first.wait(0ms), std::logic_error);     // NOLINT(bugprone-use-after-move)
    first = std::move(second);
    EXPECT_EQ(first.getFd(), fd);
}

TEST(DeviceMonitor, RootWithANulByteIsRefused)
{
    try {
        DeviceMonitor monitor(std::string("/sys\0x", 6));
        ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& error) {
        EXPECT_EQ(std::string(error.what()), "DeviceMonitor: NUL byte in the name: /sys\\x00x");
    }
}

TEST(DeviceMonitor, ClosesItsSocket)
{
    int fd = -1;
    {
        DeviceMonitor monitor;
        fd = monitor.getFd();
    }
    EXPECT_EQ(::fcntl(fd, F_GETFD), -1);
    EXPECT_EQ(errno, EBADF);
}

// A flawless IIO message broadcast by a process reaches the monitor's socket
// (a plain listener beside it receives it) but is no event: only the kernel
// is believed.
TEST(DeviceMonitor, IgnoresMessagesThatDoNotComeFromTheKernel)
{
    SKIP_OR_EXPECT_EMPTY(runInOwnNetworkNamespace([]() -> std::string {
        DeviceMonitor monitor("/nonexistent", 0ms);
        const int listener = ueventSocket(true);
        const int sender = ueventSocket(false);
        const std::string message = iioDeviceMessage("add", "iio:device0");
        if (!iio::parseUevent(message))
            return "the message itself is not valid";
        std::string report = broadcast(sender, message);
        char buffer[iio::kMaxUeventSize];
        if (report.empty() && ::recv(listener, buffer, sizeof buffer, 0) != static_cast<ssize_t>(message.size()))
            report = "the listener beside the monitor received nothing";
        if (report.empty() && monitor.wait(100ms))
            report = "a message of a process was reported as an event";
        ::close(listener);
        ::close(sender);
        return report;
    }));
}

// The kernel's own messages pass the sender check: creating a network
// interface in the namespace makes the kernel announce it there.
TEST(DeviceMonitor, KernelMessagesPassTheSenderCheck)
{
    SKIP_OR_EXPECT_EMPTY(runInOwnNetworkNamespace([]() -> std::string {
        const int listener = ueventSocket(true);
        const int tun = ::open("/dev/net/tun", O_RDWR | O_CLOEXEC);
        if (tun < 0) {
            ::close(listener);
            return {}; // no tun device: nothing to check here
        }
        ifreq request{};
        request.ifr_flags = IFF_TAP | IFF_NO_PI;
        std::strncpy(request.ifr_name, "merrowtap0", IFNAMSIZ - 1);
        std::string report;
        if (::ioctl(tun, TUNSETIFF, &request) != 0)
            report = std::string("TUNSETIFF: ") + std::strerror(errno);
        char buffer[iio::kMaxUeventSize];
        sockaddr_storage sender{};
        socklen_t length = sizeof sender;
        while (report.empty()) {
            const ssize_t size = ::recvfrom(listener, buffer, sizeof buffer, MSG_DONTWAIT,
                                            reinterpret_cast<sockaddr*>(&sender), &length);
            if (size < 0) {
                report = "no uevent of the new interface";
                break;
            }
            const std::string message(buffer, static_cast<std::size_t>(size));
            if (message.find("SUBSYSTEM=net") == std::string::npos)
                continue;
            if (!iio::isKernelSender(sender, length))
                report = "the kernel's message failed the sender check";
            break;
        }
        ::close(tun);
        ::close(listener);
        return report;
    }));
}

// A socket buffer that overflows drops messages; the monitor says so with
// LOST instead of going on as if nothing had happened.
TEST(DeviceMonitor, ReportsLostMessages)
{
    SKIP_OR_EXPECT_EMPTY(runInOwnNetworkNamespace([]() -> std::string {
        DeviceMonitor monitor("/nonexistent", 0ms);
        const int small = 1; // the kernel rounds it up to its minimum
        if (::setsockopt(monitor.getFd(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small) != 0)
            return std::string("SO_RCVBUF: ") + std::strerror(errno);
        const int sender = ueventSocket(false);
        const std::string message = iioDeviceMessage("add", "iio:device0");
        std::string report;
        for (int i = 0; i < 200 && report.empty(); ++i)
            report = broadcast(sender, message);
        ::close(sender);
        if (!report.empty())
            return report;
        bool lost = false;
        for (int i = 0; i < 1000 && !lost; ++i) {
            const std::optional<DeviceEvent> event = monitor.receive();
            if (!event)
                break;
            lost = event->kind == DeviceEvent::LOST && event->entry.empty() && event->path.empty();
        }
        return lost ? "" : "no LOST event after an overflow";
    }));
}

} // namespace
