#pragma once
// Whole files for the tests that compare, alter or feed stored and written files, and the lock
// under which test processes running side by side make a file they share.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Empty when the file cannot be read.
std::string FileContent(const std::filesystem::path& path);
std::vector<uint8_t> FileBytes(const std::filesystem::path& path);

void WriteFileContent(const std::filesystem::path& path, const std::string& bytes);
void WriteFileBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

// An exclusive lock on a file beside `file` (its name and ".lock"), held while this lives.
class TFileLock {
public:
    explicit TFileLock(const std::string& file);
    ~TFileLock();
    TFileLock(const TFileLock&) = delete;
    TFileLock& operator=(const TFileLock&) = delete;
    bool Held() const { return handle_ >= 0; }

private:
    int handle_;
};
