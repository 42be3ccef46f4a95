#include "platform/core/ReplacingFileStream.h"

#include "platform/core/Exceptions.h"
#include "platform/core/Files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace {

EFCreateError CreateError(const std::string& fileName, int error)
{
    return CreateFmt<EFCreateError>("Cannot create file \"%s\". %s", fileName, SysErrorMessage(error));
}

EWriteError WriteError(const std::string& fileName, int error)
{
    return CreateFmt<EWriteError>("Cannot write file \"%s\". %s", fileName, SysErrorMessage(error));
}

// Follows symbolic links textually, so that a dangling link names the file it would create. A chain
// that does not end (a loop) is refused: writing would replace one of its links by a plain file.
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
    throw CreateError(fileName, ELOOP);
}

std::string FolderOf(const std::string& fileName)
{
    const std::string folder = ExtractFilePath(fileName);
    return folder.empty() ? "." : folder;
}

// A new file cannot stand for a file that has other names, nor be put in place where the folder
// takes no change from this user.
bool MustWriteInPlace(const std::string& target, const struct stat& existing)
{
    if (existing.st_nlink > 1)
        return true;
    const std::string folder = FolderOf(target);
    struct stat folderInfo;
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0 || ::stat(folder.c_str(), &folderInfo) != 0)
        return true;
    // In a sticky folder only the owners of the file or of the folder may rename over the file.
    const uid_t user = ::geteuid();
    return (folderInfo.st_mode & S_ISVTX) != 0 && existing.st_uid != user && folderInfo.st_uid != user;
}

// A name no other writer in this process or another one picks at the same moment; O_EXCL makes the
// open fail rather than share a file if one does. The target's name is cut short, at the start of a
// character, so that every name the file system takes leaves room for the suffix.
std::string TemporaryNameBeside(const std::string& target, int attempt)
{
    static std::atomic<uint32_t> counter{0};
    const std::string suffix = Format(".%d-%u-%d.part", static_cast<int>(::getpid()), counter.fetch_add(1), attempt);
    std::string name = ExtractFileName(target);
    const size_t room = NAME_MAX - 1 - suffix.size();
    if (name.size() > room) {
        size_t cut = room;
        while (cut > 0 && (static_cast<uint8_t>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.resize(cut);
    }
    return ExtractFilePath(target) + "." + name + suffix;
}

// The names of a file's extended attributes (its ACL among them), read by `list` as listxattr
// reads them; none where the file system keeps none, nothing when they cannot be read.
std::optional<std::vector<std::string>> AttributeNames(const std::function<ssize_t(char*, size_t)>& list)
{
    std::vector<char> buffer;
    ssize_t got = 0;
    do {
        const ssize_t size = list(nullptr, 0);
        if (size < 0)
            return errno == ENOTSUP ? std::optional(std::vector<std::string>()) : std::nullopt;
        buffer.resize(size_t(size));
        got = list(buffer.data(), buffer.size());
    } while (got < 0 && errno == ERANGE);
    if (got < 0)
        return std::nullopt;
    std::vector<std::string> names;
    for (size_t at = 0; at < size_t(got); at += names.back().size() + 1)
        names.emplace_back(&buffer[at]);
    return names;
}

// True too for an attribute gone since it was listed.
bool CopyAttribute(const std::string& fileName, const std::string& name, int fd)
{
    std::vector<char> value;
    ssize_t got = 0;
    do {
        const ssize_t size = ::getxattr(fileName.c_str(), name.c_str(), nullptr, 0);
        if (size < 0)
            return errno == ENODATA;
        value.resize(size_t(size));
        got = ::getxattr(fileName.c_str(), name.c_str(), value.data(), value.size());
    } while (got < 0 && errno == ERANGE);
    if (got < 0)
        return errno == ENODATA;
    return ::fsetxattr(fd, name.c_str(), value.data(), size_t(got), 0) == 0;
}

// The old file's attributes, and only those: an ACL the new file took from its folder's default
// would let in users the old file kept out.
bool KeepAttributes(int fd, const std::string& target)
{
    const auto kept =
        AttributeNames([&target](char* names, size_t size) { return ::listxattr(target.c_str(), names, size); });
    const auto inherited = AttributeNames([fd](char* names, size_t size) { return ::flistxattr(fd, names, size); });
    if (!kept || !inherited)
        return false;
    for (const std::string& name : *kept)
        if (!CopyAttribute(target, name, fd))
            return false;
    for (const std::string& name : *inherited)
        if (std::find(kept->begin(), kept->end(), name) == kept->end() && ::fremovexattr(fd, name.c_str()) != 0)
            return false;
    return true;
}

// Gives the new file what the old one is beyond its bytes: its owner and group, ACL and extended
// attributes, and its permissions, last, since a change of owner clears some and the ACL's mask
// stands in the group's bits. False when the new file cannot take one of them. The owner counts
// as much as the rest: a file that another user may write, handed to that user, would leave its
// owner the rights the ACL or the group bits give, perhaps only to read it, and no way to take
// it back.
bool KeepWhatTheFileIs(int fd, const std::string& target, const struct stat& existing)
{
    return ::fchown(fd, existing.st_uid, existing.st_gid) == 0 && KeepAttributes(fd, target) &&
        ::fchmod(fd, existing.st_mode & 07777) == 0;
}

// The name /proc gives an open file, through which an unnamed one can be given a name of its own.
std::string DescriptorPath(int fd) { return Format("/proc/self/fd/%d", fd); }

// A file in the temporary folder whose name goes at once: it is gone with its last descriptor.
int OpenUnnamedTemporary()
{
    const char* folder = std::getenv("TMPDIR");
    std::string name = std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") + "/saving-XXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0)
        ::unlink(name.c_str());
    return fd;
}

} // namespace

