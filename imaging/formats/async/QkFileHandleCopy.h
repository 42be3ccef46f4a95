#pragma once
// What an asynchronous load reads of a caller's stream over a file: the
// file itself, through a handle of the load's own, so that the caller may
// close, free or move its stream as soon as the call returns while the load
// reads only the bytes it needs, when it needs them. Positions are the
// file's, as the caller's stream gives them.

#include <cstdint>
#include <memory>

#include "platform/core/Streams.h"

class TQkFileHandleCopy : public TStream {
public:
    // A stream over the file behind `source` at `source`'s position; nullptr
    // for a stream that is not over a regular file (a pipe, memory) or whose
    // handle cannot be duplicated. The source's position stays.
    static std::unique_ptr<TQkFileHandleCopy> Of(TStream& source);
    ~TQkFileHandleCopy() override;
    TQkFileHandleCopy(const TQkFileHandleCopy&) = delete;
    TQkFileHandleCopy& operator=(const TQkFileHandleCopy&) = delete;

    int64_t Read(void* buffer, int64_t count) override;
    // The copy is read-only.
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override;

private:
    TQkFileHandleCopy(int handle, int64_t position) : handle_(handle), position_(position) {}

    int handle_;
    int64_t position_;
};
