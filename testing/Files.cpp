#include "testing/Files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

std::string FileContent(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::vector<uint8_t> FileBytes(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void WriteFileContent(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

void WriteFileBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TFileLock::TFileLock(const std::string& file)
    : handle_(open((file + ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644))
{
    // LOCK_EX waits until no other process holds the lock; on failure the descriptor is closed and
    // -1 marks the lock as not held.
    if (handle_ >= 0 && flock(handle_, LOCK_EX) != 0) {
        close(handle_);
        handle_ = -1;
    }
}

TFileLock::~TFileLock()
{
    // Closing the descriptor releases the flock; the .lock file itself stays on disk.
    if (handle_ >= 0)
        close(handle_);
}
