#include "imaging/core/bitmap/QkCgroup.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>

namespace {

constexpr const char* CgroupRoot = "/sys/fs/cgroup";

std::string ProcessMembership()
{
    std::ifstream file("/proc/self/cgroup");
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The path of the process's cgroup in the hierarchy whose controllers the
// line names: "" for cgroup v2's line; false when no line names them.
bool CgroupPath(const std::string& membership, const std::string& controller, std::string& path)
{
    std::istringstream lines(membership);
    for (std::string line; std::getline(lines, line);) {
        const size_t first = line.find(':');
        const size_t second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos)
            continue;
        std::istringstream controllers(line.substr(first + 1, second - first - 1));
        bool named = controller.empty() && controllers.peek() == std::char_traits<char>::eof();
        for (std::string name; !named && std::getline(controllers, name, ',');)
            named = name == controller;
        if (named) {
            path = line.substr(second + 1);
            return true;
        }
    }
    return false;
}

int64_t LimitInFile(const std::filesystem::path& file)
{
    std::ifstream stream(file);
    int64_t bytes = 0;
    if (!(stream >> bytes) || bytes <= 0)
        return std::numeric_limits<int64_t>::max();
    return bytes;
}

// The tightest limit of `file` in `folder` and in every folder above it up
// to `top`; INT64_MAX when none holds a number ("max" holds none).
int64_t TightestLimit(std::filesystem::path folder, const std::filesystem::path& top, const std::string& file)
{
    int64_t limit = std::numeric_limits<int64_t>::max();
    for (;;) {
        limit = std::min(limit, LimitInFile(folder / file));
        if (folder == top || !folder.has_relative_path() || folder.parent_path() == folder)
            return limit;
        folder = folder.parent_path();
    }
}

// A container that sees its own cgroup at the top of the hierarchy is told
// the path the host gives it: where that folder does not exist, the top is
// its own.
std::filesystem::path FolderOf(const std::filesystem::path& top, const std::string& path)
{
    const std::filesystem::path folder = (top / std::filesystem::path(path).relative_path()).lexically_normal();
    std::error_code error;
    return std::filesystem::is_directory(folder, error) ? folder : top;
}

// The folder of the process's cgroup below `top` in the hierarchy whose
// controllers the line names; nothing when no line names them.
std::optional<std::filesystem::path> CgroupFolder(const std::string& membership, const std::string& controller,
                                                  const std::filesystem::path& top)
{
    std::string path;
    if (!CgroupPath(membership, controller, path))
        return std::nullopt;
    return FolderOf(top, path);
}

} // namespace

std::string ReadCgroupFile(const std::string& name, const std::string& membership, const std::string& root)
{
    const std::optional<std::filesystem::path> folder =
        CgroupFolder(membership, "", std::filesystem::path(root).lexically_normal());
    if (!folder)
        return std::string();
    std::ifstream file(*folder / name);
    std::string line;
    std::getline(file, line);
    return line;
}

std::string ReadCgroupFile(const std::string& name) { return ReadCgroupFile(name, ProcessMembership(), CgroupRoot); }

int64_t CgroupMemoryLimit(const std::string& membership, const std::string& root)
{
    int64_t limit = std::numeric_limits<int64_t>::max();
    const std::filesystem::path v2 = std::filesystem::path(root).lexically_normal();
    if (const std::optional<std::filesystem::path> folder = CgroupFolder(membership, "", v2))
        limit = std::min(limit, TightestLimit(*folder, v2, "memory.max"));
    const std::filesystem::path v1 = (std::filesystem::path(root) / "memory").lexically_normal();
    if (const std::optional<std::filesystem::path> folder = CgroupFolder(membership, "memory", v1))
        limit = std::min(limit, TightestLimit(*folder, v1, "memory.limit_in_bytes"));
    return limit;
}

int64_t CgroupMemoryLimit() { return CgroupMemoryLimit(ProcessMembership(), CgroupRoot); }
