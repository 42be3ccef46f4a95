/*
 * Decodes RLE8 and RLE4 bitmap data into a bitmap's rows. DecodeBmpRle checks that the bitmap's
 * bit count fits the named format and sets the palette size for indexed output. It then hands the
 * bytes to a decoder that reads them in pairs: a nonzero count repeats a value, and a zero count
 * brings an escape code for end of row, end of bitmap, a move, or a literal run. The decoder keeps
 * a file row and column, and SelectRow maps the file row to a scanline, flipping it unless
 * top-down.
 */
#include "imaging/formats/bmp/BmpRle.h"

namespace {

enum class TRleKind { Rle8, Rle4 };

// Walks the compressed bytes and the bitmap's file rows together; every
// read is checked against the data's end.
class TBmpRleDecoder {
public:
    TBmpRleDecoder(TQkBitmap& bitmap, bool indexForm, std::span<const uint8_t> data, bool topDown,
                   TQkFilterProgress& progress, std::span<const TRGBPixel> colorMap, TRleKind kind)
        : bitmap_(bitmap), data_(data), topDown_(topDown), progress_(progress), colorMap_(colorMap), kind_(kind),
          width_(bitmap.GetWidth()), height_(bitmap.GetHeight()), indexForm_(indexForm)
    {}

    void Run()
    {
        SelectRow();
        uint8_t count = 0;
        uint8_t value = 0;
        // The loop stops after the last row or when the data ends partway through a pair; a lone
        // trailing byte is ignored.
        while (fileRow_ < height_ && NextByte(count) && NextByte(value)) {
            if (count > 0)
                StoreRun(count, value);
            else if (!Escape(value))
                return;
        }
    }

private:
    bool NextByte(uint8_t& value)
    {
        if (position_ >= data_.size())
            return false;
        value = data_[position_++];
        return true;
    }

    // An escape code; false ends decoding.
    bool Escape(uint8_t code)
    {
        // 0 ends the row, 1 ends the bitmap, 2 moves, and 3 to 255 start a literal run of that
        // many pixels.
        switch (code) {
        case 0: return EndRow();
        case 1: return false;
        case 2: return Move();
        default: return StoreLiteral(code);
        }
    }

    bool EndRow()
    {
        ++fileRow_;
        column_ = 0;
        if (progress_.OnProgress)
            progress_.OnProgress(progress_.Sender, static_cast<int32_t>(progress_.Step * fileRow_));
        if (progress_.Aborting && progress_.Aborting->load())
            return false;
        SelectRow();
        // Returning false once the rows are used up ends Run without reading further codes.
        return fileRow_ < height_;
    }

    bool Move()
    {
        uint8_t dx = 0;
        uint8_t dy = 0;
        if (!NextByte(dx) || !NextByte(dy))
            return false;
        // The offsets are unsigned, so a move only goes right or down. A column equal to the width
        // is accepted, and later stores there are dropped.
        column_ += dx;
        fileRow_ += dy;
        if (fileRow_ >= height_ || column_ > width_)
            return false;
        SelectRow();
        return true;
    }

    void StoreRun(uint8_t count, uint8_t value)
    {
        // In RLE4 a run alternates the high and low nibbles: count 5 with value 0x12 stores 1, 2,
        // 1, 2, 1.
        for (int32_t i = 0; i < count; ++i)
            Store(kind_ == TRleKind::Rle8 ? value : Nibble(value, i));
    }

    bool StoreLiteral(uint8_t count)
    {
        // The bytes the literal takes: an RLE4 run of 5 pixels takes 3 bytes, since each even
        // pixel reads a new byte.
        const int32_t bytes = kind_ == TRleKind::Rle8 ? count : (count + 1) / 2;
        uint8_t value = 0;
        for (int32_t i = 0; i < count; ++i) {
            if (kind_ == TRleKind::Rle8 || i % 2 == 0) {
                if (!NextByte(value))
                    return false;
            }
            Store(kind_ == TRleKind::Rle8 ? value : Nibble(value, i));
        }
        // Literal data is padded to an even byte count (RLE8 count 3 reads one pad byte); a
        // missing pad byte ends decoding.
        if (bytes % 2 == 1 && !NextByte(value))
            return false;
        return true;
    }

