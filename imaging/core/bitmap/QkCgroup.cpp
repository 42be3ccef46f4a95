#include "imaging/core/bitmap/QkCgroup.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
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

} // namespace

std::string ReadCgroupFile(const std::string& name)
{
    std::string path;
    if (!CgroupPath(ProcessMembership(), "", path))
        return std::string();
    std::ifstream file(std::string(CgroupRoot) + path + "/" + name);
    std::string line;
    std::getline(file, line);
    return line;
}

int64_t CgroupMemoryLimit(const std::string& membership, const std::string& root)
{
    int64_t limit = std::numeric_limits<int64_t>::max();
    std::string path;
    if (CgroupPath(membership, "", path)) {
        const std::filesystem::path top = std::filesystem::path(root).lexically_normal();
        limit = std::min(limit, TightestLimit(FolderOf(top, path), top, "memory.max"));
    }
    if (CgroupPath(membership, "memory", path)) {
        const std::filesystem::path top = (std::filesystem::path(root) / "memory").lexically_normal();
        limit = std::min(limit, TightestLimit(FolderOf(top, path), top, "memory.limit_in_bytes"));
    }
    return limit;
}

int64_t CgroupMemoryLimit() { return CgroupMemoryLimit(ProcessMembership(), CgroupRoot); }
