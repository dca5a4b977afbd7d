// SPDX-License-Identifier: MIT
#include "monitor/UeventReader.hpp"

#include "monitor/Uevent.hpp"
#include "sysfs/SystemError.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string_view>
#include <thread>

namespace iio {

namespace {

using Clock = std::chrono::steady_clock;

// The first pause while an arrival's name file is awaited; each further one
// doubles, up to kLongestPause.
constexpr std::chrono::milliseconds kFirstPause(1);
constexpr std::chrono::milliseconds kLongestPause(32);

// poll(2) milliseconds for what is left until @p deadline, rounded up so
// that the wait never ends before it.
int pollTimeout(Clock::time_point deadline)
{
    // Rounding up turns 0.3 ms left into 1; truncation would give 0, which wait() takes as time
    // run out.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    // A deadline already past gives a negative count, raised to 0 because poll(2) treats a
    // negative timeout as endless.
    return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, INT_MAX));
}

} // namespace

UeventReader::UeventReader(int fd, std::string root, std::chrono::milliseconds arrivalBound,
                           Senders senders)
    : fd_(fd), root_(std::move(root)), arrivalBound_(arrivalBound), senders_(senders)
{
}

std::optional<DeviceEvent> UeventReader::receive()
{
    // One byte more than the largest message taken, so that a longer one is
    // seen as such even where MSG_TRUNC is not reported.
    char buffer[kMaxUeventSize + 1];
    // A message that is dropped leads to the next one, so the loop ends only with an event, an
    // empty queue or an error.
    for (;;) {
        // The header is rebuilt on each pass because recvmsg(2) overwrites msg_namelen and
        // msg_flags.
        sockaddr_storage sender{};
        iovec part{buffer, sizeof buffer};
        msghdr header{};
        header.msg_name = &sender;
        header.msg_namelen = sizeof sender;
        header.msg_iov = &part;
        header.msg_iovlen = 1;
        const ssize_t size = ::recvmsg(fd_.get(), &header, MSG_DONTWAIT);
        if (size < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return std::nullopt;
            // The socket's queue overflowed and messages were dropped. The LOST event names no
            // entry; DeviceSet::apply() answers it by listing the directory again.
            if (errno == ENOBUFS) {
                DeviceEvent lost;
                lost.kind = DeviceEvent::LOST;
                return lost;
            }
            throwSystemError("Unable to receive from: ", kUeventSocketName);
        }
        if ((header.msg_flags & MSG_TRUNC) != 0)
            continue;
        if (senders_ == Senders::KERNEL && !isKernelSender(sender, header.msg_namelen))
            continue;
        std::optional<DeviceEvent> event =
            parseUevent(std::string_view(buffer, static_cast<std::size_t>(size)));
        if (!event)
            continue;
        event->path = root_ + "/bus/iio/devices/" + event->entry;
        // This can block for up to the arrival bound although the receive itself does not. The
        // event is returned even if the file never appears.
        if (event->kind == DeviceEvent::ADDED)
            awaitName(event->path);
        return event;
    }
}

std::optional<DeviceEvent> UeventReader::wait(std::chrono::milliseconds timeout)
{
    const bool forever = timeout.count() < 0;
    // One deadline covers the whole call, so wakeups for messages that are then dropped do not
    // extend it. It goes unused when a negative timeout asks to wait forever.
    const Clock::time_point deadline = Clock::now() + (forever ? std::chrono::milliseconds(0) : timeout);
    for (;;) {
        // Receiving comes before polling, so a zero timeout still returns an event that is already
        // queued.
        if (std::optional<DeviceEvent> event = receive())
            return event;
        pollfd ready{fd_.get(), POLLIN, 0};
        const int waitMs = forever ? -1 : pollTimeout(deadline);
        if (waitMs == 0)
            return std::nullopt;
        const int count = ::poll(&ready, 1, waitMs);
        if (count < 0) {
            // A signal ends the wait early with no event, even an endless one, which gives the
            // caller control back.
            if (errno == EINTR)
                return std::nullopt;
            throwSystemError("Unable to poll: ", kUeventSocketName);
        }
        if (count == 0)
            return std::nullopt;
    }
}

void UeventReader::awaitName(const std::string& path) const
{
    const std::string name = path + "/name";
    const Clock::time_point deadline = Clock::now() + arrivalBound_;
    std::chrono::milliseconds pause = kFirstPause;
    // The file is tested before the deadline, so it is looked for once even with a zero bound, and
    // once more after the last pause.
    while (::access(name.c_str(), F_OK) != 0) {
        const Clock::time_point now = Clock::now();
        if (now >= deadline)
            return;
        // The pause is cut to the time left: with a bound of 10 ms the pauses are 1, 2, 4 and then
        // 3 ms instead of 8.
        std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, kLongestPause);
    }
}

} // namespace iio
