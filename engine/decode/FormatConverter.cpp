/*
 * Converts FFmpeg pictures into a work bitmap with one of five fixed pixel layouts, and converts
 * the bitmap's pixels back into pictures of any format. The bitmap layout is set by SetBitsPixel
 * and applied by Reset. PictureToBitmap then picks the current picture: the caller's own when its
 * memory already matches the bitmap, else a swscale copy in the converter's buffer. The row copies
 * and BitmapToPicture work on that current picture, so PictureToBitmap must come first. The two
 * scaler contexts and the buffer are kept across frames and reused while sizes and formats stay
 * the same.
 */
#include "engine/decode/FormatConverter.h"

#include <algorithm>
#include <cstring>

#include "engine/binding/AVUtilStubs.h"
#include "engine/binding/SwScaleStubs.h"
#include "platform/gfx/Canvas.h"

namespace {

// One supported layout: the bit count a caller asks for, the bitmap's format, the bits each pixel
// really takes, and the matching FFmpeg format.
struct TBitmapLayout {
    int32_t RequestedBits;
    TPixelFormat Format;
    int32_t BitsPixel;
    // 15 and 16 bits keep blue in the low bits of a little-endian word, which
    // FFmpeg calls RGB; 24 and 32 bits store blue first, which it calls BGR.
    AVPixelFormat PixelFormat;
};

constexpr TBitmapLayout BitmapLayouts[] = {
    {8, pf8bit, 8, AV_PIX_FMT_BGR8},     {15, pf15bit, 16, AV_PIX_FMT_RGB555LE}, {16, pf16bit, 16, AV_PIX_FMT_RGB565LE},
    {24, pf24bit, 24, AV_PIX_FMT_BGR24}, {32, pf32bit, 32, AV_PIX_FMT_BGRA},
};

// Null for a bit count with no layout, which SetBitsPixel turns into an exception.
const TBitmapLayout* LayoutOfBits(int32_t bits)
{
    for (const TBitmapLayout& layout : BitmapLayouts)
        if (layout.RequestedBits == bits)
            return &layout;
    return nullptr;
}

const TBitmapLayout& LayoutOfFormat(TPixelFormat format)
{
    for (const TBitmapLayout& layout : BitmapLayouts)
        if (layout.Format == format)
            return layout;
    // A format outside the table falls back to the last entry, the 32-bit BGRA layout.
    return BitmapLayouts[4];
}

// Rounds each row up to a multiple of 4 bytes. For example, 854 pixels at 24 bits give (20496 +
// 31) / 32 * 4 = 2564 bytes, not 2562. The 64-bit product keeps wide rows from overflowing.
int32_t BitmapRowBytes(int32_t width, int32_t bitsPixel)
{
    return static_cast<int32_t>((static_cast<int64_t>(width) * bitsPixel + 31) / 32 * 4);
}

// Scales a sample from 0..maximum to 0..255, rounding down; 5 of 7 gives 1275 / 7 = 182.
uint8_t Expand(int32_t value, int32_t maximum) { return static_cast<uint8_t>(value * 255 / maximum); }

} // namespace

TPalette Palette332()
{
    std::vector<TPaletteEntry> entries(256);
    // Index 77 (binary 01001101) gives samples 5, 1 and 1, which expand to 182, 36 and 85. Index
    // 255 gives 255 in all three.
    for (int32_t i = 0; i < 256; ++i)
        entries[i] = {Expand(i & 7, 7), Expand((i >> 3) & 7, 7), Expand(i >> 6, 3), 0};
    return TPalette(std::move(entries));
}

TFormatConverter::TFormatConverter() : bitmap_(std::make_unique<TBitmap>())
{
    bitmap_->Canvas()->Brush()->SetStyle(bsClear);
    // Applies the default 32-bit layout to the new bitmap.
    Reset();
}

