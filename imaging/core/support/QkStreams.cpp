/*
 * Five stream classes implement Read, Write, Seek and SetSize: a null stream that only tracks
 * position and size, a read-only view of caller memory, a read-only window onto a byte range of
 * another stream, and buffered reading and writing over another stream. SeekTarget handles the
 * origins for all of them; soEnd subtracts the offset's magnitude, so +n and -n both mean n bytes
 * before the end. The buffered reader holds a block of the source starting at bufferStart_ and
 * refills it by repositioning the source. The buffered writer holds an unwritten span from start_
 * and writes it out on Flush, before reads, size queries and far seeks, and when it is destroyed.
 * The wrapping classes keep references, so the wrapped stream must outlive them.
 */
#include "imaging/core/support/QkStreams.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/core/Exceptions.h"

namespace {

// The target of a seek in a stream whose positions run from 0 to size.
int64_t SeekTarget(int64_t offset, TSeekOrigin origin, int64_t position, int64_t size)
{
    switch (origin) {
    case soBeginning: return offset;
    case soCurrent: return position + offset;
    case soEnd: return size - std::llabs(offset);
    }
    return position;
}

} // namespace

int64_t TNulStream::Advance(int64_t count)
{
    // Negative counts become 0; the position moves and the size grows as if the bytes were there.
    count = std::max<int64_t>(count, 0);
    position_ += count;
    size_ = std::max(size_, position_);
    return count;
}

int64_t TNulStream::Read(void*, int64_t count) { return Advance(count); }

int64_t TNulStream::Write(const void*, int64_t count) { return Advance(count); }

int64_t TNulStream::Seek(int64_t offset, TSeekOrigin origin)
{
    // Targets before 0 become 0, and seeking past the end with soBeginning or soCurrent extends
    // the size.
    position_ = std::max<int64_t>(SeekTarget(offset, origin, position_, size_), 0);
    if (origin != soEnd)
        size_ = std::max(size_, position_);
    return position_;
}

void TNulStream::SetSize(int64_t newSize)
{
    size_ = std::max<int64_t>(newSize, 0);
    // Shrinking pulls the position back inside.
    position_ = std::min(position_, size_);
}

// Null memory gives size 0 whatever size says. Only the pointer is kept, so the memory must stay
// valid while the stream is read.
TQkMemStream::TQkMemStream(const void* memory, int64_t size)
    : memory_(static_cast<const uint8_t*>(memory)), size_(memory == nullptr ? 0 : std::max<int64_t>(size, 0))
{}

int64_t TQkMemStream::Read(void* buffer, int64_t count)
{
    // Example: size 10, position 8 and count 5 copy 2 bytes; a position past the end gives 0.
    const int64_t available = std::clamp<int64_t>(size_ - position_, 0, std::max<int64_t>(count, 0));
    if (available > 0)
        std::memcpy(buffer, memory_ + position_, static_cast<size_t>(available));
    position_ += available;
    return available;
}

int64_t TQkMemStream::Write(const void*, int64_t) { return 0; }

int64_t TQkMemStream::Seek(int64_t offset, TSeekOrigin origin)
{
    // Seeks may pass the end; reads there return 0.
    position_ = std::max<int64_t>(SeekTarget(offset, origin, position_, size_), 0);
    return position_;
}

void TQkMemStream::SetSize(int64_t) {}

TQkBufferedReadStream::TQkBufferedReadStream(TStream& source, bool relativePositions, int64_t bufferSize)
    : source_(source)
{
    const int64_t start = source.Position();
    // With relativePositions, positions count from the source's position at construction. The size
    // is taken once, so later growth of the source is not seen.
    base_ = relativePositions ? start : 0;
    size_ = source.Size();
    bufferStart_ = start;
    SetBufferSize(bufferSize);
}

