/*
 * Writes TIFF files: either a new file holding one page, or a page linked into an existing
 * little-endian classic TIFF. WriteTiffImage picks WriteNewFile or AppendPage, and both pass a
 * TTiffEntryWriter to a page writer that adds resolution or EXIF fields, pixel data from the strip
 * writer and metadata blocks. WriteDirectory then writes the directory. The new directory is
 * linked in either by the header's first offset in a new file or by the pointer FindLink located.
 * Aborting is signalled through progress.Aborting, with a local flag used when the caller gives
 * none, and an aborted append truncates the file back to its old size.
 */
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "imaging/core/metadata/QkIOParams.h"
#include "imaging/core/support/QkStreamRoutines.h"
#include "imaging/formats/QkFilterProgress.h"
#include "imaging/formats/QkSavedProfile.h"
#include "imaging/formats/tiff/QkTiffWriter.h"
#include "imaging/formats/tiff/TiffEntryWriter.h"
#include "imaging/formats/tiff/TiffExif.h"
#include "imaging/formats/tiff/TiffLayout.h"
#include "imaging/formats/tiff/TiffPage.h"
#include "imaging/formats/tiff/TiffStripWriter.h"
#include "imaging/formats/tiff/TiffTags.h"
#include "platform/core/ByteReader.h"
#include "platform/core/Streams.h"

