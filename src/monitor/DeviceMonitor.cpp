// SPDX-License-Identifier: MIT
#include <iio/DeviceMonitor.hpp>

#include "monitor/UeventReader.hpp"
#include "sysfs/FileDescriptor.hpp"
#include "sysfs/NulByte.hpp"
#include "sysfs/SystemError.hpp"

#include <linux/netlink.h>
#include <sys/socket.h>

#include <stdexcept>

namespace iio {

namespace {

// The multicast group on which the kernel sends its uevents.
constexpr unsigned int kKernelGroup = 1;

int openUeventSocket()
{
    // The reader polls and receives until the queue is empty, so the descriptor has to be
    // non-blocking from the start; SOCK_CLOEXEC keeps it out of programs the process executes.
    FileDescriptor fd(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK,
                               NETLINK_KOBJECT_UEVENT));
    if (!fd.valid())
        throwSystemError("Unable to open socket: ", kUeventSocketName);
    // Zero initialisation leaves nl_pid at 0, which lets the kernel choose a unique port for this
    // socket at bind, so several monitors can exist in one process.
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = kKernelGroup;
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the socket API's address type
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        throwSystemError("Unable to bind socket: ", kUeventSocketName);
    return fd.release();
}

} // namespace

DeviceMonitor::DeviceMonitor(const std::string& root, std::chrono::milliseconds arrivalBound)
{
    refuseNulByte("DeviceMonitor", root);
    FileDescriptor fd(openUeventSocket());
    // The reader becomes the descriptor's second holder here. The local one lets go only after
    // make_unique has returned, so a failed allocation or string copy still leaves the descriptor
    // with an owner.
    reader_ = std::make_unique<UeventReader>(fd.get(), root, arrivalBound, Senders::KERNEL);
    fd.release();
}

DeviceMonitor::~DeviceMonitor() = default;
// Moving empties the source's reader_, the state that reader() turns into a logic_error for the
// accessors, receive() and wait() alike.
DeviceMonitor::DeviceMonitor(DeviceMonitor&& other) noexcept = default;
DeviceMonitor& DeviceMonitor::operator=(DeviceMonitor&& other) noexcept = default;

UeventReader& DeviceMonitor::reader() const
{
    if (!reader_)
        throw std::logic_error("DeviceMonitor has been moved from");
    return *reader_;
}

int DeviceMonitor::getFd() const
{
    return reader().fd();
}

const std::string& DeviceMonitor::getRoot() const
{
    return reader().root();
}

std::optional<DeviceEvent> DeviceMonitor::receive()
{
    return reader().receive();
}

std::optional<DeviceEvent> DeviceMonitor::wait(std::chrono::milliseconds timeout)
{
    return reader().wait(timeout);
}

} // namespace iio
