/*
 * Reads GIF files block by block, starting from the header and the optional global table. Each
 * introducer byte then picks an extension, an image or the end. TGifReader decodes only the images
 * whose index lies between first_ and last_ and counts the rest. Before allocating the indexes, it
 * checks that the image's LZW data can yield a fair share of its pixels. Indexes become a 1-bit,
 * 8-bit palette or 24-bit bitmap, plus an 8-bit mask when some pixel is transparent. A graphic
 * control block applies to the next wanted image and is cleared after it. GifScreenPixelsGiven
 * walks the same blocks without decoding.
 */
#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/metadata/QkIOParams.h"
#include "imaging/formats/QkFilterProgress.h"
#include "imaging/formats/gif/GifLzw.h"
#include "imaging/formats/gif/QkGif.h"
#include "platform/core/ByteReader.h"
#include "platform/core/Streams.h"

namespace {

constexpr int32_t GuardedSide = 65000;
constexpr int64_t GuardedSlack = 2000;

// Entries a table does not hold read black, so every index has a colour.
using TGifPalette = std::array<TRGBPixel, 256>;

// Bits is the packed size plus one (1 to 8), giving 2 to 256 entries. A default table has Bits 0
// and all-black colours.
struct TGifTable {
    bool Present = false;
    int32_t Bits = 0;
    TGifPalette Colors{};
};

// Flags bit 0 marks transparency, and bits 2 to 4 give the disposal method.
struct TGifControl {
    uint8_t Flags = 0;
    uint16_t Delay = 0;
    uint8_t TransparentIndex = 0;
};

// Flags bit 0x80 announces a local table, 0x40 interlacing, and the low three bits give the
// table's size.
struct TGifDescriptor {
    uint16_t Left = 0;
    uint16_t Top = 0;
    uint16_t Width = 0;
    uint16_t Height = 0;
    uint8_t Flags = 0;
};

bool IsGrayLevel(const TRGBPixel& colour, uint8_t level)
{
    return colour.r == level && colour.g == level && colour.b == level;
}

// -1 at the end of the stream.
int32_t ReadByte(TStream& stream)
{
    uint8_t byte = 0;
    return stream.Read(&byte, 1) == 1 ? byte : -1;
}

// Size bytes and blocks up to the zero-size one or the end of the stream;
// the blocks' bytes are handed to `take`.
template <typename Take>
void ReadSubBlocks(TStream& stream, Take take)
{
    std::array<uint8_t, 255> block{};
    int32_t size = 0;
    // A zero size (the terminator) or the end of the stream (-1) stops the loop. A short block is
    // handed over as read, and then the loop stops.
    while ((size = ReadByte(stream)) > 0) {
        const int64_t got = stream.Read(block.data(), size);
        take(block.data(), got);
        if (got < size)
            return;
    }
}

void SkipSubBlocks(TStream& stream)
{
    ReadSubBlocks(stream, [](const uint8_t*, int64_t) {});
}

// The table of 2 << packedSize entries, file order red, green, blue.
TGifTable ReadTable(TStream& stream, int32_t packedSize)
{
    TGifTable table;
    table.Present = true;
    table.Bits = (packedSize & 7) + 1;
    const int32_t count = 1 << table.Bits;
    std::array<uint8_t, 256 * 3> rgb{};
    // A short read leaves the remaining entries zero, so they read black. Example: packed 0x83
    // gives Bits 4, so 16 entries from 48 bytes.
    stream.Read(rgb.data(), int64_t(count) * 3);
    for (int32_t i = 0; i < count; ++i)
        table.Colors[i] = {rgb[i * 3 + 2], rgb[i * 3 + 1], rgb[i * 3]};
    return table;
}

// The image descriptor after its introducer.
TGifDescriptor ReadDescriptor(TStream& stream)
{
    std::array<uint8_t, 9> bytes{};
    stream.Read(bytes.data(), 9);
    // Left, top, width and height are little-endian 16-bit values, followed by the flags byte; a
    // short read leaves zeros.
    return {LoadLe16(&bytes[0]), LoadLe16(&bytes[2]), LoadLe16(&bytes[4]), LoadLe16(&bytes[6]), bytes[8]};
}

// Decodes the images from `first` to `last`; without a taker there is one,
// which goes into the request.
class TGifReader {
public:
    TGifReader(TQkReadRequest& request, int32_t first, int32_t last, const TGifFrameTaker* take)
        : request_(request), stream_(request.Stream), params_(request.Params), progress_(request.Progress),
          reporter_(progress_.Sender, &progress_.OnProgress), first_(first), last_(last), take_(take)
    {}