void TQkBufferedReadStream::SetBufferSize(int64_t bufferSize)
{
    const int64_t position = CurrentPosition();
    buffer_.assign(static_cast<size_t>(std::max<int64_t>(bufferSize, 1)), 0);
    bufferStart_ = position;
    FillBuffer();
}

void TQkBufferedReadStream::FillBuffer()
{
    bufferOffset_ = 0;
    bufferFill_ = 0;
    // Each fill repositions the source, so other users moving it between calls do no harm.
    source_.SetPosition(bufferStart_);
    const int64_t wanted = std::min(BufferSize(), std::max<int64_t>(size_ - bufferStart_, 0));
    // A read of 0 or less ends the fill early, leaving bufferFill_ below wanted.
    while (bufferFill_ < wanted) {
        const int64_t got = source_.Read(buffer_.data() + bufferFill_, wanted - bufferFill_);
        if (got <= 0)
            break;
        bufferFill_ += got;
    }
}

// A negative start becomes 0, and an end below the start becomes the start, so the window is never
// negative in length.
TQkStreamWindow::TQkStreamWindow(TStream& source, int64_t start, int64_t end)
    : source_(source), start_(std::max<int64_t>(start, 0)), end_(std::max(end, start_))
{}

int64_t TQkStreamWindow::Read(void* buffer, int64_t count)
{
    count = std::clamp<int64_t>(Size() - position_, 0, std::max<int64_t>(count, 0));
    if (count == 0)
        return 0;
    // The source is repositioned before every read, so it can be shared.
    source_.SetPosition(start_ + position_);
    const int64_t got = std::max<int64_t>(source_.Read(buffer, count), 0);
    position_ += got;
    return got;
}

int64_t TQkStreamWindow::Write(const void*, int64_t) { return 0; }

int64_t TQkStreamWindow::Seek(int64_t offset, TSeekOrigin origin)
{
    // Unlike the memory stream, seeks stay within 0 .. Size().
    position_ = std::clamp<int64_t>(SeekTarget(offset, origin, position_, Size()), 0, Size());
    return position_;
}

void TQkStreamWindow::SetSize(int64_t) {}

int64_t TQkBufferedReadStream::Read(void* buffer, int64_t count)
{
    // The flag is cleared on every read and set only when the request exceeds what remains.
    endOfStream_ = false;
    if (count <= 0)
        return 0;
    const int64_t remaining = std::max<int64_t>(size_ - CurrentPosition(), 0);
    if (count > remaining) {
        endOfStream_ = true;
        count = remaining;
    }
    auto* destination = static_cast<uint8_t*>(buffer);
    int64_t copied = 0;
    while (copied < count) {
        // A fill that gets nothing ends the read with a short count.
        if (BytesLeftInBuffer() <= 0) {
            bufferStart_ = CurrentPosition();
            FillBuffer();
            if (bufferFill_ == 0)
                break;
        }
        const int64_t chunk = std::min(count - copied, BytesLeftInBuffer());
        std::memcpy(destination + copied, buffer_.data() + bufferOffset_, static_cast<size_t>(chunk));
        bufferOffset_ += chunk;
        copied += chunk;
    }
    return copied;
}

int64_t TQkBufferedReadStream::Write(const void*, int64_t)
{
    throw EStreamError("TQkBufferedReadStream cannot write!");
}

int64_t TQkBufferedReadStream::Seek(int64_t offset, TSeekOrigin origin)
{
    endOfStream_ = false;
    const int64_t position = CurrentPosition();
    // soBeginning offsets count from base_, while the other origins work in absolute source
    // positions.
    int64_t target = origin == soBeginning ? base_ + offset : SeekTarget(offset, origin, position, size_);
    // Example: base_ 100, size 500 and Seek(450, soBeginning) give 550, pinned to 500 with the end
    // flag set; 400 is returned.
    target = std::max(target, base_);
    if (target >= size_) {
        target = std::max(size_, base_);
        endOfStream_ = true;
    }
    // A target inside the buffered range reuses the buffer without touching the source.
    if (target >= bufferStart_ && target < bufferStart_ + bufferFill_) {
        bufferOffset_ = target - bufferStart_;
    } else {
        bufferStart_ = target;
        FillBuffer();
    }
    return target - base_;
}

