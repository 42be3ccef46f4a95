/*
 * Holds a PNG as its ordered chunk list, the first chunk being the header that owns the decoded
 * image store. Loading reads the signature and then one chunk object per name, and restores the
 * previous chunks, palette, gamma tables and interlace method if any step throws; saving writes
 * the signature and each chunk in list order. Bitmaps are turned into palette or RGB stores, and
 * the clipboard goes through a bitmap drawn by Draw. TransparencyMode, worked out from the colour
 * type and the tRNS chunk, sets the graphic's Transparent flag after each load or assignment. The
 * cached palette and the gamma tables are shared state that Clear resets.
 */
#include "controls/png/pngimage.h"

#include "codecs/png/PngPixelLayout.h"
#include "codecs/png/PngRowLayout.h"
#include "codecs/png/PngStreamIO.h"

#include "platform/core/Streams.h"
#include "platform/gfx/Picture.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <typeinfo>

namespace {

// Lower bound that SetMaxIdatSize applies to every value.
constexpr uint32_t MinIdatSize = 65535;

} // namespace

TPNGObject::TPNGObject() { ResetGamma(); }

TPNGObject::~TPNGObject() { Clear(); }

int32_t TPNGObject::Width() const { return HasHeader() ? static_cast<int32_t>(Header()->Width) : 0; }

int32_t TPNGObject::Height() const { return HasHeader() ? static_cast<int32_t>(Header()->Height) : 0; }

void TPNGObject::SetWidth(int32_t) { throw EPngError(EPngCannotResizeText); }

void TPNGObject::SetHeight(int32_t) { throw EPngError(EPngCannotResizeText); }

// Clamps up only; for example 1000 becomes 65535, while 200000 stays.
void TPNGObject::SetMaxIdatSize(uint32_t value) { FMaxIdatSize = std::max(value, MinIdatSize); }

bool TPNGObject::HasHeader() const
{
    // Only the first chunk's type is checked; a header anywhere else does not count.
    return FChunks.Count() > 0 && dynamic_cast<TChunkIHDR*>(FChunks.Item(0)) != nullptr;
}

TChunkIHDR* TPNGObject::Header() const
{
    // Throws rather than returning null, so callers that may meet an empty object test HasHeader
    // first.
    auto* header = FChunks.Count() > 0 ? dynamic_cast<TChunkIHDR*>(FChunks.Item(0)) : nullptr;
    if (!header)
        throw EPNGHeaderNotPresent();
    return header;
}

// A failed load may leave a header whose store could not be built.
bool TPNGObject::HasImage() const { return HasHeader() && !Header()->ImageData.Empty(); }

void TPNGObject::PixelInfo(uint64_t& rowBytes, uint32_t& filterDistance) const
{
    // Both outputs are zeroed first, so an object without a header reports 0 and 0.
    rowBytes = 0;
    filterDistance = 0;
    if (!HasHeader())
        return;
    const TChunkIHDR& header = *Header();
    rowBytes = RowBytesFor(header.ColorType, header.BitDepth, header.Width);
    filterDistance = FilterDistanceFor(header.ColorType, header.BitDepth);
}

void TPNGObject::ResetGamma()
{
    // Identity tables: every value i maps to i both ways.
    for (int i = 0; i < 256; ++i) {
        GammaTable[i] = static_cast<uint8_t>(i);
        InverseGammaTable[i] = static_cast<uint8_t>(i);
    }
}

void TPNGObject::Clear()
{
    ResetGamma();
    FChunks.Clear();
    // Dropping the cached palette makes GetPalette rebuild it from whatever image comes next.
    ReleasePalette();
}

void TPNGObject::UpdateTransparentFlag() { SetTransparent(TransparencyMode() != 0); }

// ---- Streams --------------------------------------------------------------

// A load that fails leaves the object as it was: the chunks, the palette,
// the gamma tables and the interlace method a header sets come back.
void TPNGObject::LoadFromStream(TStream& stream)
{
    // LoadChunks starts with Clear, so the current state is moved or copied aside first for a
    // failed load to restore.
    TPNGList keptChunks = std::move(FChunks);
    std::unique_ptr<TPalette> keptPalette = std::move(FPalette);
    std::array<uint8_t, 256> keptGamma;
    std::array<uint8_t, 256> keptInverseGamma;
    std::copy(std::begin(GammaTable), std::end(GammaTable), keptGamma.begin());
    std::copy(std::begin(InverseGammaTable), std::end(InverseGammaTable), keptInverseGamma.begin());
    const uint8_t keptInterlaceMethod = FInterlaceMethod;
    try {
        LoadChunks(stream);
    } catch (...) {
        FChunks = std::move(keptChunks);
        FPalette = std::move(keptPalette);
        std::copy(keptGamma.begin(), keptGamma.end(), GammaTable);
        std::copy(keptInverseGamma.begin(), keptInverseGamma.end(), InverseGammaTable);
        FInterlaceMethod = keptInterlaceMethod;
        // Rethrows after restoring, so the caller still sees the original exception.
        throw;
    }
    // Reached only on success, when the kept state is dropped with these locals.
    UpdateTransparentFlag();
    Changed();
}

