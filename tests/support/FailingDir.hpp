// SPDX-License-Identifier: MIT
#pragma once

#include <iio/SysfsDir.hpp>

#include <memory>
#include <string>
#include <vector>

namespace iio::test {

/// What FailingDir throws in its Foreign mode: on purpose not derived from
/// std::exception, so that only handlers for everything (or for this type)
/// catch it.
struct InjectedFault {
    int call; ///< The number of the failing call since failOnCall().
};

/// What a FailingDir reports about itself. It lives outside the directory
/// object, so that it can be read after an owner has destroyed that object.
struct FaultRecord {
    int destroyed = 0;   ///< How often the FailingDir's destructor ran.
    int calls = 0;       ///< Calls since failOnCall() (or construction).
    bool fired = false;  ///< Whether the armed failure has been thrown.
    std::string message; ///< The message of the std::system_error thrown last.
    std::vector<std::string> log; ///< Every call, as "readValue name", "listFiles pattern", ...
};

/// A SysfsDir that passes every call on to another SysfsDir, except that the
/// k-th call after failOnCall(k) throws instead: a std::system_error (EIO,
/// generic category, message "Injected failure: " and the call) or an
/// InjectedFault. Counts its destruction in its FaultRecord.
///
///     FaultRecord record;
///     auto* dir = new FailingDir(std::make_unique<SysfsDir>(path), FailingDir::Fault::Foreign, record);
///     dir->failOnCall(2); // the second call from now on throws
class FailingDir : public SysfsDir {
public:
    /// The kind of exception thrown by the failing call.
    enum class Fault { SystemError, Foreign };

    FailingDir(std::unique_ptr<SysfsDir> inner, Fault fault, FaultRecord& record);
    ~FailingDir() override;
    FailingDir(const FailingDir&) = delete;
    FailingDir& operator=(const FailingDir&) = delete;

    /// Arms the failure: the @p k-th call from now on (1 = the next one)
    /// throws; 0 disarms. Resets the record's call count and fired flag.
    void failOnCall(int k);

    std::string getFilePath(const std::string& name) override;
    std::vector<std::string> listFiles(const std::string& pattern) override;
    std::string readValue(const std::string& name) override;
    void writeValue(const std::string& name, const std::string& value) override;

private:
    void step(const char* operation, const std::string& argument);

    std::unique_ptr<SysfsDir> inner_;
    Fault fault_;
    FaultRecord& record_;
    int failAt_ = 0;
};

} // namespace iio::test
