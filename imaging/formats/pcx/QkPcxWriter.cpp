#include <algorithm>
#include <memory>
#include <vector>

#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/bitmap/QkBits.h"
#include "imaging/core/metadata/QkIOParams.h"
#include "imaging/core/support/QkStreamRoutines.h"
#include "imaging/formats/QkFilterProgress.h"
#include "imaging/formats/QkWriterBitmaps.h"
#include "imaging/formats/bmp/QkBmpIndexes.h"
#include "imaging/formats/pcx/QkPcx.h"
#include "imaging/formats/pcx/QkPcxCodec.h"

namespace {

int32_t EvenUp(int64_t bytes) { return static_cast<int32_t>((bytes + 1) & ~int64_t(1)); }

// The header keeps the last column and row in 16 bits, and so the bytes of a
// plane line, which are padded to an even count: a byte a pixel leaves room
// for one pixel fewer.
constexpr int32_t LargestPcxSide = 65535;

int32_t LargestPcxWidth(int32_t depth) { return depth >= 8 ? LargestPcxSide - 1 : LargestPcxSide; }

// The layout that holds the parameters' bits: one bit, 16 or 256 colours of
// palette, or 24 bits of colour.
int32_t PcxDepth(const TIOParamsVals& params)
{
    if (params.BitsPerSample == 1)
        return 1;
    const int32_t depth = params.BitsPerSample * std::clamp(params.SamplesPerPixel, 1, 3);
    return depth <= 4 ? 4 : depth <= 8 ? 8 : 24;
}

class TPcxWriter {
public:
    explicit TPcxWriter(TQkWriteRequest& request)
        : request_(request), aborting_(request.Progress.Aborting ? *request.Progress.Aborting : localAborting_),
          width_(request.Bitmap.GetWidth()), height_(request.Bitmap.GetHeight())
    {
        header_.Version = static_cast<uint8_t>(request.Params.PcxVersion);
        header_.Encoding = request.Params.PcxCompression ? 1 : 0;
        header_.XMax = width_ - 1;
        header_.YMax = height_ - 1;
        header_.DpiX = request.Params.DpiX & 0xFFFF;
        header_.DpiY = request.Params.DpiY & 0xFFFF;
    }

    void Write()
    {
        switch (PcxDepth(request_.Params)) {
        case 1: WriteBilevel(); break;
        case 4: WriteBitPlanes(); break;
        case 8: WriteIndexed(); break;
        default: WriteRgb(); break;
        }
    }

private:
    void WriteHeader()
    {
        const auto bytes = PcxHeaderBytes(header_);
        SafeStreamWrite(request_.Stream, aborting_, bytes.data(), PcxHeaderSize);
    }

    // One plane line of `count` bytes taken `stride` apart, and 0 bytes up
    // to the line's length.
    void AddLine(const uint8_t* bytes, int32_t count, int32_t stride)
    {
        if (header_.Encoding == 1) {
            PcxEncodeLine(bytes, count, stride, line_);
        } else {
            for (int32_t i = 0; i < count; ++i)
                line_.push_back(bytes[size_t(i) * stride]);
        }
        line_.resize(line_.size() + size_t(header_.BytesPerLine - count), 0);
    }

    // Writes the header, then the lines `addRow` gives each row.
    template <typename AddRow>
    void WriteRows(AddRow addRow)
    {
        WriteHeader();
        TQkRowProgress progress(request_.Progress, height_);
        for (int32_t y = 0; y < height_ && !aborting_; ++y) {
            progress.Report(y);
            line_.clear();
            addRow(y);
            SafeStreamWrite(request_.Stream, aborting_, line_.data(), int64_t(line_.size()));
        }
    }