// A converter may outlive the FFmpeg libraries, or never see them loaded:
// only what it allocated goes back to them.
TFormatConverter::~TFormatConverter()
{
    if (buffer_)
        av::av_free(buffer_);
    if (toBitmapContext_)
        av::sws_freeContext(toBitmapContext_);
    if (fromBitmapContext_)
        av::sws_freeContext(fromBitmapContext_);
}

void TFormatConverter::SetBitsPixel(int32_t bits)
{
    if (bits == bitsPixel_)
        return;
    const TBitmapLayout* layout = LayoutOfBits(bits);
    if (!layout)
        throw CreateFmt("Invalid BitsPixel %d", bits);
    bitmapFormat_ = layout->Format;
    // A layout change makes the current picture's rows unusable, so Reset drops it.
    Reset();
}

void TFormatConverter::Reset()
{
    // The own picture's pointers are cleared, but buffer_ stays allocated for the next conversion.
    picture_ = TFFPicture();
    currentPicture_ = nullptr;
    const TBitmapLayout& layout = LayoutOfFormat(bitmapFormat_);
    bitsPixel_ = layout.BitsPixel;
    bitmapPixelFormat_ = layout.PixelFormat;
    bitmap_->SetPixelFormat(bitmapFormat_);
    // An 8-bit bitmap holds 3:3:2 samples, so it needs the palette that maps them to colours.
    if (bitmapFormat_ == pf8bit)
        bitmap_->SetPalette(Palette332());
}

bool TFormatConverter::PictureToBitmap(TFFPicture* picture, AVPixelFormat pixelFormat, bool copy, int32_t height,
                                       int32_t width)
{
    bitmap_->SetSize(width, height);
    // The bitmap can share the caller's memory only when the format matches, both sides are even,
    // and plane 0's line size equals the bitmap's 4-byte-aligned row size. Any odd width or height
    // takes the swscale path.
    const bool conversionNeeded = pixelFormat != bitmapPixelFormat_ || width % 2 != 0 || height % 2 != 0 ||
        BitmapRowBytes(width, bitsPixel_) != picture->Linesize[0];
    TFFPicture* source = picture;
    if (conversionNeeded) {
        if (!ConvertIntoOwnPicture(picture, pixelFormat, height, width))
            return false;
        source = &picture_;
    }
    currentPicture_ = source;
    currentWidth_ = width;
    currentHeight_ = height;
    if (copy)
        CopyPictureToBitmap();
    return true;
}

bool TFormatConverter::ConvertIntoOwnPicture(TFFPicture* source, AVPixelFormat pixelFormat, int32_t height,
                                             int32_t width)
{
    // Cleared first, so a failed conversion leaves no current picture behind.
    currentPicture_ = nullptr;
    // swscale's vector code converts a row 8 pixels at a time, and leaves out the last step where
    // the line size has no room for all 8: up to 7 pixels at the right edge of a picture whose
    // width is no multiple of 8 (854) stayed black. The rows get that room.
    const int32_t roomyWidth = static_cast<int32_t>((static_cast<int64_t>(width) + 7) / 8 * 8);
    // The own buffer is sized for the widened rows; for example, 854 becomes 856.
    const int size = av::av_image_get_buffer_size(bitmapPixelFormat_, roomyWidth, height, 1);
    // swscale aborts the process on a format it cannot read.
    if (av::sws_isSupportedInput(pixelFormat) && size >= 0 && GrowPictureBuffer(buffer_, bufferSize_, size)) {
        av::av_image_fill_arrays(picture_.Data, picture_.Linesize, buffer_, bitmapPixelFormat_, roomyWidth, height, 1);
        toBitmapContext_ =
            av::sws_getCachedContext(toBitmapContext_, width, height, pixelFormat, width, height, bitmapPixelFormat_,
                                     static_cast<int>(SwsFlags), nullptr, nullptr, nullptr);
    } else {
        // Freeing the context here makes the check below report the failure.
        av::sws_freeContext(toBitmapContext_);
        toBitmapContext_ = nullptr;
    }
    if (!toBitmapContext_) {
        LastErrorText = "Cannot initialize the toRGB conversion context";
        return false;
    }
    // swscale reads only the real width; the widened rows just give its vector code room to write.
    av::sws_scale(toBitmapContext_, source->Data, source->Linesize, 0, height, picture_.Data, picture_.Linesize);
    return true;
}

