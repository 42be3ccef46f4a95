#pragma once
// Folders of the running test in its program's build folder, TEST_BINARY_DIR, which each test
// program defines for itself.

#include <filesystem>
#include <string>

#include "testing/RunningTest.h"

// A fresh folder in the build tree, under `purpose`, for the running test alone; ends with "/".
inline std::string FreshTestFolder(const std::string& purpose)
{
    return FreshFolderOfRunningTest(std::filesystem::path(TEST_BINARY_DIR) / purpose).string() + "/";
}

// A fresh folder in the build tree for one test, removed afterwards.
class TestFolder {
public:
    TestFolder() : path_(FreshFolderOfRunningTest(std::filesystem::path(TEST_BINARY_DIR) / "scratch")) {}
    ~TestFolder() { std::filesystem::remove_all(path_); }
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    std::string Path() const { return path_.string(); }
    std::string File(const std::string& name) const { return (path_ / name).string(); }
    // Names in the folder, links included.
    size_t EntryCount() const
    {
        size_t count = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(path_))
            ++count;
        return count;
    }
    // Files in the folder that the process holds open, those without a name
    // (made nameless, or removed since) too.
    size_t OpenFileCount() const
    {
        const std::string start = path_.string() + "/";
        size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
            std::error_code error;
            const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
            count += !error && target.rfind(start, 0) == 0 ? 1 : 0;
        }
        return count;
    }

private:
    std::filesystem::path path_;
};