namespace {

constexpr uint16_t NewSubfileTypeTag = 254;
constexpr uint16_t BitsPerSampleTag = 258;
constexpr uint16_t CompressionTag = 259;
constexpr uint16_t FillOrderTag = 266;
constexpr uint16_t SamplesPerPixelTag = 277;
constexpr uint16_t PlanarConfigurationTag = 284;
constexpr uint16_t XPositionTag = 286;
constexpr uint16_t YPositionTag = 287;
constexpr uint16_t T4OptionsTag = 292;
constexpr uint16_t T6OptionsTag = 293;
constexpr uint16_t PredictorTag = 317;
constexpr uint16_t ColorMapTag = 320;
constexpr uint16_t CleanFaxDataTag = 327;
constexpr uint16_t ExtraSamplesTag = 338;
constexpr uint16_t UnassociatedAlpha = 2;
// Two byte-order bytes, the 2-byte version and the 4-byte offset of the first directory.
constexpr uint32_t HeaderSize = 8;

constexpr uint16_t ClassicVersion = 42;
constexpr int32_t ExifThumbnailPage = 1;
constexpr double ExifDefaultDpi = 72;
// Each classic directory entry has a 2-byte tag, 2-byte type, 4-byte count and 4-byte value.
constexpr int64_t EntrySize = 12;

// Where the new page's directory offset goes and what it replaces.
struct TTiffLink {
    // File position of the 4-byte offset that will point at the new directory.
    int64_t PointerPosition = 0;
    // The offset found there, which the new directory's next pointer takes over, so the rest of
    // the chain follows the new page.
    uint32_t OldValue = 0;
    // Page count once the new page is in.
    int32_t Pages = 0;
};

constexpr char NoPlaceForThePage[] = "A page cannot be inserted at index %d";
constexpr char NotAClassicTiff[] =
    "Pages are inserted only into a little-endian TIFF file of 32-bit offsets; the file is left as it was";
constexpr char BrokenPageChain[] = "The TIFF file's chain of pages is damaged; the file is left as it was";

// Walks the page chain of the file to the page that the new one goes before,
// or to its end. Only a little-endian classic TIFF whose directories all lie
// in the file, each met once, takes a page: a BigTIFF's offsets are of 64
// bits, and a page linked into a chain read wrong would break the file.
// Without a link, `refusal` says why.
std::optional<TTiffLink> FindLink(TStream& stream, int32_t index, std::string& refusal)
{
    if (index < 0) {
        refusal = Format(NoPlaceForThePage, int(index));
        return std::nullopt;
    }
    TStreamByteReader in(stream);
    in.Seek(0);
    // The refusal is set before each check, so every early return carries the reason that applies.
    refusal = NotAClassicTiff;
    if (in.U8() != 'I' || in.U8() != 'I' || in.U16() != ClassicVersion)
        return std::nullopt;
    refusal = BrokenPageChain;
    std::set<uint32_t> visited;
    // The header's first-offset field sits at 4, so index 0 patches it.
    int64_t pointer = 4;
    uint32_t offset = in.U32();
    std::optional<TTiffLink> link;
    int32_t pages = 0;
    // The set catches chains that loop back on themselves, and offsets inside the header are
    // refused. When the walk reaches the index, the pointer that led to that directory is kept, so
    // the new page goes in before it.
    for (; offset != 0 && !in.Failed(); ++pages) {
        if (offset < HeaderSize || !visited.insert(offset).second)
            return std::nullopt;
        if (pages == index)
            link = TTiffLink{pointer, offset, 0};
        in.Seek(offset);
        const int64_t entries = in.U16();
        if (in.Failed())
            return std::nullopt;
        // The next-directory pointer follows the count and the entries: a directory at 8 with 10
        // entries has it at 8 + 2 + 120 = 130.
        pointer = offset + 2 + entries * EntrySize;
        in.Seek(pointer);
        offset = in.U32();
    }
    if (in.Failed())
        return std::nullopt;
    // An index at or past the page count appends at the end: the last pointer read held 0, or the
    // header's at 4 when the chain is empty.
    if (!link)
        link = TTiffLink{pointer, 0, 0};
    link->Pages = pages + 1;
    return link;
}

// Without an aspect ratio, the dots per inch are written with ResolutionUnit 2, inches.
void AddPlainResolution(TTiffEntryWriter& entries, const TIOParamsVals& params)
{
    if (!params.TiffImageDescription.empty())
        entries.AddAscii(ImageDescriptionTag, params.TiffImageDescription);
    if (ResolutionIsAspectRatio(params)) {
        AddUnitlessResolution(entries, params);
        return;
    }
    entries.AddRational(XResolutionTag, params.DpiX);
    entries.AddRational(YResolutionTag, params.DpiY);
    entries.AddShort(ResolutionUnitTag, 2);
}

// The resolution the thumbnail came with, or EXIF's default of 72 dpi.
void AddThumbnailResolution(TTiffEntryWriter& entries, const TIOParamsVals& image)
{
    // Counts as known only when both values are positive, and only then is the thumbnail's own
    // unit used.
    const bool known = image.ExifThumbnailXResolution > 0 && image.ExifThumbnailYResolution > 0;
    entries.AddRational(XResolutionTag, known ? image.ExifThumbnailXResolution : ExifDefaultDpi);
    entries.AddRational(YResolutionTag, known ? image.ExifThumbnailYResolution : ExifDefaultDpi);
    entries.AddShort(ResolutionUnitTag, uint16_t(known ? image.ExifThumbnailResolutionUnit : 2));
}

// One value per sample, all of them equal: 1 for qk1g, 16 for the 16-bit formats, Options.Bits for
// a 24-bit bitmap written as one sample of indices, and 8 otherwise. For example, a 4-bit palette
// gives {4} and RGB with alpha gives {8, 8, 8, 8}.
void AddBitsPerSample(TTiffEntryWriter& entries, const TTiffLayout& layout)
{
    const TQkPixelFormat format = layout.Working->GetPixelFormat();
    uint16_t bits = 8;
    if (format == qk1g)
        bits = 1;
    else if (format == qk16g || format == qkRGB48)
        bits = 16;
    else if (format == qk24RGB && layout.Samples == 1)
        bits = uint16_t(layout.Options.Bits);
    const std::vector<uint16_t> values(size_t(layout.Samples), bits);
    entries.AddShorts(BitsPerSampleTag, values);
}

uint16_t PhotometricTagValue(const TTiffLayout& layout)
{
    // A 1-bit page that is not a palette is WhiteIsZero when its layout is inverted and
    // BlackIsZero when it is not.
    if (layout.Working->GetPixelFormat() == qk1g && layout.Options.Photometric != tpPalette)
        return layout.Inverted ? tpWhiteIsZero : tpBlackIsZero;
    return uint16_t(layout.Options.Photometric);
}

void AddImageTags(TTiffEntryWriter& entries, const TTiffLayout& layout, const TIOParamsVals& params)
{
    entries.AddLong(ImageWidthTag, uint32_t(layout.Working->GetWidth()));
    entries.AddLong(ImageLengthTag, uint32_t(layout.Working->GetHeight()));
    AddBitsPerSample(entries, layout);
    entries.AddShort(CompressionTag, uint16_t(layout.Options.Compression));
    entries.AddShort(PhotometricTag, PhotometricTagValue(layout));
    if (!params.TiffDocumentName.empty())
        entries.AddAscii(DocumentNameTag, params.TiffDocumentName);
    // Every page names its layout in full rather than leave a reader of a
    // multi-page file to the default.
    entries.AddShort(PlanarConfigurationTag, 1);
    // FillOrder and CleanFaxData are written only for inverted layouts.
    if (layout.Inverted) {
        entries.AddShort(FillOrderTag, uint16_t(layout.Options.FillOrder));
        entries.AddShort(CleanFaxDataTag, 0);
    }
}

// Builds three planes of size entries each, red, then green, then blue. 8-bit values are scaled by
// 257, so 255 becomes 65535. For example, 4 bits give 16 entries and 48 shorts, and a palette of
// 10 colours leaves the last 6 at zero.
void AddColorMap(TTiffEntryWriter& entries, const TTiffLayout& layout)
{
    // Readers take a map only with all 2^bits entries: the unused stay 0.
    const size_t size = size_t(1) << std::min(layout.Options.Bits, 8);
    std::vector<uint16_t> map(size * 3);
    const std::vector<TRGBPixel>& palette = layout.Palette;
    for (size_t i = 0; i < std::min(size, palette.size()); ++i) {
        map[i] = uint16_t(palette[i].r * 257);
        map[size + i] = uint16_t(palette[i].g * 257);
        map[size * 2 + i] = uint16_t(palette[i].b * 257);
    }
    entries.AddShorts(ColorMapTag, map);
}

void AddSampleTags(TTiffEntryWriter& entries, const TTiffLayout& layout, const TIOParamsVals& params)
{
    const TTiffWriteOptions& options = layout.Options;
    // Added after the pixel data, which an aborted page never gets to.
    entries.AddShort(SamplesPerPixelTag, uint16_t(layout.Samples));
    if (options.Alpha)
        entries.AddShort(ExtraSamplesTag, UnassociatedAlpha);
    if (options.Predictor == 2)
        entries.AddShort(PredictorTag, 2);
    if (!params.TiffPageName.empty())
        entries.AddAscii(PageNameTag, params.TiffPageName);
    // Positions are written only when non-zero.
    if (params.TiffXPos != 0)
        entries.AddRational(XPositionTag, params.TiffXPos);
    if (params.TiffYPos != 0)
        entries.AddRational(YPositionTag, params.TiffYPos);
    // Each fax compression carries only its own options tag: readers take
    // the other one for an unknown field.
    if (options.Compression == tcFaxT4)
        entries.AddLong(T4OptionsTag, options.TwoDimensional ? 1 : 0);
    if (options.Compression == tcFaxT6)
        entries.AddLong(T6OptionsTag, 0);
    if (options.Photometric == tpPalette && !layout.Palette.empty())
        AddColorMap(entries, layout);
}

void AddBlocks(TTiffEntryWriter& entries, TIOParamsVals& params)
{
    // Every page is marked as a full-resolution image.
    entries.AddLong(NewSubfileTypeTag, 0);
    // Written when either value is known, with unknown negatives written as 0: number -1 with
    // count 5 gives {0, 5}.
    if (params.TiffPageNumber >= 0 || params.TiffPageCount >= 0) {
        const uint16_t pages[] = {uint16_t(std::max(params.TiffPageNumber, 0)),
                                  uint16_t(std::max(params.TiffPageCount, 0))};
        entries.AddShorts(PageNumberTag, pages);
    }
    std::vector<uint8_t> iptc = params.IptcInfo.SaveToBuffer(false);
    if (!iptc.empty()) {
        // The tag counts LONGs: the block is padded to whole ones.
        iptc.resize((iptc.size() + 3) / 4 * 4);
        entries.AddCounted(IptcTag, ttLong, uint32_t(iptc.size() / 4), iptc);
    }
    if (!params.XmpInfo.empty())
        entries.AddBytes(XmpTag, ttByte,
                         std::span(reinterpret_cast<const uint8_t*>(params.XmpInfo.data()), params.XmpInfo.size()));
    if (params.ImagingAnnot) {
        const std::vector<uint8_t> annot = params.ImagingAnnot->SaveToBuffer();
        if (!annot.empty())
            entries.AddBytes(ImagingAnnotTag, ttByte, annot);
    }
}

// Chooses the colour space of the saved profile from the photometric written; palette and RGB both
// fall to Rgb.
TQkColorSpace WrittenSpace(uint16_t photometric)
{
    switch (photometric) {
    case tpWhiteIsZero:
    case tpBlackIsZero: return TQkColorSpace::Gray;
    case tpSeparated: return TQkColorSpace::Cmyk;
    case tpCieLab: return TQkColorSpace::Lab;
    default: return TQkColorSpace::Rgb;
    }
}

// Tags and pixel data are added in order. An abort stops before the sample tags and profile, and
// the parameters are then left unchanged.
void WritePixels(TTiffEntryWriter& entries, TQkBitmap& bitmap, TIOParamsVals& params, TQkFilterProgress& progress)
{
    TTiffLayout layout;
    ChooseTiffLayout(bitmap, params, layout);
    // Asked before the rows are written, whose conversions may use the
    // parameters' profiles.
    const std::vector<uint8_t> profile = SavedProfile(params, WrittenSpace(PhotometricTagValue(layout)));
    AddImageTags(entries, layout, params);
    if (layout.Options.Compression == tcOldJpeg)
        WriteOldStyleJpeg(entries, *layout.Working, layout.Options, progress);
    else
        WriteTiffStrips(entries, *layout.Working, layout.Options, params, progress);
    if (IsAborting(progress))
        return;
    AddSampleTags(entries, layout, params);
    if (!profile.empty())
        entries.AddBytes(IccProfileTag, ttUndefined, profile);
    // Reports what was written back through the parameters. A CIELab page reports 7 in place of
    // its tag value.
    params.BitsPerSample = layout.Working->GetPixelFormat() == qk1g ? 1 : layout.Options.Bits;
    params.SamplesPerPixel = layout.Samples;
    params.TiffPhotometric = uint8_t(PhotometricTagValue(layout) == tpCieLab ? 7 : PhotometricTagValue(layout));
}

// The page's values and pixel data; its directory is left to write. False
// when aborted.
bool WritePage(TTiffEntryWriter& entries, TQkBitmap* bitmap, TIOParamsVals& params, TQkFilterProgress& progress)
{
    // With EXIF data and no bitmap, the page is a directory of tags alone.
    if (params.ExifHasExifData) {
        // A directory of tags alone is an EXIF block.
        WriteExifIfds(entries, params, bitmap == nullptr);
    } else {
        AddPlainResolution(entries, params);
        AddImageDirectoryFields(entries, params);
    }
    // Pixel data is written only for a bitmap that exists and is not empty, and the blocks go
    // after it.
    if (bitmap && !bitmap->IsEmpty())
        WritePixels(entries, *bitmap, params, progress);
    if (IsAborting(progress))
        return false;
    AddBlocks(entries, params);
    return !IsAborting(progress);
}

void WriteHeader(TStream& stream, int64_t position, uint32_t firstOffset, std::atomic<bool>& aborting)
{
    // Bytes 'I', 'I', 42, 0 mark a little-endian classic file, followed by the first directory's
    // offset, written at the file's base.
    uint8_t header[HeaderSize] = {'I', 'I', uint8_t(ClassicVersion), 0};
    PutLong(header + 4, firstOffset);
    stream.SetPosition(position);
    SafeStreamWrite(stream, aborting, header, HeaderSize);
}

void PatchLong(TStream& stream, int64_t position, uint32_t value, std::atomic<bool>& aborting)
{
    uint8_t bytes[4];
    PutLong(bytes, value);
    stream.SetPosition(position);
    SafeStreamWrite(stream, aborting, bytes, 4);
}

// A page's values and data into the entries; false when aborted.
using TPageWriter = std::function<bool(TTiffEntryWriter& entries)>;

// Appends the page to the file's chain; a failure leaves the file as it was.
int32_t AppendPage(TStream& stream, int32_t index, TQkFilterProgress& progress, const TPageWriter& writePage)
{
    std::string refusal;
    const std::optional<TTiffLink> link = FindLink(stream, index, refusal);
    if (!link) {
        Refuse(progress, refusal);
        return 0;
    }
    const int64_t size = stream.Size();
    stream.SetPosition(size);
    TTiffEntryWriter entries(stream, 0, *progress.Aborting);
    if (writePage(entries)) {
        const uint32_t directory = entries.WriteDirectory(link->OldValue);
        // The chain changes only once the whole page is in the file.
        if (!IsAborting(progress))
            PatchLong(stream, link->PointerPosition, directory, *progress.Aborting);
    }
    if (IsAborting(progress)) {
        // Truncation drops the page's bytes; the chain was patched only if no abort had happened
        // yet.
        stream.SetSize(size);
        return 0;
    }
    stream.SetPosition(stream.Size());
    return link->Pages;
}

// An all-zero header is written first, because the directory's offset is known only after the
// directory has been written. Offsets are relative to where the file starts in the stream. Once
// the directory is written, the header is rewritten and the position goes back to the end. Returns
// 1, or 0 after an abort.
int32_t WriteNewFile(TStream& stream, TQkBitmap* bitmap, TQkFilterProgress& progress, TIOParamsVals& params)
{
    const int64_t base = stream.Position();
    const uint8_t placeholder[HeaderSize] = {};
    SafeStreamWrite(stream, *progress.Aborting, placeholder, HeaderSize);
    TTiffEntryWriter entries(stream, base, *progress.Aborting);
    if (!WritePage(entries, bitmap, params, progress))
        return 0;
    const uint32_t directory = entries.WriteDirectory(0);
    const int64_t end = stream.Position();
    WriteHeader(stream, base, directory, *progress.Aborting);
    stream.SetPosition(end);
    return IsAborting(progress) ? 0 : 1;
}

} // namespace