void TPNGObject::LoadChunks(TStream& stream)
{
    Clear();
    uint8_t signature[8];
    // Fewer than 8 bytes, or any byte differing from the PNG signature, is rejected before any
    // chunk is read.
    if (stream.Read(signature, 8) != 8 || !std::equal(signature, signature + 8, PngSignature))
        throw EPNGInvalidFileHeader();
    bool hasImageData = false;
    for (;;) {
        const uint32_t length = ReadBigEndian32(stream);
        char nameBytes[4];
        ReadExactly(stream, nameBytes, 4);
        const std::string name(nameBytes, 4);
        if (FChunks.Count() == 0 && name != "IHDR")
            throw EPNGIHDRNotFirst();
        // Chromaticities are not used, and further IDAT chunks were read with the first.
        if (name == "cHRM" || (name == "IDAT" && hasImageData)) {
            // Skips the chunk's data and its 4-byte CRC without creating a chunk object.
            stream.Seek(int64_t{length} + 4, soCurrent);
            continue;
        }
        TChunk* chunk = FChunks.Add(CreateChunkByName(this, name));
        // A plain TChunk means CreateChunkByName knew no class for the name; such a chunk is kept
        // unless its name marks it critical.
        const bool generic = typeid(*chunk) == typeid(TChunk);
        if (generic && IsCriticalChunkName(name))
            throw EPNGUnknownCriticalChunk();
        // A chunk that reports false ends the reading, but the check for image data below still
        // applies.
        if (!chunk->LoadChunk(stream, name, length))
            break;
        if (name == "IDAT")
            hasImageData = true;
        if (name == "IEND")
            break;
    }
    // A file without any IDAT fails even if it reached IEND.
    if (!hasImageData)
        throw EPNGNoImageData();
}

void TPNGObject::SaveToStream(TStream& stream) const
{
    // No check is made on the chunk list; an empty object writes only the signature.
    stream.WriteBuffer(PngSignature, 8);
    for (uint32_t i = 0; i < FChunks.Count(); ++i)
        FChunks.Item(i)->SaveChunk(stream);
}

// ---- Copying --------------------------------------------------------------

void TPNGObject::LoadFromClipboardFormat(TClipFormat format, const std::vector<uint8_t>& data)
{
    TBitmap bitmap;
    bitmap.LoadFromClipboardFormat(format, data);
    // The clipboard bitmap carries no transparency, so the result is always opaque.
    AssignBitmap(bitmap, false, clBlack);
}

void TPNGObject::SaveToClipboardFormat(TClipFormat& format, std::vector<uint8_t>& data)
{
    TBitmap bitmap(Width(), Height());
    // The image is drawn in its own size, so its transparent parts show whatever the new bitmap
    // held.
    Draw(*bitmap.Canvas(), Rect(0, 0, Width(), Height()));
    bitmap.SaveToClipboardFormat(format, data);
}

std::unique_ptr<TGraphic> TPNGObject::Clone() const
{
    auto copy = std::make_unique<TPNGObject>();
    copy->CopyFrom(*this);
    return copy;
}

void TPNGObject::CopyFrom(const TPNGObject& source)
{
    // Copying into itself would otherwise Clear the source's chunks before reading them.
    if (&source == this)
        return;
    FInterlaceMethod = source.FInterlaceMethod;
    // Goes through the setter so the 65535 floor applies.
    SetMaxIdatSize(source.FMaxIdatSize);
    FCompressionLevel = source.FCompressionLevel;
    FFilters = source.FFilters;
    // Clear resets the gamma tables, so the source's tables are copied only after it.
    Clear();
    // The copied store holds gamma-corrected colours; saving must undo them alike.
    std::copy(std::begin(source.GammaTable), std::end(source.GammaTable), GammaTable);
    std::copy(std::begin(source.InverseGammaTable), std::end(source.InverseGammaTable), InverseGammaTable);
    for (uint32_t i = 0; i < source.FChunks.Count(); ++i) {
        const TChunk& original = *source.FChunks.Item(i);
        // CreateSameClass keeps each chunk's class and Assign its contents; list order is kept, so
        // the header stays first.
        TChunk* chunk = FChunks.Add(original.CreateSameClass(this));
        chunk->Assign(original);
    }
    UpdateTransparentFlag();
    Changed();
}

