#pragma once
// The limits of the process's cgroup that the library honours.

#include <cstdint>
#include <string>

// The first line of a file of the process's cgroup v2 folder ("cpu.max"),
// found as CgroupMemoryLimit finds it; empty when the process has no cgroup
// v2 or the file cannot be read. `membership` and `root` as below.
std::string ReadCgroupFile(const std::string& name, const std::string& membership, const std::string& root);
// The same for the running process.
std::string ReadCgroupFile(const std::string& name);

// The memory the process's cgroup and every cgroup above it let it hold, the
// tightest of their limits, in bytes: cgroup v2's memory.max or, where the
// memory controller is mounted alone (cgroup v1), its limit_in_bytes;
// INT64_MAX without a limit. `membership` is /proc/self/cgroup's text,
// `root` the mount point of the cgroup file systems.
int64_t CgroupMemoryLimit(const std::string& membership, const std::string& root);
// The same for the running process.
int64_t CgroupMemoryLimit();