    void Run()
    {
        // The image count is set even after an abort, so a parameters-only read still reports it.
        // An abort from ReadScreen returns before the count is set.
        reporter_.Report(0);
        if (IsAborting(progress_))
            return;
        if (!ReadScreen())
            return SetAborting(progress_);
        ReadBlocks();
        if (!imageRead_ && !request_.ParamsOnly)
            SetAborting(progress_);
        request_.ImageCount = count_;
        params_.SetImageCount(count_);
        if (!IsAborting(progress_))
            reporter_.Report(100);
    }

private:
    bool ReadScreen()
    {
        std::array<uint8_t, 13> header{};
        // Only "GIF" is checked. The version bytes are copied as they are.
        if (stream_.Read(header.data(), 13) != 13 || header[0] != 'G' || header[1] != 'I' || header[2] != 'F')
            return false;
        params_.GifVersion.assign(reinterpret_cast<const char*>(header.data()), 6);
        params_.GifScreenWidth = LoadLe16(&header[6]);
        params_.GifScreenHeight = LoadLe16(&header[8]);
        params_.GifPixelAspect = header[12];
        params_.DpiX = DefaultDpiX;
        params_.DpiY = DefaultDpiY;
        params_.SamplesPerPixel = 1;
        params_.GifComments.Clear();
        if (header[10] & 0x80) {
            global_ = ReadTable(stream_, header[10]);
            // Colors holds 256 entries, so any background index stays inside it.
            params_.GifBackground = global_.Colors[header[11]];
        }
        return true;
    }

    void ReadBlocks()
    {
        // A file that ends right after its header is refused.
        if (stream_.Position() >= stream_.Size())
            SetAborting(progress_);
        // Unknown introducer bytes are skipped one at a time. The loop ends at the trailer, at the
        // end of the stream, or on an abort.
        while (!IsAborting(progress_)) {
            const int32_t introducer = ReadByte(stream_);
            if (introducer == '!')
                ReadExtension();
            else if (introducer == ',')
                ReadImageBlock();
            else if (introducer == ';' || introducer < 0)
                return;
        }
    }

    void ReadExtension()
    {
        const int32_t label = ReadByte(stream_);
        // count_ is the index of the next image, so only the control block for a wanted image is
        // kept. Comments are gathered whatever the image.
        if (label == 0xF9 && Wanted())
            ReadControl();
        else if (label == 0xFE)
            ReadComment();
        else
            SkipSubBlocks(stream_);
    }

    // Its first block holds flags, delay and transparent index.
    void ReadControl()
    {
        std::vector<uint8_t> data;
        ReadSubBlocks(stream_, [&data](const uint8_t* bytes, int64_t count) {
            if (data.empty())
                data.assign(bytes, bytes + count);
        });
        // Padding to 4 makes a short or missing first block read as zeros. Example: bytes 09 0A 00
        // 03 give transparency on, disposal 2, delay 10 and transparent index 3.
        data.resize(std::max<size_t>(data.size(), 4));
        control_ = {data[0], LoadLe16(&data[1]), data[3]};
    }

