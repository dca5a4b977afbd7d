// SPDX-License-Identifier: MIT
#include <iio/Capture.hpp>

#include "sysfs/SystemError.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace iio {

namespace {

int openNode(const std::string& node)
{
    // Non-blocking: read() waits with poll(2) and its own timeout.
    const int fd = ::open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throwSystemError("Unable to open file: ", node);
    return fd;
}

bool isFifo(int fd)
{
    struct stat status {};
    return ::fstat(fd, &status) == 0 && S_ISFIFO(status.st_mode);
}

enum class Ready { yes, timeout, interrupted };

Ready pollNode(int fd, int timeoutMs, const std::string& node)
{
    struct pollfd entry {};
    entry.fd = fd;
    entry.events = POLLIN;
    const int n = ::poll(&entry, 1, timeoutMs);
    if (n < 0) {
        if (errno == EINTR)
            return Ready::interrupted;
        throwSystemError("Unable to poll: ", node);
    }
    return n == 0 ? Ready::timeout : Ready::yes;
}

using Clock = std::chrono::steady_clock;

// The milliseconds to @p deadline, at least 0; -1 (no limit) for a negative
// @p timeoutMs.
int millisecondsLeft(Clock::time_point deadline, int timeoutMs)
{
    if (timeoutMs < 0)
        return -1;
    const auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(rest.count(), 0));
}

// The end of a recording: no scans, or a failure when it ends within one
// (whose @p have bytes at @p out stay in @p partial).
std::size_t endOfRecording(std::vector<std::uint8_t>& partial, const unsigned char* out, std::size_t have,
                           const std::string& node)
{
    if (have == 0)
        return 0;
    partial.assign(out, out + have);
    throw std::runtime_error("Incomplete scan at the end of: " + node);
}

ScanLayout checkedLayout(ScanLayout layout)
{
    if (layout.getFields().empty())
        throw std::invalid_argument("No scan elements chosen");
    return layout;
}

} // namespace

Capture::Capture(const Buffer& buffer, const std::vector<std::string>& elements)
    : Capture(buffer, elements, Options{})
{
}

Capture::Capture(const Buffer& buffer, const std::vector<std::string>& elements, const Options& options)
    : buffer_(buffer), layout_(std::vector<ScanElement>{})
{
    if (elements.empty())
        throw std::invalid_argument("No scan elements chosen");
    try {
        start(elements, options);
    } catch (...) {
        restore();
        throw;
    }
}

Capture::Capture(ScanLayout layout, const std::string& node)
    : layout_(checkedLayout(std::move(layout))), node_(node), fd_(openNode(node)), pollFirst_(isFifo(fd_))
{
}

void Capture::start(const std::vector<std::string>& elements, const Options& options)
{
    // The elements first, so that a name that is not there fails before the
    // node is claimed.
    std::vector<ScanElement> all = buffer_->getElements();
    std::vector<bool> wanted(all.size(), false);
    for (const std::string& name : elements) {
        const auto found =
            std::find_if(all.begin(), all.end(), [&](const ScanElement& element) { return element.name == name; });
        if (found == all.end())
            throw std::invalid_argument("No scan element named " + name);
        wanted[static_cast<std::size_t>(found - all.begin())] = true;
    }

    // Opening the node claims the buffer: a second user fails here with
    // EBUSY before anything of the first one's set-up is touched.
    node_ = options.node.empty() ? buffer_->findNode() : options.node;
    fd_ = openNode(node_);
    pollFirst_ = isFifo(fd_);

    std::vector<ScanElement> chosen;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i].enabled != wanted[i]) {
            buffer_->setElementEnabled(all[i], wanted[i]);
            changes_.push_back(Change{all[i], all[i].enabled});
        }
        if (wanted[i]) {
            all[i].enabled = true;
            chosen.push_back(all[i]);
        }
    }
    layout_ = ScanLayout(std::move(chosen));

    if (options.length != 0)
        buffer_->setLength(options.length);
    if (options.watermark != 0)
        buffer_->setWatermark(options.watermark);
    if (!options.trigger.empty())
        buffer_->setTrigger(options.trigger);
    enabled_ = true; // a failed write may still have enabled it: disable in any case
    buffer_->setEnabled(true);
}

void Capture::restore()
{
    try {
        stop();
    } catch (...) { // NOLINT(bugprone-empty-catch): the first failure of a start is the one reported
    }
}

Capture::~Capture()
{
    restore();
}

