/*
 * Implements the stream classes declared in Streams.h. TStream builds its size, its all-or-nothing
 * buffer transfers and its chunked copy on the virtual Read, Write and Seek that each descendant
 * supplies. THandleStream reads and writes a descriptor, retrying interrupted calls, and
 * TFileStream opens that descriptor from a mode and refuses folders. TMemoryStream keeps its bytes
 * in a std::string with a position that may lie before or beyond the end, and TStringStream adds
 * string reads and writes on top of it; their file loading and saving go through a TFileStream.
 */
#include "platform/core/Streams.h"

#include "platform/core/Exceptions.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

// ---- TStream --------------------------------------------------------------

int64_t TStream::Size()
{
    // Finds the size by seeking to the end and back, so each call costs three seeks on the
    // underlying stream.
    const int64_t position = Seek(0, soCurrent);
    const int64_t size = Seek(0, soEnd);
    Seek(position, soBeginning);
    return size;
}

// A stream that cannot change its size ignores the request silently.
void TStream::SetSize(int64_t) {}

int64_t TStream::SeekedPosition(int64_t position, int64_t offset, TSeekOrigin origin)
{
    switch (origin) {
    case soBeginning: return offset;
    case soCurrent: return position + offset;
    // Only valid for a descendant that overrides Size(), since the base Size() itself calls Seek.
    case soEnd: return Size() + offset;
    }
    // An origin outside the enum leaves the position where it was.
    return position;
}

void TStream::ReadBuffer(void* buffer, int64_t count)
{
    // A count of 0 skips the call, so an empty transfer never raises, even on a stream that cannot
    // read.
    if (count != 0 && Read(buffer, count) != count)
        throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, int64_t count)
{
    if (count != 0 && Write(buffer, count) != count)
        throw EWriteError("Stream write error");
}

int64_t TStream::CopyFrom(TStream& source, int64_t count)
{
    // A count of 0 or less rewinds the source and copies all of it; a positive count copies from
    // the source's current position.
    if (count <= 0) {
        source.SetPosition(0);
        count = source.Size();
    }
    constexpr int64_t ChunkSize = 64 * 1024;
    // The buffer holds at most one chunk: a count of 100000 copies 65536 bytes and then 34464
    // bytes through a 65536-byte buffer.
    std::string chunk(static_cast<size_t>(std::min(count, ChunkSize)), '\0');
    int64_t copied = 0;
    while (copied < count) {
        const int64_t part = std::min(count - copied, ChunkSize);
        // ReadBuffer and WriteBuffer raise on a short transfer, so an exception can leave earlier
        // chunks already written to this stream.
        source.ReadBuffer(chunk.data(), part);
        WriteBuffer(chunk.data(), part);
        copied += part;
    }
    return copied;
}

// ---- TFileStream ----------------------------------------------------------

