#pragma once
// The library started with the formats' start-up for each test, and small
// helpers for streams over fixture bytes.

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <vector>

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

// The bytes of the pages over `size` bytes from `start` that memory backs:
// the pages read or written, which fresh pages of a large block are not.
inline size_t PagesTouched(const void* start, size_t size)
{
    const auto page = size_t(sysconf(_SC_PAGESIZE));
    const uintptr_t first = reinterpret_cast<uintptr_t>(start) & ~(page - 1);
    const size_t length = reinterpret_cast<uintptr_t>(start) + size - first;
    std::vector<unsigned char> resident((length + page - 1) / page);
    if (mincore(reinterpret_cast<void*>(first), length, resident.data()) != 0) {
        ADD_FAILURE() << "mincore cannot tell the pages of a block";
        return 0;
    }
    return page *
        size_t(std::count_if(resident.begin(), resident.end(), [](unsigned char flags) { return (flags & 1) != 0; }));
}

// The largest block of pixels the library asks for while one lives, and how
// much memory the blocks asked for meanwhile took: a fresh block's pages
// take memory only once they are touched. The blocks are freed by an
// allocator that outlives every test, so bitmaps may keep them after it.
class TLargestPixelBlock {
public:
    TLargestPixelBlock()
    {
        Recorder().Start();
        SetPixelAllocator(&Recorder());
    }
    ~TLargestPixelBlock() { SetPixelAllocator(nullptr); }
    TLargestPixelBlock(const TLargestPixelBlock&) = delete;
    TLargestPixelBlock& operator=(const TLargestPixelBlock&) = delete;

    size_t Largest() const { return Recorder().Largest; }
    // The pages read or written of every block asked for, counted when the
    // block was freed or, while it lives, now.
    size_t TouchedBytes() const { return Recorder().TouchedBytes(); }

private:
    struct TRecorder : IQkPixelAllocator {
        void* Allocate(size_t size) override
        {
            const std::lock_guard<std::mutex> guard(Guard);
            Largest = std::max(Largest, size);
            void* block = std::calloc(1, size);
            if (block)
                Live[block] = size;
            return block;
        }
        void Free(void* block) override
        {
            {
                const std::lock_guard<std::mutex> guard(Guard);
                const auto live = Live.find(block);
                if (live != Live.end()) {
                    FreedTouched += PagesTouched(block, live->second);
                    Live.erase(live);
                }
            }
            std::free(block);
        }
        void Start()
        {
            const std::lock_guard<std::mutex> guard(Guard);
            Largest = 0;
            FreedTouched = 0;
            Live.clear();
        }
        size_t TouchedBytes()
        {
            const std::lock_guard<std::mutex> guard(Guard);
            size_t touched = FreedTouched;
            for (const auto& [block, size] : Live)
                touched += PagesTouched(block, size);
            return touched;
        }

        size_t Largest = 0;
        size_t FreedTouched = 0;
        std::map<void*, size_t> Live;
        std::mutex Guard;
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
        // As the component's load has the bitmap while its reader runs.
        bitmap.SetClearsKeptRows(true);
        reader(request);
        bitmap.SetClearsKeptRows(false);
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