int32_t WriteTiffImage(TStream& stream, bool append, TQkBitmap* bitmap, TQkFilterProgress& callerProgress,
                       TIOParamsVals& params)
{
    std::atomic<bool> localAborting = false;
    // The caller's progress is copied, so giving it a local abort flag leaves the caller's struct
    // as it was.
    TQkFilterProgress progress = callerProgress;
    if (!progress.Aborting)
        progress.Aborting = &localAborting;
    if (!append)
        return WriteNewFile(stream, bitmap, progress, params);
    return AppendPage(stream, params.TiffImageIndex, progress,
                      [&](TTiffEntryWriter& entries) { return WritePage(entries, bitmap, params, progress); });
}

// Inserts the thumbnail as page index 1, after the first directory, or at the end when the file
// has only one page. The page holds only its compression, resolution and JPEG interchange, with
// its own abort flag.
int32_t AppendExifThumbnail(TStream& stream, TQkBitmap& thumbnail, const TIOParamsVals& image)
{
    std::atomic<bool> aborting = false;
    TQkFilterProgress progress;
    progress.Aborting = &aborting;
    // YCbCr at the default quality, as other pages of old-style JPEG.
    TTiffWriteOptions jpeg;
    jpeg.Compression = tcOldJpeg;
    return AppendPage(stream, ExifThumbnailPage, progress, [&](TTiffEntryWriter& entries) {
        entries.AddShort(CompressionTag, tcOldJpeg);
        AddThumbnailResolution(entries, image);
        WriteJpegInterchange(entries, thumbnail, jpeg, progress);
        return !IsAborting(progress);
    });
}

void WriteTiffFile(TQkWriteRequest& request)
{
    // Always writes a new file, and the page count is discarded.
    WriteTiffImage(request.Stream, false, &request.Bitmap, request.Progress, request.Params);
}
