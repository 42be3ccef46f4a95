#pragma once
// A decoder over a TStream: the container's directory is checked within the
// stream's bytes, then jxrlib reads from the position at Open. jxrlib asserts
// on metadata of unexpected types while it reads the header, and its
// coefficient decoder reads outside its tables on damaged coded data, which
// no check can foresee: both the header and the pixels are read in child
// processes, so that a crash or a hang costs the image and not the program.

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "imaging/core/bitmap/QkBaseBitmap.h"
#include "imaging/formats/jxr/QkJxrHandles.h"

class TStream;
class TQkBitmap;
class TIOParamsVals;

// A decoded pixel format and the bitmap format that holds it.
struct TTarget {
    PKPixelFormatGUID Wic;
    TQkPixelFormat Bitmap;
};

// How the decoded rows are kept for the bitmap: its packed rows, then a
// row of alpha each (none for a format without alpha).
struct TKeptRows {
    size_t PixelBytes;
    size_t AlphaBytes;
    size_t Height;
    size_t AlphaStart() const { return PixelBytes * Height; }
};

// What jxrlib's header gives.
struct THdPhotoHeader {
    int32_t Width = 0;
    int32_t Height = 0;
    PKPixelFormatGUID PixelFormat{};
    float DpiX = 0;
    float DpiY = 0;
};

class TQkWICReader {
public:
    bool IsReady() const;
    // False for a file type other than HD Photo, a container that fails the
    // checks or a header jxrlib refuses (LastError says why when jxrlib's
    // reading failed). `length` bytes from the position; -1 up to the
    // stream's end.
    bool Open(TStream& stream, int32_t fileType, int64_t length = -1);
    // Frame 0 is the only one; with `pixels` false only the parameters are
    // filled. Failures set `aborting` when given.
    void ReadFrame(int32_t index, TQkBitmap& bitmap, TIOParamsVals* params, std::atomic<bool>* aborting,
                   bool pixels = true);
    int32_t GetFrameWidth() const;
    int32_t GetFrameHeight() const;
    void Close();
    // Why the last Open's header or ReadFrame's pixels failed; "" otherwise.
    const std::string& LastError() const { return lastError_; }

private:
    bool CopyPixels(TQkBitmap& bitmap, bool native, std::atomic<bool>* aborting);
    // Receives each decoded band: its bytes, its first row and its rows.
    using TBandTaker = std::function<void(const uint8_t* band, int32_t top, int32_t height)>;
    // How far a decoding of bands went.
    enum class TBandsDecoded { Failed, DataGaveOut, All };

    bool DataCanFillImage(const TTarget& decoded, uint32_t stride, std::atomic<bool>* aborting);
    bool DecodeApart(const TTarget& decoded, TQkBitmap& bitmap, std::atomic<bool>* aborting);
    bool DecodeRows(const TTarget& decoded, uint32_t stride, const TKeptRows& kept, std::span<uint8_t> rows);
    TBandsDecoded DecodeBands(const TTarget& decoded, uint32_t stride, int32_t rows, uint8_t& noConversion,
                              const TBandTaker& take);
    void FillParams(TQkBitmap& bitmap, TIOParamsVals& params, bool pixels);

    TStream* stream_ = nullptr;
    int64_t openedAt_ = 0;
    int64_t length_ = 0;
    // The coded image plane's bytes, as the container gives them.
    int64_t codedBytes_ = 0;
    std::optional<THdPhotoHeader> header_;
    std::string lastError_;
};
