#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "imaging/core/bitmap/QkCgroup.h"
#include "testing/TestFolders.h"

// Unity builds join test files: a named namespace keeps these helpers apart.
namespace memory_budget {

constexpr int64_t Unlimited = std::numeric_limits<int64_t>::max();

// Writes the files of a made-up cgroup file system into the folder: each
// entry is a path below it and the file's first line.
void WriteTree(const TestFolder& folder, const std::vector<std::pair<std::string, std::string>>& files)
{
    for (const auto& [path, text] : files) {
        const std::filesystem::path file = folder.File(path);
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << text << "\n";
    }
}

TEST(CgroupMemoryLimit, IsTheTightestOfTheProcessCgroupAndThoseAboveIt)
{
    struct Case {
        const char* Name;
        const char* Membership;
        std::vector<std::pair<std::string, std::string>> Files;
        int64_t Limit;
    };
    const std::vector<Case> cases = {
        {"v2, a parent's limit below the own one",
         "0::/box/run\n",
         {{"box/memory.max", "300000000"}, {"box/run/memory.max", "400000000"}},
         300000000},
        {"v2, no number anywhere",
         "0::/box/run\n",
         {{"box/memory.max", "max"}, {"box/run/memory.max", "max"}},
         Unlimited},
        {"v1 beside an empty v2 hierarchy",
         "9:name=systemd:/\n4:memory:/sessions/one\n0::/\n",
         {{"memory/memory.limit_in_bytes", "9223372036854771712"},
          {"memory/sessions/memory.limit_in_bytes", "9223372036854771712"},
          {"memory/sessions/one/memory.limit_in_bytes", "419430400"}},
         419430400},
        {"v1 in a container that sees its own cgroup at the top",
         "12:cpu,memory:/docker/4f2a\n",
         {{"memory/memory.limit_in_bytes", "314572800"}},
         314572800},
        {"no cgroup", "", {}, Unlimited},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const TestFolder root;
        WriteTree(root, c.Files);
        EXPECT_EQ(CgroupMemoryLimit(c.Membership, root.Path()), c.Limit);
    }
}

} // namespace memory_budget