void TQkBufferedReadStream::SetSize(int64_t) {}

TQkBufferedWriteStream::TQkBufferedWriteStream(TStream& destination, int64_t bufferSize)
    : destination_(destination), bufferSize_(static_cast<size_t>(std::max<int64_t>(bufferSize, 1))),
      buffer_(std::make_unique_for_overwrite<uint8_t[]>(bufferSize_)), start_(destination.Position()), position_(start_)
{}

TQkBufferedWriteStream::~TQkBufferedWriteStream()
{
    // Exceptions are swallowed so destruction does not throw; only an earlier call to Flush can
    // report a failure.
    try {
        Flush();
    } catch (const std::exception&) {
        // The save that used the stream has failed or ended already.
    }
}

bool TQkBufferedWriteStream::Flush()
{
    // fill_ is the furthest byte written past start_, so seeking back and overwriting does not
    // shorten what is written out.
    if (fill_ > 0) {
        const int64_t count = static_cast<int64_t>(fill_);
        const int64_t taken = std::max<int64_t>(destination_.Write(buffer_.get(), count), 0);
        // failed_ stays set, after which every Write returns 0.
        failed_ = failed_ || taken < count;
        start_ += taken;
        fill_ = 0;
        // Example: 10 bytes from start 0 with position_ moved back to 4: the flush writes 10,
        // start_ becomes 10, and the destination is sought back to 4.
        if (start_ != position_)
            start_ = destination_.Seek(position_, soBeginning);
    }
    return !failed_;
}

int64_t TQkBufferedWriteStream::Write(const void* buffer, int64_t count)
{
    if (failed_ || count <= 0)
        return 0;
    const auto offset = static_cast<size_t>(position_ - start_);
    // Example: a 16-byte buffer, offset 12 and count 8 flush first and then store the bytes at
    // offset 0 through the recursive call. A count at least the buffer size goes straight to the
    // destination.
    if (offset + static_cast<size_t>(count) > bufferSize_) {
        if (!Flush())
            return 0;
        if (count >= static_cast<int64_t>(bufferSize_)) {
            const int64_t taken = std::max<int64_t>(destination_.Write(buffer, count), 0);
            failed_ = taken < count;
            start_ += taken;
            position_ = start_;
            return taken;
        }
        return Write(buffer, count);
    }
    std::memcpy(buffer_.get() + offset, buffer, static_cast<size_t>(count));
    position_ += count;
    fill_ = std::max(fill_, static_cast<size_t>(position_ - start_));
    return count;
}

int64_t TQkBufferedWriteStream::Read(void* buffer, int64_t count)
{
    Flush();
    const int64_t got = std::max<int64_t>(destination_.Read(buffer, count), 0);
    start_ = position_ = position_ + got;
    return got;
}

int64_t TQkBufferedWriteStream::Seek(int64_t offset, TSeekOrigin origin)
{
    if (origin != soEnd) {
        const int64_t target = origin == soBeginning ? offset : position_ + offset;
        // Seeks inside the buffered span only move position_; soEnd always flushes, since the end
        // is not known here.
        if (target >= start_ && target <= BufferEnd()) {
            position_ = target;
            return position_;
        }
    }
    // Flushed, the destination stands at the stream's position.
    Flush();
    start_ = position_ = destination_.Seek(offset, origin);
    return position_;
}

int64_t TQkBufferedWriteStream::Size()
{
    // Flushing first makes the size include buffered bytes.
    Flush();
    return destination_.Size();
}

void TQkBufferedWriteStream::SetSize(int64_t newSize)
{
    Flush();
    destination_.SetSize(newSize);
    // The position is read back from the destination after resizing.
    start_ = position_ = destination_.Position();
}