void TPNGObject::Assign(const TPersistent* source)
{
    if (!source) {
        Clear();
        UpdateTransparentFlag();
        Changed();
    } else if (const auto* png = dynamic_cast<const TPNGObject*>(source)) {
        CopyFrom(*png);
    } else if (const auto* bitmap = dynamic_cast<const TBitmap*>(source)) {
        // The bitmap's own transparency settings decide whether a tRNS chunk is made.
        AssignBitmap(*bitmap, bitmap->Transparent(), bitmap->TransparentColor());
    } else {
        TGraphic::Assign(source);
    }
}

void TPNGObject::AssignTo(TPersistent* dest) const
{
    if (auto* png = dynamic_cast<TPNGObject*>(dest)) {
        png->CopyFrom(*this);
    } else if (auto* bitmap = dynamic_cast<TBitmap*>(dest); bitmap && HasImage()) {
        bitmap->Assign(StoreToBitmap().get());
        // Only a single transparent colour carries over; the bitmap gets no other transparency
        // setting.
        if (TransparencyMode() == 1) {
            bitmap->SetTransparentMode(tmFixed);
            bitmap->SetTransparentColor(TransparentColor());
            bitmap->SetTransparent(true);
        }
    } else {
        TGraphic::AssignTo(dest);
    }
}

void TPNGObject::AssignBitmap(const TBitmap& bitmap, bool transparent, TColor transparentColor)
{
    Clear();
    // An empty bitmap leaves no chunks, so the object reports Empty.
    if (bitmap.Empty()) {
        UpdateTransparentFlag();
        Changed();
        return;
    }
    const int bits = bitmap.BitCount();
    // 1-, 4- and 8-bit bitmaps keep their depth as palette images; 16- and 32-bit ones become
    // 8-bit RGB.
    const bool indexed = bits < 16;
    // Chunks are added in file order, IHDR, PLTE, tRNS, IDAT, IEND, which SaveToStream writes as
    // they stand.
    auto* header = static_cast<TChunkIHDR*>(FChunks.Add(std::make_unique<TChunkIHDR>(this)));
    auto* palette = indexed ? static_cast<TChunkPLTE*>(FChunks.Add(std::make_unique<TChunkPLTE>(this))) : nullptr;
    auto* transparency =
        transparent ? static_cast<TChunktRNS*>(FChunks.Add(std::make_unique<TChunktRNS>(this))) : nullptr;
    FChunks.Add(std::make_unique<TChunkIDAT>(this));
    FChunks.Add(std::make_unique<TChunkIEND>(this));

    header->Width = static_cast<uint32_t>(bitmap.Width());
    header->Height = static_cast<uint32_t>(bitmap.Height());
    header->BitDepth = static_cast<uint8_t>(indexed ? bits : 8);
    header->ColorType = indexed ? COLOR_PALETTE : COLOR_RGB;
    header->CompressionMethod = 0;
    header->InterlaceMethod = 0;
    FInterlaceMethod = 0;
    // Called after every header field is set, and before any store row is written.
    header->PrepareImage();
    TPngImageStore& store = header->ImageData;
    for (uint32_t y = 0; y < header->Height; ++y) {
        const uint8_t* source = bitmap.ScanLine(static_cast<int32_t>(y));
        uint8_t* target = store.Row(y);
        // Palette and 24-bit rows already match the store's layout and are copied as bytes, up to
        // the shorter row.
        if (indexed || bits == 24) {
            std::memcpy(target, source, std::min<size_t>(store.RowBytes(), static_cast<size_t>(bitmap.RowBytes())));
            continue;
        }
        // Other depths are decoded pixel by pixel into blue, green, red bytes; pure red (R 255) is
        // stored as 0, 0, 255.
        for (uint32_t x = 0; x < header->Width; ++x) {
            const TColor color = RawToRgb(ReadRaw(source, static_cast<int32_t>(x), bits), bits, &bitmap.Palette());
            target[3 * x] = GetBValue(color);
            target[3 * x + 1] = GetGValue(color);
            target[3 * x + 2] = GetRValue(color);
        }
    }
    if (palette) {
        // The count is 2^bits, for example 16 for 4 bits, even when the bitmap's palette holds
        // fewer colours.
        palette->Count = 1u << bits;
        const TPalette& colors = bitmap.Palette();
        for (size_t i = 0; i < std::min<size_t>(colors.Count(), 256); ++i) {
            const TPaletteEntry& entry = colors.Entry(i);
            store.Palette[i] = TPngQuad{entry.peBlue, entry.peGreen, entry.peRed, 0};
        }
    }
    if (transparency)
        transparency->SetTransparentColor(transparentColor & 0xFFFFFF);
    UpdateTransparentFlag();
    Changed();
}

// ---- Transparency and pixels ----------------------------------------------

