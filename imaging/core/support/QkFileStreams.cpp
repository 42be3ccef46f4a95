/*
 * Opens operating-system file handles for the two stream classes and for named temporary files,
 * using POSIX open directly. The named-file path maps the mode word to access flags, refuses
 * directories and turns errno into the open or create exceptions. The temporary paths first try an
 * unnamed O_TMPFILE file. Otherwise they create a file exclusively under a randomly drawn name,
 * drawing again on a clash.
 */
#include "imaging/core/support/QkFileStreams.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "imaging/core/support/QkRandom.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Files.h"
#include "platform/core/Strings.h"

namespace {

constexpr int MaxTempNameDraws = 1000;

bool IsDirectory(int fd)
{
    struct stat info {};
    return fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
}

int AccessFlags(uint16_t mode)
{
    // Only the low two bits choose access; OpenFile calls this only after ValidOpenMode has
    // refused 3.
    switch (mode & 3) {
    case 0: return O_RDONLY;
    case 1: return O_WRONLY;
    default: return O_RDWR;
    }
}

// The sharing value (mode & 0xF0) >> 4 is only range-checked here, and nothing else in this file
// uses it.
bool ValidOpenMode(uint16_t mode) { return (mode & 3) != 3 && ((mode & 0xF0) >> 4) <= 4; }

std::string FolderStart(const std::string& folder)
{
    return folder.empty() ? folder : IncludeTrailingPathDelimiter(folder);
}

// What the drawn names look like, for the errors.
std::string DrawnNamePattern(const std::string& prefix, const std::string& folder)
{
    return FolderStart(folder) + prefix + "-*.tmp";
}

// Makes a new file under a drawn name, exclusively, so that a file or link
// planted at a name is never opened: the name is drawn again. The open
// handle, or -1 with errno set.
int CreateUnderDrawnName(const std::string& prefix, const std::string& folder, std::string& name)
{
    const std::string start = FolderStart(folder);
    int error = EEXIST;
    // Only a name clash (EEXIST) earns another draw. Any other error ends the loop at once and is
    // returned through errno.
    for (int draw = 0; draw < MaxTempNameDraws && error == EEXIST; ++draw) {
        name = start + prefix + "-" + IntToHex(Random(2147483647), 8) + ".tmp";
        // O_EXCL with O_NOFOLLOW fails on any existing entry, a symbolic link included, rather
        // than opening it.
        const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0)
            return fd;
        error = errno;
    }
    errno = error;
    return -1;
}

} // namespace

TQkWideFileStream::TQkWideFileStream(const std::string& fileName, uint16_t mode)
    : THandleStream(OpenFile(fileName, mode))
{}

int TQkWideFileStream::OpenFile(const std::string& fileName, uint16_t mode)
{
    const bool creating = (mode & fmCreate) == fmCreate;
    int fd = -1;
    // EINVAL remains the reported error when the mode is neither create nor valid, so open was
    // never tried.
    int error = EINVAL;
    if (creating)
        fd = ::open(fileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    else if (ValidOpenMode(mode))
        fd = ::open(fileName.c_str(), AccessFlags(mode) | O_CLOEXEC);
    if (fd < 0 && (creating || ValidOpenMode(mode)))
        error = errno;
    // Opening a directory read-only can succeed, so the check comes after the open and reports
    // EISDIR.
    if (fd >= 0 && IsDirectory(fd)) {
        ::close(fd);
        fd = -1;
        error = EISDIR;
    }
    if (fd >= 0)
        return fd;
    const std::string reason = SysErrorMessage(error);
    if (creating)
        throw CreateFmt<EFCreateError>("Cannot create file \"%s\". %s", ExpandFileName(fileName), reason);
    throw CreateFmt<EFOpenError>("Cannot open file \"%s\". %s", ExpandFileName(fileName), reason);
}

TQkTemporaryFileStream::TQkTemporaryFileStream(const std::string& folder, const std::string& prefix)
    : THandleStream(CreateFile(folder, prefix))
{}

int TQkTemporaryFileStream::CreateFile(const std::string& folder, const std::string& prefix)
{
    // O_TMPFILE makes an unnamed file in the folder, with "." for an empty folder. Where it fails,
    // the drawn-name path runs instead.
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::string name;
        fd = CreateUnderDrawnName(prefix, folder, name);
        // Unlinking at once leaves the open handle as the file's only reference.
        if (fd >= 0)
            ::unlink(name.c_str());
    }
    if (fd < 0)
        throw EInOutError("Unable to create " + DrawnNamePattern(prefix, folder));
    return fd;
}

std::string MakeTempFileName(const std::string& prefix, const std::string& directory)
{
    std::string name;
    const int fd = CreateUnderDrawnName(prefix, directory, name);
    if (fd < 0) {
        // errno is saved before building the message, which could change it.
        const int error = errno;
        throw CreateFmt<EFCreateError>("Cannot create file \"%s\". %s", DrawnNamePattern(prefix, directory),
                                       SysErrorMessage(error));
    }
    ::close(fd);
    return name;
}