    static uint8_t Nibble(uint8_t value, int32_t i) { return i % 2 == 0 ? value >> 4 : value & 0x0F; }

    // Pixels past the row's end are dropped: writers pad rows to a multiple
    // of 4 pixels (ImageMagick's RLE8 files do), and the padding must not
    // overwrite the last column.
    void Store(uint8_t index)
    {
        // The column advances even for a dropped pixel, so later stores and moves keep counting
        // from the true place.
        const int64_t column = column_++;
        if (column >= width_)
            return;
        if (indexForm_) {
            row_[column] = index;
            return;
        }
        // An index past the colour map gives a default-constructed pixel.
        const TRGBPixel color = index < colorMap_.size() ? colorMap_[index] : TRGBPixel{};
        uint8_t* pixel = row_ + column * 3;
        // Written blue, green, red, the byte order of the 24-bit rows.
        pixel[0] = color.b;
        pixel[1] = color.g;
        pixel[2] = color.r;
    }

    void SelectRow()
    {
        // After the last row, row_ keeps its old scanline, but every path that gets here then
        // stops before storing.
        if (fileRow_ < height_)
            row_ = bitmap_.GetScanline(static_cast<int32_t>(topDown_ ? fileRow_ : height_ - 1 - fileRow_));
    }

    TQkBitmap& bitmap_;
    std::span<const uint8_t> data_;
    bool topDown_;
    TQkFilterProgress& progress_;
    std::span<const TRGBPixel> colorMap_;
    TRleKind kind_;
    int64_t width_;
    int64_t height_;
    bool indexForm_;
    size_t position_ = 0;
    int64_t fileRow_ = 0;
    int64_t column_ = 0;
    uint8_t* row_ = nullptr;
};

// The bit count is what bounds the rows, and it stays 8 when a TBitmap-held
// qk8p bitmap starts reporting qk8g.
bool FormatFitsRows(TQkBitmap& bitmap, TQkPixelFormat format)
{
    switch (format) {
    case qk8p: return bitmap.GetBitCount() == 8;
    case qk24RGB: return bitmap.GetBitCount() == 24;
    default: return false;
    }
}

bool DecodeBmpRle(TQkBitmap& bitmap, TQkPixelFormat format, std::span<const uint8_t> data, bool topDown,
                  TQkFilterProgress& progress, std::span<const TRGBPixel> colorMap, TRleKind kind)
{
    if (!FormatFitsRows(bitmap, format))
        return false;
    // An empty bitmap succeeds with nothing written and no palette set.
    if (bitmap.GetWidth() <= 0 || bitmap.GetHeight() <= 0)
        return true;
    if (format == qk8p)
        bitmap.SetPaletteColors(kind == TRleKind::Rle8 ? 256 : 16);
    // The decoder's stopping reason is not reported: truncated, aborted or malformed data still
    // returns true with the rows decoded so far.
    TBmpRleDecoder(bitmap, format == qk8p, data, topDown, progress, colorMap, kind).Run();
    return true;
}

} // namespace

bool DecodeBmpRle8(TQkBitmap& bitmap, TQkPixelFormat format, std::span<const uint8_t> data, bool topDown,
                   TQkFilterProgress& progress, std::span<const TRGBPixel> colorMap)
{
    return DecodeBmpRle(bitmap, format, data, topDown, progress, colorMap, TRleKind::Rle8);
}

bool DecodeBmpRle4(TQkBitmap& bitmap, TQkPixelFormat format, std::span<const uint8_t> data, bool topDown,
                   TQkFilterProgress& progress, std::span<const TRGBPixel> colorMap)
{
    return DecodeBmpRle(bitmap, format, data, topDown, progress, colorMap, TRleKind::Rle4);
}