Capture::Capture(Capture&& other) noexcept
    : buffer_(std::move(other.buffer_)), layout_(std::move(other.layout_)), node_(std::move(other.node_)),
      fd_(std::exchange(other.fd_, -1)), pollFirst_(other.pollFirst_), enabled_(std::exchange(other.enabled_, false)),
      changes_(std::move(other.changes_)), partial_(std::move(other.partial_))
{
    other.buffer_.reset();
    other.changes_.clear();
}

Capture& Capture::operator=(Capture&& other) noexcept
{
    if (this != &other) {
        restore();
        buffer_ = std::move(other.buffer_);
        layout_ = std::move(other.layout_);
        node_ = std::move(other.node_);
        fd_ = std::exchange(other.fd_, -1);
        pollFirst_ = other.pollFirst_;
        enabled_ = std::exchange(other.enabled_, false);
        changes_ = std::move(other.changes_);
        partial_ = std::move(other.partial_);
        other.buffer_.reset();
        other.changes_.clear();
    }
    return *this;
}

const ScanLayout& Capture::getLayout() const noexcept
{
    return layout_;
}

std::size_t Capture::getScanSize() const noexcept
{
    return layout_.getScanSize();
}

const std::string& Capture::getNodePath() const noexcept
{
    return node_;
}

bool Capture::isActive() const noexcept
{
    return fd_ >= 0;
}

void Capture::checkActive() const
{
    if (fd_ < 0)
        throw std::logic_error("Capture is stopped");
}

bool Capture::wait(int timeoutMs)
{
    checkActive();
    return pollNode(fd_, timeoutMs, node_) == Ready::yes;
}

std::size_t Capture::read(void* scans, std::size_t maxScans, int timeoutMs)
{
    checkActive();
    const std::size_t scanSize = layout_.getScanSize();
    if (maxScans == 0)
        return 0;
    auto* const out = static_cast<unsigned char*>(scans);
    const std::size_t room = maxScans * scanSize;

    // Bytes of a scan that came in parts last time lead the block.
    std::size_t have = partial_.size();
    if (have != 0)
        std::memcpy(out, partial_.data(), have);
    partial_.clear();

    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // Where scans are there, one read(2) takes them; poll(2) only when it
    // finds none. A FIFO is polled first: before its writer opens it, a read
    // would see its end.
    bool mustWait = pollFirst_;
    for (;;) {
        if (mustWait) {
            const Ready ready = pollNode(fd_, millisecondsLeft(deadline, timeoutMs), node_);
            if (ready == Ready::timeout) {
                partial_.assign(out, out + have);
                throwSystemError(ETIMEDOUT, "Timed out waiting for scans: ", node_);
            }
            if (ready == Ready::interrupted)
                continue;
        }
        const ssize_t n = ::read(fd_, out + have, room - have);
        if (n < 0) {
            if (errno == EAGAIN)
                mustWait = true;
            if (errno == EAGAIN || errno == EINTR)
                continue;
            const int error = errno;
            partial_.assign(out, out + have);
            throwSystemError(error, "Unable to read from: ", node_);
        }
        if (n == 0)
            return endOfRecording(partial_, out, have, node_);
        have += static_cast<std::size_t>(n);
        const std::size_t whole = have / scanSize;
        if (whole != 0) {
            partial_.assign(out + whole * scanSize, out + have);
            return whole;
        }
        mustWait = true;
    }
}

std::vector<std::uint8_t> Capture::read(std::size_t maxScans, int timeoutMs)
{
    checkActive();
    std::vector<std::uint8_t> scans(maxScans * layout_.getScanSize());
    scans.resize(read(scans.data(), maxScans, timeoutMs) * layout_.getScanSize());
    return scans;
}

void Capture::stop()
{
    std::exception_ptr first;
    if (buffer_) {
        if (enabled_) {
            enabled_ = false;
            try {
                buffer_->setEnabled(false);
            } catch (...) {
                first = std::current_exception();
            }
        }
        // In reverse, so that each element ends as it was found.
        while (!changes_.empty()) {
            const Change change = changes_.back();
            changes_.pop_back();
            try {
                buffer_->setElementEnabled(change.element, change.wasEnabled);
            } catch (...) {
                if (!first)
                    first = std::current_exception();
            }
        }
    }
    if (fd_ >= 0)
        ::close(std::exchange(fd_, -1));
    partial_.clear();
    if (first)
        std::rethrow_exception(first);
}

} // namespace iio