    // Readers take a one-bit file for black and white whatever its header
    // palette holds: two other colours go into 16.
    void WriteBilevel()
    {
        std::unique_ptr<TQkBitmap> copy;
        const TQkBilevelImage bilevel = BilevelImage(request_.Bitmap, copy);
        if (!bilevel.BlackAndWhite()) {
            WriteBitPlanes();
            return;
        }
        header_.Palette[0] = bilevel.Colours[0];
        header_.Palette[1] = bilevel.Colours[1];
        const int32_t count = (width_ + 7) / 8;
        header_.BitsPerPixel = 1;
        header_.Planes = 1;
        header_.BytesPerLine = EvenUp(count);
        WriteRows([&](int32_t y) { AddLine(bilevel.Bits->GetScanline(y), count, 1); });
    }

    // 16 colours as four planes of one bit, plane p holding bit p of each
    // index, with the header's palette: the layout every reader takes (pillow
    // opens no file of four bits in one plane). A plane line of an odd count
    // of bytes is not padded to even, as ImageMagick writes them: pillow
    // finds each plane right after the previous one's last pixel.
    void WriteBitPlanes()
    {
        TQkBmpIndexRows indexes(request_.Bitmap, header_.Palette);
        const int32_t count = (width_ + 7) / 8;
        header_.BitsPerPixel = 1;
        header_.Planes = 4;
        header_.BytesPerLine = count;
        std::vector<uint8_t> plane(static_cast<size_t>(count));
        WriteRows([&](int32_t y) {
            const std::span<const uint8_t> row = indexes.Row(y);
            for (int32_t bit = 0; bit < 4; ++bit) {
                std::fill(plane.begin(), plane.end(), uint8_t(0));
                for (int32_t x = 0; x < width_; ++x)
                    SetBitMSB(plane.data(), x, (row[size_t(x)] >> bit & 1) != 0);
                AddLine(plane.data(), count, 1);
            }
        });
    }

    // 256 colours, an index a byte, with the palette after the rows.
    void WriteIndexed()
    {
        std::vector<TRGBPixel> palette(256);
        TQkBmpIndexRows indexes(request_.Bitmap, palette);
        header_.BitsPerPixel = 8;
        header_.Planes = 1;
        header_.BytesPerLine = EvenUp(width_);
        WriteRows([&](int32_t y) { AddLine(indexes.Row(y).data(), width_, 1); });
        if (!aborting_)
            WritePaletteTrailer(palette);
    }

    void WritePaletteTrailer(const std::vector<TRGBPixel>& palette)
    {
        std::vector<uint8_t> trailer(1 + PcxPaletteBytes);
        trailer[0] = PcxPaletteMarker;
        for (size_t i = 0; i < palette.size(); ++i)
            PaletteEntryToFile(palette[i], &trailer[1 + i * 3]);
        SafeStreamWrite(request_.Stream, aborting_, trailer.data(), int64_t(trailer.size()));
    }

    void WriteRgb()
    {
        std::unique_ptr<TQkBitmap> copy;
        TQkBitmap& source = BitmapInFormat(request_.Bitmap, qk24RGB, copy);
        header_.BitsPerPixel = 8;
        header_.Planes = 3;
        header_.BytesPerLine = EvenUp(width_);
        header_.PaletteInfo = 0;
        WriteRows([&](int32_t y) {
            const uint8_t* row = source.GetScanline(y);
            for (int32_t channel = 2; channel >= 0; --channel)
                AddLine(row + channel, width_, 3);
        });
    }

    TQkWriteRequest& request_;
    std::atomic<bool> localAborting_ = false;
    std::atomic<bool>& aborting_;
    int32_t width_;
    int32_t height_;
    TPcxHeader header_;
    std::vector<uint8_t> line_;
};

} // namespace

void WritePcxImage(TQkWriteRequest& request)
{
    TQkBitmap& bitmap = request.Bitmap;
    const int32_t depth = PcxDepth(request.Params);
    if (RefuseLargerThan(request.Progress, depth >= 8 ? "A PCX file of 8 or 24 bits" : "A PCX file", bitmap.GetWidth(),
                         bitmap.GetHeight(), LargestPcxWidth(depth), LargestPcxSide))
        return;
    TPcxWriter(request).Write();
}