    // One comment per extension, its blocks joined, up to a zero byte.
    void ReadComment()
    {
        std::string text;
        ReadSubBlocks(stream_, [&text](const uint8_t* bytes, int64_t count) {
            text.append(reinterpret_cast<const char*>(bytes), size_t(count));
        });
        // Without a zero byte, find returns npos and the whole text stays.
        text.resize(std::min(text.size(), text.find('\0')));
        if (!text.empty())
            params_.GifComments.Add(text);
    }

    void ReadImageBlock()
    {
        const TGifDescriptor descriptor = ReadDescriptor(stream_);
        TGifTable local;
        if (descriptor.Flags & 0x80)
            local = ReadTable(stream_, descriptor.Flags);
        if (!Wanted()) {
            SkipImageData();
            ++count_;
            return;
        }
        // A local table overrides the global one. A failed wanted image is not counted, and an
        // abort is already set, so the loop ends.
        if (ReadWantedImage(descriptor, local.Present ? local : global_))
            ++count_;
        control_ = {};
    }

    bool Wanted() const { return count_ >= first_ && count_ <= last_; }

    void SkipImageData()
    {
        // This skips the minimum-code-size byte, then the LZW sub-blocks.
        ReadByte(stream_);
        SkipSubBlocks(stream_);
    }

    void SetImageParams(const TGifDescriptor& descriptor, const TGifTable& table)
    {
        // The transparent index is a byte, so it stays inside the 256-entry table.
        params_.GifTranspColor = table.Colors[control_.TransparentIndex];
        params_.GifXPos = descriptor.Left;
        params_.GifYPos = descriptor.Top;
        params_.Width = params_.StoredWidth = descriptor.Width;
        params_.Height = params_.StoredHeight = descriptor.Height;
        params_.GifDelayTime = control_.Delay;
        params_.GifTransparent = control_.Flags & 1;
        params_.GifInterlaced = descriptor.Flags & 0x40;
        params_.GifDisposal = (control_.Flags >> 2) & 7;
        params_.FreeColorMap();
        // Without any table there is no colour map, and every index maps to black.
        params_.BitsPerSample = table.Present ? table.Bits : 8;
        params_.ColorMapCount = table.Present ? 1 << table.Bits : 0;
        params_.ColorMap.assign(table.Colors.begin(), table.Colors.begin() + params_.ColorMapCount);
    }

    // False when the loop ends without this image counting.
    bool ReadWantedImage(const TGifDescriptor& descriptor, const TGifTable& table)
    {
        reporter_.Report(30);
        if (IsAborting(progress_))
            return false;
        SetImageParams(descriptor, table);
        // A parameters-only read skips the data but still counts the image as read, so Run does
        // not abort.
        if (request_.ParamsOnly) {
            SkipImageData();
            imageRead_ = true;
            return true;
        }
        std::vector<uint8_t> indexes;
        if (!DecodeIndexes(descriptor, indexes))
            return Fail();
        reporter_.Report(70);
        if (IsAborting(progress_))
            return false;
        // Exactly a black entry followed by a white one makes a 1-bit image.
        const bool bilevel =
            params_.ColorMapCount == 2 && IsGrayLevel(table.Colors[0], 0) && IsGrayLevel(table.Colors[1], 255);
        const bool guarded = std::max(descriptor.Width, descriptor.Height) > GuardedSide;
        // A non-bilevel image wider or taller than GuardedSide is refused when fewer than
        // GuardedSlack bytes follow its data.
        if (!bilevel && guarded && stream_.Position() + GuardedSlack > stream_.Size())
            return Fail();
        // With a taker, each frame goes into its own bitmap and mask. Otherwise the request's
        // Bitmap and AlphaMask receive the one image.
        const bool stored = take_ ? HandOver(indexes, table, bilevel)
                                  : StoreImage(indexes, table, bilevel, request_.Bitmap, request_.AlphaMask);
        if (!stored)
            return Fail();
        imageRead_ = true;
        return true;
    }

