#pragma once
// The library started with the formats' start-up for each test, and small
// helpers for streams over fixture bytes.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <random>
#include <string>

#include "imaging/core/QkStartup.h"
#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/bitmap/QkPixelBlock.h"
#include "imaging/core/metadata/QkIOParams.h"
#include "imaging/formats/BrelvixIOStartup.h"
#include "imaging/formats/QkFormatRows.h"
#include "platform/core/Streams.h"

class FormatsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallBrelvixIOStartup();
        LibraryStaticInit();
    }
    void TearDown() override { LibraryStaticFinal(); }
};

inline std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (int value : values)
        bytes.push_back(static_cast<char>(value));
    return bytes;
}

// The first `bytes` bytes of the bitmap's row `y`.
inline std::vector<uint8_t> ScanlineBytes(TQkBitmap& bitmap, int32_t y, size_t bytes)
{
    const uint8_t* row = bitmap.GetScanline(y);
    return {row, row + bytes};
}

// `count` bytes that repeat nothing a coding could use, the same every run.
inline std::string NoiseBytes(size_t count, uint32_t seed = 1)
{
    std::mt19937 generator(seed);
    std::string bytes(count, '\0');
    for (char& byte : bytes)
        byte = char(generator());
    return bytes;
}

// The largest block of pixels the library asks for while one lives. The
// blocks are freed by an allocator that outlives every test, so bitmaps may
// keep them after it.
class TLargestPixelBlock {
public:
    TLargestPixelBlock()
    {
        Recorder().Largest = 0;
        SetPixelAllocator(&Recorder());
    }
    ~TLargestPixelBlock() { SetPixelAllocator(nullptr); }
    TLargestPixelBlock(const TLargestPixelBlock&) = delete;
    TLargestPixelBlock& operator=(const TLargestPixelBlock&) = delete;

    size_t Largest() const { return Recorder().Largest; }

private:
    struct TRecorder : IQkPixelAllocator {
        void* Allocate(size_t size) override
        {
            Largest = std::max(Largest, size);
            return std::calloc(1, size);
        }
        void Free(void* block) override { std::free(block); }

        size_t Largest = 0;
    };

    static TRecorder& Recorder()
    {
        static TRecorder recorder;
        return recorder;
    }
};

inline std::string Padded(std::string bytes, size_t size)
{
    bytes.resize(size, '\0');
    return bytes;
}

inline void FillStream(TMemoryStream& stream, const std::string& bytes)
{
    stream.Write(bytes.data(), int64_t(bytes.size()));
    stream.SetPosition(0);
}

// Calls one filter directly over fixture bytes, with an aborting flag.
class FilterTest : public FormatsTest {
protected:
    // The parameters were made before the start-up installed the codecs that
    // their defaults copy.
    void SetUp() override
    {
        FormatsTest::SetUp();
        params.SetDefaultParams();
    }
    // True when the reader did not abort.
    bool ReadWith(const TQkFormatReader& reader, const std::string& bytes, bool paramsOnly = false)
    {
        TMemoryStream stream;
        FillStream(stream, bytes);
        aborting = false;
        progress.Aborting = &aborting;
        TQkReadRequest request(stream, bitmap, params, progress);
        request.ParamsOnly = paramsOnly;
        reader(request);
        return !aborting;
    }
    std::string WriteWith(const TQkFormatWriter& writer)
    {
        TMemoryStream stream;
        aborting = false;
        progress.Aborting = &aborting;
        TQkWriteRequest request{stream, bitmap, params, progress};
        writer(request);
        return {static_cast<const char*>(stream.Memory()), size_t(stream.Size())};
    }

    TQkBitmap bitmap;
    TIOParamsVals params{nullptr};
    TQkFilterProgress progress;
    std::atomic<bool> aborting = false;
};
