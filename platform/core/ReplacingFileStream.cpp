#include "platform/core/ReplacingFileStream.h"

#include "platform/core/Exceptions.h"
#include "platform/core/Files.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Follows symbolic links textually, so that a dangling link names the file it would create.
std::string FollowLinks(const std::string& fileName)
{
    std::string name = fileName;
    for (int hops = 0; hops < 40; ++hops) {
        std::string link(4096, '\0');
        const ssize_t length = ::readlink(name.c_str(), link.data(), link.size());
        if (length < 0 || static_cast<size_t>(length) >= link.size())
            return name;
        link.resize(static_cast<size_t>(length));
        name = link.front() == PathDelim ? link : ExtractFilePath(name) + link;
    }
    return name;
}

EFCreateError CreateError(const std::string& fileName, int error)
{
    return CreateFmt<EFCreateError>("Cannot create file \"%s\". %s", fileName, SysErrorMessage(error));
}

EWriteError WriteError(const std::string& fileName, int error)
{
    return CreateFmt<EWriteError>("Cannot write file \"%s\". %s", fileName, SysErrorMessage(error));
}

// A name no other writer in this process or another one picks at the same moment; O_EXCL makes the
// open fail rather than share a file if one does.
std::string TemporaryNameBeside(const std::string& target, int attempt)
{
    static std::atomic<uint32_t> counter{0};
    return ExtractFilePath(target) + "." + ExtractFileName(target) +
        Format(".%d-%u-%d.part", static_cast<int>(::getpid()), counter.fetch_add(1), attempt);
}

} // namespace

TReplacingFileStream::TReplacingFileStream(const std::string& fileName)
    : THandleStream(-1), fileName_(fileName), target_(FollowLinks(fileName))
{
    struct stat existing;
    const bool exists = !fileName.empty() && ::stat(target_.c_str(), &existing) == 0;
    if (fileName.empty())
        throw CreateError(fileName, ENOENT);
    if (exists && S_ISDIR(existing.st_mode))
        throw CreateError(fileName, EISDIR);
    // A device or a pipe would be replaced by a plain file, not written.
    if (exists && !S_ISREG(existing.st_mode))
        throw CreateFmt<EFCreateError>("Cannot create file \"%s\". Not a regular file", fileName);
    // Replacing needs only the folder's permission; a file the user cannot write stays protected.
    if (exists && ::access(target_.c_str(), W_OK) != 0)
        throw CreateError(fileName, errno);
    for (int attempt = 0; fd_ < 0; ++attempt) {
        temporary_ = TemporaryNameBeside(target_, attempt);
        // 0666 lets the umask decide a new file's permissions, as a plain create would.
        fd_ = ::open(temporary_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0 && (errno != EEXIST || attempt == 100)) {
            const int error = errno;
            temporary_.clear();
            throw CreateError(fileName, error);
        }
    }
    if (exists) {
        ::fchmod(fd_, existing.st_mode & 07777);
        // Keeps a shared file's group where the user may; failing that, the new file is the user's.
        [[maybe_unused]] const int owned = ::fchown(fd_, existing.st_uid, existing.st_gid);
    }
}

TReplacingFileStream::~TReplacingFileStream() { Discard(); }

int64_t TReplacingFileStream::Write(const void* buffer, int64_t count)
{
    errno = 0;
    const int64_t written = THandleStream::Write(buffer, count);
    // A write that takes nothing without an error (a file system that is simply full) still fails.
    if (written < count && writeError_ == 0)
        writeError_ = errno != 0 ? errno : ENOSPC;
    return written;
}

std::string TReplacingFileStream::WriteFailure() const
{
    return writeError_ == 0 ? std::string() : WriteError(fileName_, writeError_).Message();
}

void TReplacingFileStream::Commit()
{
    if (temporary_.empty())
        throw WriteError(fileName_, EBADF);
    int error = writeError_;
    // A full disk may also show only when the data is flushed, or when the file is closed.
    if (error == 0 && ::fsync(fd_) != 0)
        error = errno;
    if (::close(fd_) != 0 && error == 0)
        error = errno;
    fd_ = -1;
    if (error == 0 && std::rename(temporary_.c_str(), target_.c_str()) != 0)
        error = errno;
    if (error != 0) {
        Discard();
        throw WriteError(fileName_, error);
    }
    temporary_.clear();
}

void TReplacingFileStream::Discard()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty())
        ::unlink(temporary_.c_str());
    temporary_.clear();
}