    bool HandOver(const std::vector<uint8_t>& indexes, const TGifTable& table, bool bilevel)
    {
        TQkBitmap frame;
        std::unique_ptr<TQkMask> mask;
        if (!StoreImage(indexes, table, bilevel, frame, mask))
            return false;
        (*take_)(frame, std::move(mask));
        return true;
    }

    bool Fail()
    {
        SetAborting(progress_);
        return false;
    }

    // The data must stand for a fair share of the image's pixels before the
    // indexes are allocated: a few bytes may not announce a large image.
    bool DecodeIndexes(const TGifDescriptor& descriptor, std::vector<uint8_t>& indexes)
    {
        const TGifLzwDecoder& decoder = params_.GifLzwDecompress;
        const int64_t pixels = int64_t(descriptor.Width) * descriptor.Height;
        // GifLzwYield runs the codes without storing anything and returns -1 for refused data. It
        // leaves the stream position where it was, so the decoder below reads the same bytes. An
        // empty codec or an empty image is refused.
        if (!decoder || pixels == 0 || !WithinDecodeLimit(descriptor.Width, descriptor.Height) ||
            !DataCanFill(GifLzwYield(stream_), pixels))
            return false;
        try {
            // Pixels the data never reaches stay 0, which is palette index 0.
            indexes.assign(size_t(pixels), 0);
        } catch (const std::bad_alloc&) {
            return false;
        }
        const int64_t start = stream_.Position();
        const bool decoded = decoder(stream_, descriptor.Height, descriptor.Width, descriptor.Flags & 0x40, indexes);
        // A refused decode puts the stream back. A decode that reads no data is treated as a
        // failure too.
        return decoded && stream_.Position() != start;
    }

    // The pixels into `bitmap`, and the transparency mask into `alpha` when
    // a pixel is transparent.
    bool StoreImage(const std::vector<uint8_t>& indexes, const TGifTable& table, bool bilevel, TQkBitmap& bitmap,
                    std::unique_ptr<TQkMask>& alpha)
    {
        const TQkPixelFormat format = bilevel ? qk1g : params_.NativePixelFormat ? qk8p : qk24RGB;
        const int32_t width = params_.Width;
        if (!bitmap.Allocate(width, params_.Height, format))
            return false;
        if (format == qk8p) {
            // Indexes past the table keep a (black) palette entry.
            const int32_t used = *std::max_element(indexes.begin(), indexes.end()) + 1;
            const int32_t length = std::max(params_.ColorMapCount, used);
            bitmap.AssignPalette(std::vector<TRGBPixel>(table.Colors.begin(), table.Colors.begin() + length));
        }
        const bool masked = !request_.IgnoreAlpha && params_.GifTransparent;
        std::unique_ptr<TQkMask> mask;
        if (masked) {
            mask = std::make_unique<TQkMask>();
            mask->AllocateBits(width, params_.Height, 8);
            // The mask starts opaque (255), and transparent pixels are cleared to 0. If none are
            // cleared, the mask is dropped and `alpha` is left untouched.
            mask->Fill(255);
        }
        for (int32_t y = 0; y < params_.Height; ++y) {
            // The indexes are stored row after row, width bytes each.
            const uint8_t* row = indexes.data() + int64_t(y) * width;
            StoreRow(bitmap.GetScanline(y), format, row, width, table);
            if (mask)
                ClearTransparent(mask->GetScanline(y), row, width);
        }
        if (mask) {
            mask->UpdateFullFlag();
            if (!mask->Full())
                alpha = std::move(mask);
        }
        return true;
    }

