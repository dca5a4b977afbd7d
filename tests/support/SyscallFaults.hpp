// SPDX-License-Identifier: MIT
#pragma once

// Faults that ordinary files never show, made by the kernel itself for one
// process: for use inside runInChild().

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace iio::test {

#if defined(__x86_64__)
constexpr unsigned kAuditArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr unsigned kAuditArch = AUDIT_ARCH_AARCH64;
#else
constexpr unsigned kAuditArch = 0;
#endif

/// Whether writesReturnZero() can work on this machine.
constexpr bool kCanFilterSystemCalls = kAuditArch != 0;

/// From now on, every write(2) and pwrite(2) on @p fd returns 0 without
/// writing, as a sysfs store routine that returns 0 makes it do. Returns false
/// when the filter cannot be installed. Other descriptors are untouched.
inline bool writesReturnZero(int fd)
{
    if (!kCanFilterSystemCalls)
        return false;
    sock_filter program[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kAuditArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_write, 1, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_pwrite64, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(fd), 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | 0), // returns 0
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog filter{static_cast<unsigned short>(sizeof program / sizeof program[0]), program};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &filter) == 0;
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define MERROW_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define MERROW_TEST_SANITIZED 1
#endif
#endif

/// Whether ioCallsDuring() counts only the calls of the code under test: the
/// sanitizers' runtimes probe memory with write(2) calls of their own.
#if defined(MERROW_TEST_SANITIZED)
constexpr bool kExactCallCounts = false;
#else
constexpr bool kExactCallCounts = true;
#endif

/// The number of read-type (@p field "syscr") or write-type ("syscw") system
/// calls this process has made, from /proc/self/io; -1 when unknown.
inline long long ioCallCount(const std::string& field)
{
    std::ifstream io("/proc/self/io");
    std::string name;
    long long value = 0;
    while (io >> name >> value) {
        if (name == field + ":")
            return value;
    }
    return -1;
}

/// The number of @p field system calls that @p call makes, less what the
/// counting itself costs; -1 when they cannot be counted exactly.
template <typename Call>
long long ioCallsDuring(const std::string& field, Call&& call)
{
    if (!kExactCallCounts) {
        call();
        return -1;
    }
    const long long first = ioCallCount(field);
    const long long second = ioCallCount(field);
    call();
    const long long third = ioCallCount(field);
    if (first < 0 || second < 0 || third < 0)
        return -1;
    return (third - second) - (second - first);
}

/// Whether the descriptor that this process holds open on @p path (the
/// newest one) is closed on exec; false when there is none.
inline bool openWithCloseOnExec(const std::string& path)
{
    for (int fd = 1023; fd >= 0; --fd) {
        char link[4096];
        const std::string proc = "/proc/self/fd/" + std::to_string(fd);
        const ssize_t n = ::readlink(proc.c_str(), link, sizeof link);
        if (n > 0 && std::string(link, static_cast<std::size_t>(n)) == path)
            return (::fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0;
    }
    return false;
}

} // namespace iio::test