bool GrowPictureBuffer(uint8_t*& Buffer, int32_t& Capacity, int32_t Size)
{
    if (Size <= Capacity)
        return true;
    // The old contents are not kept; the buffer is only refilled by the next conversion.
    av::av_free(Buffer);
    Buffer = static_cast<uint8_t*>(av::av_malloc(static_cast<size_t>(Size) + PictureBufferPadding));
    // A capacity of 0 after a failed allocation makes the next call try again.
    Capacity = Buffer ? Size : 0;
    return Buffer != nullptr;
}

void TFormatConverter::RequireCurrentPicture() const
{
    if (!currentPicture_)
        throw EInvalidOperation("The converter holds no picture: convert one with PictureToBitmap first");
}

// The narrower of the picture and a possibly resized bitmap bounds each row. A 15-bit layout
// counts 2 bytes per pixel because bitsPixel_ is 16 there. For example, 854 pixels at 32 bits copy
// 3416 bytes, leaving the bitmap's row padding alone.
int32_t TFormatConverter::CopyRowBytes() const { return std::min(currentWidth_, bitmap_->Width()) * (bitsPixel_ / 8); }

int32_t TFormatConverter::CopyRowCount() const { return std::min(currentHeight_, bitmap_->Height()); }

uint8_t* TFormatConverter::PictureRow(int32_t y) const
{
    // The ptrdiff_t cast keeps y times the line size from overflowing int.
    return currentPicture_->Data[0] + static_cast<ptrdiff_t>(y) * currentPicture_->Linesize[0];
}

void TFormatConverter::CopyPictureToBitmap()
{
    RequireCurrentPicture();
    const int32_t rowBytes = CopyRowBytes();
    const int32_t rows = CopyRowCount();
    for (int32_t y = 0; y < rows; ++y)
        std::memcpy(bitmap_->ScanLine(y), PictureRow(y), static_cast<size_t>(rowBytes));
}

// Needed before BitmapToPicture for changes drawn on the bitmap to count, because that conversion
// reads the current picture and not the bitmap.
void TFormatConverter::CopyBitmapToPicture()
{
    RequireCurrentPicture();
    const int32_t rowBytes = CopyRowBytes();
    const int32_t rows = CopyRowCount();
    for (int32_t y = 0; y < rows; ++y)
        std::memcpy(PictureRow(y), bitmap_->ScanLine(y), static_cast<size_t>(rowBytes));
}

bool TFormatConverter::BitmapToPicture(TFFPicture* picture, AVPixelFormat pixelFormat, int32_t height, int32_t width)
{
    RequireCurrentPicture();
    // The source is the current picture, so a larger size would read past its rows.
    if (width > currentWidth_ || height > currentHeight_)
        throw EInvalidArgument("BitmapToPicture cannot read beyond the current picture");
    if (!av::sws_isSupportedOutput(pixelFormat)) {
        LastErrorText = "Cannot initialize the fromRGB conversion context";
        return false;
    }
    fromBitmapContext_ = av::sws_getCachedContext(fromBitmapContext_, width, height, bitmapPixelFormat_, width, height,
                                                  pixelFormat, static_cast<int>(SwsFlags), nullptr, nullptr, nullptr);
    if (!fromBitmapContext_) {
        LastErrorText = "Cannot initialize the fromRGB conversion context";
        return false;
    }
    av::sws_scale(fromBitmapContext_, currentPicture_->Data, currentPicture_->Linesize, 0, height, picture->Data,
                  picture->Linesize);
    return true;
}