int TPNGObject::TransparencyMode() const
{
    if (!HasHeader())
        return 0;
    const auto* transparency = FChunks.ItemOfClass<TChunktRNS>();
    switch (Header()->ColorType) {
    case COLOR_GRAYSCALE:
    case COLOR_RGB: return transparency ? 1 : 0;
    // A palette image without tRNS is opaque, binary tRNS gives one transparent colour, and any
    // other tRNS gives partial transparency.
    case COLOR_PALETTE: return !transparency ? 0 : transparency->BinaryTransparency ? 1 : 2;
    case COLOR_GRAYSCALEALPHA:
    // Colour types with an alpha channel always report partial transparency.
    case COLOR_RGBALPHA: return 2;
    default: return 0;
    }
}

TColor TPNGObject::TransparentColor() const
{
    const auto* transparency = FChunks.ItemOfClass<TChunktRNS>();
    // Returns 0 when there is no tRNS chunk or no header.
    return transparency && HasHeader() ? transparency->TransparentColor() : 0;
}

uint8_t* TPNGObject::RowPointer(uint32_t y) const { return Header()->ImageData.Row(y); }

TColor TPNGObject::Pixels(int32_t x, int32_t y) const
{
    // Out-of-range coordinates and objects without an image read as 0.
    if (!HasImage() || x < 0 || y < 0 || x >= Width() || y >= Height())
        return 0;
    const TChunkIHDR& header = *Header();
    const TPngImageStore& store = header.ImageData;
    const uint8_t* row = store.Row(static_cast<uint32_t>(y));
    if (store.BitsPerPixel() == 24) {
        const uint8_t* pixel = row + 3 * size_t(x);
        // 24-bit rows are stored blue, green, red.
        return RGB(pixel[2], pixel[1], pixel[0]);
    }
    // Every stored sample shows as its palette entry: the gray ramp of a gray
    // image (gamma applied) or the colour of a palette image.
    const uint32_t sample = GetPackedSample(row, static_cast<uint64_t>(x), store.BitsPerPixel());
    if (header.ColorType == COLOR_PALETTE) {
        const auto* palette = FChunks.ItemOfClass<TChunkPLTE>();
        // A palette index past the PLTE entries reads as 0 (black).
        if (!palette || sample >= palette->Count)
            return 0;
    }
    const TPngQuad& entry = store.Palette[sample];
    return RGB(entry.Red, entry.Green, entry.Blue);
}

void TPNGObject::SetPixels(int32_t x, int32_t y, TColor color)
{
    if (!HasImage() || x < 0 || y < 0 || x >= Width() || y >= Height())
        return;
    TPngImageStore& store = Header()->ImageData;
    uint8_t* row = store.Row(static_cast<uint32_t>(y));
    if (store.BitsPerPixel() == 24) {
        uint8_t* pixel = row + 3 * size_t(x);
        pixel[0] = GetBValue(color);
        pixel[1] = GetGValue(color);
        pixel[2] = GetRValue(color);
        // A 24-bit write drops the cached palette.
        ReleasePalette();
        return;
    }
    const size_t entries = size_t{1} << store.BitsPerPixel();
    std::vector<TPaletteEntry> usable(entries);
    for (size_t i = 0; i < entries; ++i)
        usable[i] = TPaletteEntry{store.Palette[i].Red, store.Palette[i].Green, store.Palette[i].Blue, 0};
    // Picks the closest of the 2^bpp store entries, for example one of 2 in a 1-bit image, so the
    // stored colour may differ from the one asked for.
    const uint32_t index = TPalette(std::move(usable)).NearestIndex(color & 0xFFFFFF);
    SetPackedSample(row, static_cast<uint64_t>(x), store.BitsPerPixel(), index);
}

const TPalette* TPNGObject::GetPalette()
{
    if (!HasImage())
        return nullptr;
    const uint8_t colorType = Header()->ColorType;
    if (colorType != COLOR_GRAYSCALE && colorType != COLOR_PALETTE)
        return nullptr;
    // Built once from all 256 store entries and kept until ReleasePalette or Clear.
    if (!FPalette) {
        std::vector<TPaletteEntry> entries(256);
        const TPngQuad* palette = Header()->ImageData.Palette;
        for (size_t i = 0; i < 256; ++i)
            entries[i] = TPaletteEntry{palette[i].Red, palette[i].Green, palette[i].Blue, 0};
        FPalette = std::make_unique<TPalette>(std::move(entries));
    }
    return FPalette.get();
}

// ---- Picture registry -----------------------------------------------------

void RegisterPngPictureFormat()
{
    RegisterFileFormat("PNG", "Portable Network Graphics", [] { return std::make_unique<TPNGObject>(); });
    RegisterGraphicClass("TPNGObject", [] { return std::make_unique<TPNGObject>(); });
}

// Only the file format is removed; the graphic class registration remains.
void UnregisterPngPictureFormat() { UnregisterFileFormat("PNG"); }
