#pragma once
// A memory stream for the tests of buffered writing: it counts the writes that reach it and takes
// no more than its room, as a full disk does.

#include <algorithm>
#include <cstdint>

#include "platform/core/Streams.h"

class TNarrowWriteStream : public TMemoryStream {
public:
    explicit TNarrowWriteStream(int64_t room = INT64_MAX) : room_(room) {}
    int64_t Write(const void* buffer, int64_t count) override
    {
        ++Writes;
        return TMemoryStream::Write(buffer, std::clamp<int64_t>(room_ - Position(), 0, count));
    }
    int32_t Writes = 0;

private:
    int64_t room_;
};
