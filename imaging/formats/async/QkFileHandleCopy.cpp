/*
 * Gives an asynchronous load its own read-only view of a caller's file. It duplicates the
 * descriptor of a THandleStream over a regular file and reads with pread at an offset it keeps
 * itself. A duplicated descriptor shares the file offset with the original, so pread keeps these
 * reads from moving the caller's offset.
 */
#include "imaging/formats/async/QkFileHandleCopy.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::unique_ptr<TQkFileHandleCopy> TQkFileHandleCopy::Of(TStream& source)
{
    const auto* file = dynamic_cast<THandleStream*>(&source);
    struct stat status {};
    // Pipes, sockets and other non-regular files are refused, because pread needs a seekable file.
    if (file == nullptr || ::fstat(file->Handle(), &status) != 0 || !S_ISREG(status.st_mode))
        return nullptr;
    const int64_t position = source.Position();
    // A handle of its own shares the file, not the caller's position: the
    // copy reads at offsets it keeps itself.
    const int handle = ::fcntl(file->Handle(), F_DUPFD_CLOEXEC, 0);
    // A negative source position counts as failure, and the duplicate is closed so that it does
    // not leak.
    if (handle < 0 || position < 0) {
        if (handle >= 0)
            ::close(handle);
        return nullptr;
    }
    return std::unique_ptr<TQkFileHandleCopy>(new TQkFileHandleCopy(handle, position));
}

TQkFileHandleCopy::~TQkFileHandleCopy() { ::close(handle_); }

int64_t TQkFileHandleCopy::Read(void* buffer, int64_t count)
{
    int64_t done = 0;
    // A negative position reads nothing.
    while (done < count && position_ >= 0) {
        const ssize_t n =
            ::pread(handle_, static_cast<char*>(buffer) + done, static_cast<size_t>(count - done), position_);
        // A read interrupted by a signal is retried; an error or end of file returns the bytes
        // read so far.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
        position_ += n;
    }
    return done;
}

int64_t TQkFileHandleCopy::Write(const void*, int64_t) { return 0; }

int64_t TQkFileHandleCopy::Seek(int64_t offset, TSeekOrigin origin)
{
    position_ = SeekedPosition(position_, offset, origin);
    return position_;
}

int64_t TQkFileHandleCopy::Size()
{
    struct stat status {};
    // Reports size 0 when fstat fails.
    return ::fstat(handle_, &status) == 0 ? static_cast<int64_t>(status.st_size) : 0;
}
