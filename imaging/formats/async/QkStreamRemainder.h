#pragma once
// What an asynchronous load reads of a stream its caller passed in: a copy
// of the bytes from the stream's position on, which the load's worker owns,
// so that the caller may reuse or free its stream, or the memory under it,
// as soon as the call returns. The bytes keep the positions they had, so a
// reader that counts offsets from the stream's start (a TIFF behind a
// stream header) reads what it would have read from the caller's stream;
// nothing lies before the first of them.

#include <cstdint>
#include <string>

#include "platform/core/Streams.h"

class TQkStreamRemainder : public TStream {
public:
    // Reads `source` from its position up to `end` (its end for -1),
    // leaving it after the bytes read. What reading the source or memory
    // raises goes to the caller.
    TQkStreamRemainder(TStream& source, int64_t end);

    // Nothing before the first byte copied: a read there gives 0 bytes.
    int64_t Read(void* buffer, int64_t count) override;
    // The copy is read-only.
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return start_ + static_cast<int64_t>(bytes_.size()); }

private:
    int64_t start_ = 0;
    std::string bytes_;
    int64_t position_ = 0;
};