namespace {

int OpenFlags(uint16_t mode)
{
    // fmCreate is 0xFF00, so every one of its bits must be set; share bits beside it do not stop
    // the match.
    if ((mode & fmCreate) == fmCreate)
        return O_RDWR | O_CREAT | O_TRUNC;
    // The low two bits choose the access; 0 (fmOpenRead) and the unused value 3 both open
    // read-only.
    switch (mode & 0x0003) {
    case fmOpenWrite: return O_WRONLY;
    case fmOpenReadWrite: return O_RDWR;
    default: return O_RDONLY;
    }
}

bool IsDirectory(int fd)
{
    // A failed fstat counts as not a folder.
    struct stat info;
    return ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

TFileStream::TFileStream(const std::string& fileName, uint16_t mode) : THandleStream(-1), fileName_(fileName)
{
    const bool creating = (mode & fmCreate) == fmCreate;
    // An empty name reports ENOENT without calling open.
    int error = ENOENT;
    if (!fileName.empty()) {
        // O_CLOEXEC keeps the descriptor out of programs started by exec; the 0666 permissions of
        // a created file are narrowed by the umask.
        fd_ = ::open(fileName.c_str(), OpenFlags(mode) | O_CLOEXEC, 0666);
        // errno is saved at once, before fstat or close can overwrite it.
        error = errno;
    }
    // A folder can be opened read-only, so it is caught here and reported as EISDIR.
    if (fd_ >= 0 && IsDirectory(fd_)) {
        ::close(fd_);
        fd_ = -1;
        error = EISDIR;
    }
    if (fd_ < 0) {
        const std::string reason = SysErrorMessage(error);
        if (creating)
            throw CreateFmt<EFCreateError>("Cannot create file \"%s\". %s", fileName, reason);
        throw CreateFmt<EFOpenError>("Cannot open file \"%s\". %s", fileName, reason);
    }
}

// ---- THandleStream --------------------------------------------------------

THandleStream::~THandleStream()
{
    if (fd_ >= 0)
        ::close(fd_);
}

int64_t THandleStream::Read(void* buffer, int64_t count)
{
    int64_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(fd_, static_cast<char*>(buffer) + done, static_cast<size_t>(count - done));
        // An interrupted call is retried; any other error, or 0 at the end of the file, stops the
        // loop and returns the bytes read so far.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

int64_t THandleStream::Write(const void* buffer, int64_t count)
{
    int64_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(fd_, static_cast<const char*>(buffer) + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR)
            continue;
        // A failed write (a full disk) returns the partial count; the caller detects the shortfall
        // by comparing it with `count`.
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

int64_t THandleStream::Seek(int64_t offset, TSeekOrigin origin)
{
    // Indexed by the TSeekOrigin values 0 to 2 in their declared order.
    static const int whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    return ::lseek(fd_, offset, whence[origin]);
}

void THandleStream::SetSize(int64_t newSize)
{
    // A negative size raises without calling ftruncate.
    if (newSize < 0 || ::ftruncate(fd_, newSize) != 0)
        RaiseLastOSError();
    Seek(newSize, soBeginning);
}

// ---- TMemoryStream --------------------------------------------------------

namespace {

// A large buffer is backed by huge pages where the kernel offers them on
// request: filling hundreds of megabytes page by page costs more in page
// faults than copying the bytes.
void AdviseHugePages(std::string& data)
{
    // Huge pages of 2 MiB; capacities below 8 MiB are left alone.
    constexpr uintptr_t HugePage = uintptr_t(2) << 20;
    if (data.capacity() < 4 * HugePage)
        return;
    const auto begin = reinterpret_cast<uintptr_t>(data.data());
    // The range is cut inward to whole huge pages: a buffer at 0x1001000 with 10 MiB of capacity
    // gives first 0x1200000 and end 0x1A00000, so 8 MiB are advised.
    const uintptr_t first = (begin + HugePage - 1) & ~(HugePage - 1);
    const uintptr_t end = (begin + data.capacity()) & ~(HugePage - 1);
    if (end > first)
        ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

} // namespace

int64_t TMemoryStream::Read(void* buffer, int64_t count)
{
    const int64_t size = Size();
    // A position before the start or at or past the end reads nothing.
    if (count <= 0 || position_ < 0 || position_ >= size)
        return 0;
    const int64_t n = std::min(count, size - position_);
    std::memcpy(buffer, data_.data() + position_, static_cast<size_t>(n));
    position_ += n;
    return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count)
{
    // A negative position, or one where position plus count would overflow, writes nothing.
    if (count <= 0 || position_ < 0 || position_ > INT64_MAX - count)
        return 0;
    const char* bytes = static_cast<const char*>(buffer);
    // The bytes that land on existing data: with size 10, position 8 and count 5, two bytes are
    // overwritten and three appended, leaving the position at 13.
    const int64_t overwritten = std::clamp<int64_t>(Size() - position_, 0, count);
    // Growing appends: the new bytes are copied once into the grown buffer
    // instead of being zero-filled first, which costs as much again on large
    // downloads. Only the gap after a seek past the end is zero-filled.
    try {
        // Writing at position 12 of a 10-byte stream zero-fills bytes 10 and 11 first; reserving
        // beforehand lets the fill and the append share one allocation.
        if (position_ > Size()) {
            data_.reserve(static_cast<size_t>(position_ + count));
            data_.resize(static_cast<size_t>(position_), '\0');
        }
        const size_t capacity = data_.capacity();
        data_.append(bytes + overwritten, static_cast<size_t>(count - overwritten));
        // The advice is given only after the buffer was reallocated.
        if (data_.capacity() != capacity)
            AdviseHugePages(data_);
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory("Out of memory while expanding memory stream");
    } catch (const std::exception&) {
        return 0; // cannot grow that far: a short write, which WriteBuffer reports
    }
    // Existing bytes are overwritten only after the growth succeeded, so a failed write leaves
    // them as they were.
    std::memcpy(data_.data() + position_, bytes, static_cast<size_t>(overwritten));
    position_ += count;
    return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin)
{
    // Any result is kept, even a negative one or one past the end; Read and Write handle those
    // cases.
    position_ = SeekedPosition(position_, offset, origin);
    return position_;
}

void TMemoryStream::SetSize(int64_t newSize)
{
    if (newSize < 0)
        throw EStreamError("Invalid stream size");
    try {
        data_.resize(static_cast<size_t>(newSize), '\0');
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory("Out of memory while expanding memory stream");
    }
    position_ = std::min(position_, newSize);
}

void TMemoryStream::Reserve(int64_t capacity)
{
    // Compared with the size, not the current capacity.
    if (capacity <= Size())
        return;
    data_.reserve(static_cast<size_t>(capacity));
    AdviseHugePages(data_);
}

void TMemoryStream::Clear()
{
    data_.clear();
    position_ = 0;
}

void TMemoryStream::LoadFromStream(TStream& stream)
{
    stream.SetPosition(0);
    const int64_t size = stream.Size();
    // Sized before the read, so a short read leaves zero-filled bytes of the new size.
    SetSize(size);
    stream.ReadBuffer(data_.data(), size);
    position_ = 0;
}

void TMemoryStream::SaveToStream(TStream& stream) const
{
    stream.WriteBuffer(data_.data(), static_cast<int64_t>(data_.size()));
}

void TMemoryStream::LoadFromFile(const std::string& fileName)
{
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(file);
}

void TMemoryStream::SaveToFile(const std::string& fileName) const
{
    // fmCreate truncates the file before any byte is written.
    TFileStream file(fileName, fmCreate);
    SaveToStream(file);
}

// ---- TStringStream --------------------------------------------------------

TStringStream::TStringStream(const std::string& data) { data_ = data; }

std::string TStringStream::ReadString(int64_t count)
{
    // Clamped to the whole size, and the Read then trims to what remains: with size 10, position 7
    // and count 5, three bytes are returned.
    std::string out(static_cast<size_t>(std::clamp<int64_t>(count, 0, Size())), '\0');
    out.resize(static_cast<size_t>(Read(out.data(), static_cast<int64_t>(out.size()))));
    return out;
}

void TStringStream::WriteString(const std::string& s) { WriteBuffer(s.data(), static_cast<int64_t>(s.size())); }