    static void StoreRow(uint8_t* out, TQkPixelFormat format, const uint8_t* row, int32_t width, const TGifTable& table)
    {
        if (format == qk1g) {
            // Packed rows hold eight pixels a byte, the leftmost in the high bit. Only index 1
            // sets a bit.
            std::fill_n(out, (width + 7) / 8, 0);
            for (int32_t x = 0; x < width; ++x)
                if (row[x] == 1)
                    out[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
        } else if (format == qk8p) {
            std::copy_n(row, width, out);
        } else {
            auto* pixels = reinterpret_cast<TRGBPixel*>(out);
            for (int32_t x = 0; x < width; ++x)
                pixels[x] = table.Colors[row[x]];
        }
    }

    void ClearTransparent(uint8_t* maskRow, const uint8_t* row, int32_t width) const
    {
        for (int32_t x = 0; x < width; ++x)
            if (row[x] == control_.TransparentIndex)
                maskRow[x] = 0;
    }

    TQkReadRequest& request_;
    TStream& stream_;
    TIOParamsVals& params_;
    TQkFilterProgress& progress_;
    TQkProgressReporter reporter_;
    int32_t first_;
    int32_t last_;
    const TGifFrameTaker* take_;
    TGifTable global_;
    TGifControl control_;
    int32_t count_ = 0;
    bool imageRead_ = false;
};

// The pixels an image gives to a screen of screenWidth x screenHeight, the
// stream at its descriptor's first byte; the stream is left past its data.
int64_t ImagePixelsGiven(TStream& stream, int32_t screenWidth, int32_t screenHeight)
{
    const TGifDescriptor descriptor = ReadDescriptor(stream);
    if (descriptor.Flags & 0x80)
        ReadTable(stream, descriptor.Flags);
    ReadByte(stream);
    int64_t dataBytes = 0;
    ReadSubBlocks(stream, [&dataBytes](const uint8_t*, int64_t count) { dataBytes += count; });
    const auto within = [](int32_t screen, int32_t offset, int32_t size) {
        // Example: for a screen of 100, an offset of 80 and a size of 50, this gives 100-80 = 20.
        // For size 300 at offset 10, it gives 290.
        return std::clamp(std::max(screen, size) - offset, 0, size);
    };
    const int64_t area = int64_t(within(screenWidth, descriptor.Left, descriptor.Width)) *
        within(screenHeight, descriptor.Top, descriptor.Height);
    // Each data byte can stand for at most GifLzwGreatestExpansion pixels.
    return std::min(area, dataBytes * GifLzwGreatestExpansion);
}

} // namespace

int64_t GifScreenPixelsGiven(TStream& stream, int64_t start, int32_t last)
{
    const int64_t position = stream.Position();
    stream.SetPosition(start);
    std::array<uint8_t, 13> header{};
    int64_t pixels = 0;
    // The signature is not checked here. A header shorter than 13 bytes gives 0.
    if (stream.Read(header.data(), 13) == 13) {
        if (header[10] & 0x80)
            ReadTable(stream, header[10]);
        // Images 0 through last are summed. Extensions are skipped, label included, and other
        // bytes are passed over.
        for (int32_t image = 0; image <= last;) {
            const int32_t introducer = ReadByte(stream);
            if (introducer == '!') {
                ReadByte(stream);
                SkipSubBlocks(stream);
            } else if (introducer == ',') {
                pixels += ImagePixelsGiven(stream, LoadLe16(&header[6]), LoadLe16(&header[8]));
                ++image;
            } else if (introducer == ';' || introducer < 0) {
                break;
            }
        }
    }
    stream.SetPosition(position);
    return pixels;
}

void ReadGifImage(TQkReadRequest& request)
{
    // First and last are the same index, with no taker, so the one image goes into the request.
    const int32_t wanted = request.Params.GifImageIndex;
    auto reader = std::make_unique<TGifReader>(request, wanted, wanted, nullptr);
    reader->Run();
}

void ReadGifFrames(TQkReadRequest& request, int32_t last, const TGifFrameTaker& take)
{
    // Every image from 0 to last is decoded and handed to the taker.
    auto reader = std::make_unique<TGifReader>(request, 0, last, &take);
    reader->Run();
}
