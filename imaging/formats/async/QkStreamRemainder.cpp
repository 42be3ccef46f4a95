/*
 * Copies a stream's bytes from its current position up to a given end into an owned string,
 * reading fixed-size pieces until the source gives no more or the end is reached. Reads and seeks
 * then work over that copy, at the same positions the bytes had in the source.
 */
#include "imaging/formats/async/QkStreamRemainder.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/core/Exceptions.h"

namespace {

// The stream is read in pieces of this size until it ends: the size it
// reports is only a hint (a decompressing stream knows none).
constexpr int64_t PieceBytes = int64_t(1) << 20;

} // namespace

TQkStreamRemainder::TQkStreamRemainder(TStream& source, int64_t end) : start_(source.Position()), position_(start_)
{
    // Any negative end leaves the copy unbounded; an end before the start copies nothing (start
    // 100, end 50 gives 0).
    int64_t remaining = end >= 0 ? std::max<int64_t>(0, end - start_) : INT64_MAX;
    try {
        // The source's size only sizes the reservation, capped by the bytes still wanted.
        const int64_t known = source.Size() - start_;
        if (known > 0)
            bytes_.reserve(static_cast<size_t>(std::min(known, remaining)));
        std::string piece(static_cast<size_t>(PieceBytes), '\0');
        while (remaining > 0) {
            const int64_t read = source.Read(piece.data(), std::min(remaining, PieceBytes));
            // A read of 0 or less ends the copy early, so a short source yields fewer bytes than
            // `end` asked for.
            if (read <= 0)
                break;
            bytes_.append(piece.data(), static_cast<size_t>(read));
            remaining -= read;
        }
    } catch (const std::bad_alloc&) {
        // Allocation failures in the reserve, the piece or the append become EOutOfMemory; other
        // exceptions pass through.
        throw EOutOfMemory("Out of memory while copying a stream");
    }
}

int64_t TQkStreamRemainder::Read(void* buffer, int64_t count)
{
    if (count <= 0 || position_ < start_ || position_ >= Size())
        return 0;
    const int64_t n = std::min(count, Size() - position_);
    // Offsets into the copy are positions less start_: with start 100 and position 150 the read
    // begins at bytes_[50].
    std::memcpy(buffer, bytes_.data() + (position_ - start_), static_cast<size_t>(n));
    position_ += n;
    return n;
}

int64_t TQkStreamRemainder::Write(const void*, int64_t) { return 0; }

int64_t TQkStreamRemainder::Seek(int64_t offset, TSeekOrigin origin)
{
    position_ = SeekedPosition(position_, offset, origin);
    return position_;
}
