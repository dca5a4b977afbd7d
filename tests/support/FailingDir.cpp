// SPDX-License-Identifier: MIT
#include "support/FailingDir.hpp"

#include <cerrno>
#include <system_error>

namespace iio::test {

// Wraps another directory object and makes one chosen call throw. Every operation passes through
// step() first, which counts and logs it and throws if its number is the armed one, so the inner
// directory never sees the failing call. The record must outlive this object, since even the
// destructor writes to it.
FailingDir::FailingDir(std::unique_ptr<SysfsDir> inner, Fault fault, FaultRecord& record)
    : SysfsDir(inner->getPath()), inner_(std::move(inner)), fault_(fault), record_(record)
{
}

FailingDir::~FailingDir()
{
    ++record_.destroyed;
}

void FailingDir::failOnCall(int k)
{
    failAt_ = k;
    record_.calls = 0;
    record_.fired = false;
}

void FailingDir::step(const char* operation, const std::string& argument)
{
    ++record_.calls;
    record_.log.push_back(std::string(operation) + " " + argument);
    // After failOnCall(2), call 1 passes, call 2 throws and call 3 passes again, because the count
    // has moved on.
    if (failAt_ == 0 || record_.calls != failAt_)
        return;
    record_.fired = true;
    if (fault_ == Fault::Foreign)
        throw InjectedFault{record_.calls};
    record_.message = "Injected failure: " + record_.log.back();
    throw std::system_error(EIO, std::generic_category(), record_.message);
}

std::string FailingDir::getFilePath(const std::string& name)
{
    step("getFilePath", name);
    return inner_->getFilePath(name);
}

std::vector<std::string> FailingDir::listFiles(const std::string& pattern)
{
    step("listFiles", pattern);
    return inner_->listFiles(pattern);
}

std::string FailingDir::readValue(const std::string& name)
{
    step("readValue", name);
    return inner_->readValue(name);
}

void FailingDir::writeValue(const std::string& name, const std::string& value)
{
    step("writeValue", name);
    inner_->writeValue(name, value);
}

} // namespace iio::test