void TReplacingFileStream::THandle::Reset(int fd)
{
    Close();
    fd_ = fd;
}

int TReplacingFileStream::THandle::Close()
{
    const int result = fd_ >= 0 && ::close(fd_) != 0 ? errno : 0;
    fd_ = -1;
    return result;
}

TReplacingFileStream::TReplacingFileStream(const std::string& fileName) : THandleStream(-1), fileName_(fileName)
{
    if (fileName.empty())
        throw CreateError(fileName, ENOENT);
    target_ = FollowLinks(fileName);
    struct stat existing;
    const bool exists = ::stat(target_.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode))
        throw CreateError(fileName, EISDIR);
    // A device or a pipe would be replaced by a plain file, not written.
    if (exists && !S_ISREG(existing.st_mode))
        throw CreateFmt<EFCreateError>("Cannot create file \"%s\". Not a regular file", fileName);
    // Replacing needs only the folder's permission; a file the user cannot write stays protected.
    if (exists && ::access(target_.c_str(), W_OK) != 0)
        throw CreateError(fileName, errno);
    if (exists && MustWriteInPlace(target_, existing)) {
        OpenInPlace();
        return;
    }
    OpenBeside();
    // A new file that cannot be what the old one was would change who owns it, or who may read or
    // write it.
    if (exists && !KeepWhatTheFileIs(fd_, target_, existing)) {
        Discard();
        OpenInPlace();
    }
}

// The new file has no name until the commit gives it one, so that a writer killed on the way
// leaves nothing behind. A file system that keeps no unnamed files, or a process without /proc (a
// container, a chroot), through which the commit names the file, gets a named one, removed unless
// the process dies first.
void TReplacingFileStream::OpenBeside()
{
    // 0666 lets the umask decide a new file's permissions, as a plain create would.
    fd_ = ::open(FolderOf(target_).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd_ >= 0 && ::access(DescriptorPath(fd_).c_str(), F_OK) != 0) {
        ::close(fd_);
        fd_ = -1;
    }
    for (int attempt = 0; fd_ < 0; ++attempt) {
        temporary_ = TemporaryNameBeside(target_, attempt);
        fd_ = ::open(temporary_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0 && (errno != EEXIST || attempt == 100)) {
            const int error = errno;
            temporary_.clear();
            throw CreateError(fileName_, error);
        }
    }
}

// The target is opened now, without truncating it, so that a file that cannot be written is
// refused before anything is written.
void TReplacingFileStream::OpenInPlace()
{
    inPlace_.Reset(::open(target_.c_str(), O_WRONLY | O_CLOEXEC));
    if (inPlace_.Get() < 0)
        throw CreateError(fileName_, errno);
    fd_ = OpenUnnamedTemporary();
    if (fd_ < 0) {
        const int error = errno;
        inPlace_.Close();
        throw CreateError(fileName_, error);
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
    if (fd_ < 0)
        throw WriteError(fileName_, EBADF);
    int error = writeError_;
    if (error == 0)
        error = inPlace_.Get() >= 0 ? CopyIntoTarget() : CommitBeside();
    if (error != 0) {
        Discard();
        throw WriteError(fileName_, error);
    }
    temporary_.clear();
    Discard();
}

// A full disk may also show only when the data is flushed, or when the file is closed.
int TReplacingFileStream::CommitBeside()
{
    int error = ::fsync(fd_) != 0 ? errno : 0;
    if (error == 0 && temporary_.empty())
        error = NameUnnamedFile();
    if (::close(fd_) != 0 && error == 0)
        error = errno;
    fd_ = -1;
    if (error == 0 && std::rename(temporary_.c_str(), target_.c_str()) != 0)
        error = errno;
    return error;
}

// An unnamed new file gets a name beside the target just before it takes the target's place:
// only a kill between the two steps can leave it behind.
int TReplacingFileStream::NameUnnamedFile()
{
    const std::string descriptor = DescriptorPath(fd_);
    for (int attempt = 0;; ++attempt) {
        const std::string name = TemporaryNameBeside(target_, attempt);
        if (::linkat(AT_FDCWD, descriptor.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            temporary_ = name;
            return 0;
        }
        if (errno != EEXIST || attempt == 100)
            return errno;
    }
}

// The target's blocks are reserved first where the file system can, so that a full disk is met
// before the old contents are overwritten; the new end is cut after the copy.
int TReplacingFileStream::CopyIntoTarget()
{
    const off_t size = ::lseek(fd_, 0, SEEK_END);
    if (size < 0)
        return errno;
    const int target = inPlace_.Get();
    const int reserved = ::fallocate(target, FALLOC_FL_KEEP_SIZE, 0, size);
    if (reserved != 0 && errno != EOPNOTSUPP)
        return errno;
    std::vector<char> buffer(size_t(1) << 20);
    for (off_t offset = 0; offset < size;) {
        const ssize_t got = ::pread(fd_, buffer.data(), buffer.size(), offset);
        if (got <= 0)
            return got < 0 ? errno : EIO;
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::pwrite(target, buffer.data() + done, size_t(got - done), offset + done);
            if (put <= 0)
                return put < 0 ? errno : ENOSPC;
            done += put;
        }
        offset += got;
    }
    if (::ftruncate(target, size) != 0 || ::fsync(target) != 0)
        return errno;
    return inPlace_.Close();
}

void TReplacingFileStream::Discard()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    inPlace_.Close();
    if (!temporary_.empty())
        ::unlink(temporary_.c_str());
    temporary_.clear();
}
