/*
 * Reads, checks and writes the chunks of a PNG stream, each class handling its own payload in
 * FData between a generic length, name and CRC frame. The header chunk holds the decoded image
 * store; palette, transparency and text chunks read or write it through their owner's Header(),
 * GammaTable and InverseGammaTable. The gamma chunk fills those two tables when loaded, so gamma,
 * palette and pixel chunks must be read in that order for colours to be corrected. A static list
 * maps chunk names to factories for CreateChunkByName, and TPNGList owns the chunks of one image
 * in file order.
 */
#include "controls/png/PngChunks.h"

#include "codecs/png/PngErrors.h"
#include "codecs/png/PngFilters.h"
#include "codecs/png/PngPixelLayout.h"
#include "codecs/png/PngRowLayout.h"
#include "codecs/png/PngStreamIO.h"
#include "codecs/png/Zlib.h"
#include "controls/png/pngimage.h"

#include "platform/core/ByteReader.h"
#include "platform/core/DataCanFill.h"
#include "platform/core/Streams.h"
#include "platform/core/Types.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Text chunks larger than this when inflated are not kept.
constexpr size_t PngTextInflateCap = size_t{64} << 20;

} // namespace

// ---- TChunk ---------------------------------------------------------------

TChunk::TChunk(TPNGObject* owner, std::string name) : FOwner(owner), FName(std::move(name)) {}

// A generic chunk with an empty name; CreateChunkByName sets the name afterwards.
std::unique_ptr<TChunk> TChunk::CreateSameClass(TPNGObject* owner) const { return std::make_unique<TChunk>(owner); }

void TChunk::Assign(const TChunk& source)
{
    FName = source.FName;
    FData = source.FData;
}

// The CRC covers the four name bytes and the data, not the length. On a mismatch the data already
// read stays in FData and EPngInvalidCRC is thrown; otherwise the result is always true.
bool TChunk::LoadChunk(TStream& stream, const std::string& name, uint32_t length)
{
    FName = name;
    FData = ReadChunkBytes(stream, length);
    const uint32_t storedCrc = ReadBigEndian32(stream);
    if (storedCrc != ChunkCrc(reinterpret_cast<const uint8_t*>(FName.data()), FData.data(), FData.size()))
        throw EPngInvalidCRC();
    return true;
}

// Subclasses that rebuild FData from their fields do so before calling WriteChunkData, so the
// bytes written always match the fields.
bool TChunk::SaveChunk(TStream& stream) { return WriteChunkData(stream); }

bool TChunk::WriteChunkData(TStream& stream)
{
    WriteChunk(stream, FName, FData.data(), FData.size());
    return true;
}

// ---- IEND -----------------------------------------------------------------

std::unique_ptr<TChunk> TChunkIEND::CreateSameClass(TPNGObject* owner) const
{
    return std::make_unique<TChunkIEND>(owner);
}

// ---- IHDR -----------------------------------------------------------------

std::unique_ptr<TChunk> TChunkIHDR::CreateSameClass(TPNGObject* owner) const
{
    return std::make_unique<TChunkIHDR>(owner);
}

// The old store is freed before the checks, so a header that fails them leaves no image at all,
// not the previous one.
void TChunkIHDR::PrepareImage()
{
    FreeImage();
    if (Width == 0 || Height == 0 || !IsValidPngLayout(ColorType, BitDepth))
        throw EPngInvalidIHDR();
    if (!ImageData.Prepare(Width, Height, ColorType, BitDepth))
        throw EPNGOutMemory();
}

void TChunkIHDR::FreeImage()
{
    ImageData.Free();
    if (Owner())
        Owner()->ReleasePalette();
}

// A header may announce far more image than the file holds: the image is
// made only when the bytes after the header could fill a fair share of its
// rows, as deflated data gives them at most.
bool TChunkIHDR::LoadChunk(TStream& stream, const std::string& name, uint32_t length)
{
    // The base load checks the CRC first; only then are the header fields parsed from FData.
    TChunk::LoadChunk(stream, name, length);
    static_cast<TPngHeader&>(*this) = ParsePngHeader(FData);
    // The owner's interlace method is set before the size check, so it changes even when the load
    // is rejected.
    if (Owner())
        Owner()->SetInterlaceMethod(InterlaceMethod);
    // Each raw row is one filter byte plus the packed samples. For 100 RGB pixels at 8 bits and 50
    // rows that is 50 * (1 + 300) = 15050 bytes the remaining stream must be able to inflate to.
    const auto rowBytes = static_cast<int64_t>(RowBytesFor(ColorType, BitDepth, Width));
    if (!DataCanFill(stream.Size() - stream.Position(), int64_t{Height} * (1 + rowBytes), DeflateExpansion))
        throw EPngUnexpectedEnd();
    PrepareImage();
    return true;
}

bool TChunkIHDR::SaveChunk(TStream& stream)
{
    // A copy is saved so the in-memory bit depth and interlace fields stay as they are; only the
    // written bytes use the saved depth and the owner's current interlace method.
    TPngHeader saved = *this;
    saved.BitDepth = SavedBitDepth(BitDepth);
    if (Owner())
        saved.InterlaceMethod = Owner()->InterlaceMethod();
    FData = PngHeaderBytes(saved);
    return WriteChunkData(stream);
}

void TChunkIHDR::Assign(const TChunk& source)
{
    // Only another header chunk is accepted; any other class raises EPngError and leaves this
    // chunk unchanged.
    const auto* header = dynamic_cast<const TChunkIHDR*>(&source);
    if (!header)
        throw EPngError(EPngIncompatibleChunksText);
    static_cast<TPngHeader&>(*this) = *header;
    // The old store goes first so CopyFrom always fills a freed store; a failed copy leaves no
    // image and throws.
    FreeImage();
    if (!ImageData.CopyFrom(header->ImageData))
        throw EPNGOutMemory();
}

// ---- PLTE -----------------------------------------------------------------

namespace {

constexpr uint32_t MaxPaletteEntries = 256;

// Needs an owner with a header chunk; the palette lives in the header's image store, not in the
// PLTE chunk.
TPngImageStore& StoreOf(const TChunk& chunk) { return chunk.Owner()->Header()->ImageData; }

} // namespace

std::unique_ptr<TChunk> TChunkPLTE::CreateSameClass(TPNGObject* owner) const
{
    return std::make_unique<TChunkPLTE>(owner);
}

// Accepts zero to 256 entries of three bytes; 768 data bytes is the limit and 6 bytes gives Count
// 2.
bool TChunkPLTE::LoadChunk(TStream& stream, const std::string& name, uint32_t length)
{
    TChunk::LoadChunk(stream, name, length);
    if (FData.size() % 3 != 0 || FData.size() > MaxPaletteEntries * 3)
        throw EPNGInvalidPalette();
    Count = DataSize() / 3;
    TPngImageStore& store = StoreOf(*this);
    // Entries are stored gamma-corrected, so a gAMA chunk read before this one changes the colours
    // kept.
    const uint8_t* gamma = Owner()->GammaTable;
    for (uint32_t i = 0; i < Count; ++i) {
        TPngQuad& entry = store.Palette[i];
        entry.Red = gamma[FData[3 * i]];
        entry.Green = gamma[FData[3 * i + 1]];
        entry.Blue = gamma[FData[3 * i + 2]];
        entry.Reserved = 0;
    }
    // Dropped after the entries change so the owner does not keep a palette built from the old
    // ones.
    Owner()->ReleasePalette();
    return true;
}

bool TChunkPLTE::SaveChunk(TStream& stream)
{
    const TPngImageStore& store = StoreOf(*this);
    // The inverse table turns the corrected entries back into file values, the reverse of
    // LoadChunk.
    const uint8_t* inverse = Owner()->InverseGammaTable;
    // Clamped so FData never exceeds the 768 bytes a palette may hold.
    const uint32_t count = std::min(Count, MaxPaletteEntries);
    FData.resize(size_t{count} * 3);
    for (uint32_t i = 0; i < count; ++i) {
        FData[3 * i] = inverse[store.Palette[i].Red];
        FData[3 * i + 1] = inverse[store.Palette[i].Green];
        FData[3 * i + 2] = inverse[store.Palette[i].Blue];
    }
    return WriteChunkData(stream);
}

uint32_t TChunkPLTE::Entry(uint32_t index) const
{
    if (index >= Count)
        throw EPngError(EPngNoPaletteEntryText);
    const TPngQuad& entry = StoreOf(*this).Palette[index];
    // Red 255, green 128, blue 0 gives 0xFF8000.
    return (uint32_t{entry.Red} << 16) | (uint32_t{entry.Green} << 8) | entry.Blue;
}

void TChunkPLTE::Assign(const TChunk& source)
{
    const auto* palette = dynamic_cast<const TChunkPLTE*>(&source);
    if (!palette)
        throw EPngError(EPngIncompatibleChunksText);
    // Copies only the entry count; the entries themselves are in the header's store.
    Count = palette->Count;
}

// ---- tRNS -----------------------------------------------------------------

namespace {

// The bytes a key-colour tRNS needs: one 16-bit gray or three 16-bit samples.
size_t KeySize(uint8_t colorType) { return colorType == COLOR_GRAYSCALE ? 2 : colorType == COLOR_RGB ? 6 : 0; }

// Reads the big-endian 16-bit value at sample `index`; index 1 reads bytes 2 and 3.
uint32_t SampleAt(const uint8_t* alphas, int index) { return LoadBe16(alphas + 2 * index); }

// A 16-bit key sample as the store keeps it; false when no sample of the
// image's depth can have that value.
bool StoredSample(uint32_t sample, uint8_t bitDepth, uint32_t& stored)
{
    // Gray depths 1, 2, 4, 8 and 16 pass; RGB keys reach here with 8 or 16.
    if (!IsValidPngLayout(COLOR_GRAYSCALE, bitDepth))
        return false;
    if (bitDepth == 16) {
        // Sixteen-bit samples keep their high byte: 0x1234 becomes 0x12.
        stored = sample >> 8;
        return true;
    }
    // A 4-bit image cannot hold key 16 or more, so such a key matches nothing.
    if (sample >= (1u << bitDepth))
        return false;
    // Two-bit samples are scaled to the store's 4-bit range: 0..3 become 0, 5, 10, 15.
    stored = bitDepth == 2 ? sample * 5 : sample;
    return true;
}

// The gray level shown for a stored gray sample of `bits` bits.
uint8_t GrayLevel(uint32_t stored, uint32_t bits) { return static_cast<uint8_t>(stored * 255 / ((1u << bits) - 1)); }

} // namespace

TChunktRNS::TChunktRNS(TPNGObject* owner) : TChunk(owner, "tRNS")
{
    // Every entry starts opaque, so palette indices past the chunk's data count as fully opaque.
    std::fill(std::begin(Alphas), std::end(Alphas), 255);
}

std::unique_ptr<TChunk> TChunktRNS::CreateSameClass(TPNGObject* owner) const
{
    return std::make_unique<TChunktRNS>(owner);
}

bool TChunktRNS::LoadChunk(TStream& stream, const std::string& name, uint32_t length)
{
    TChunk::LoadChunk(stream, name, length);
    // More than 256 bytes can fit neither a palette nor a key colour.
    if (FData.size() > 256)
        throw EPNGInvalidPalette();
    const uint8_t colorType = Owner()->Header()->ColorType;
    // Gray keys need 2 bytes and RGB keys 6; palette and alpha types need none, so an empty chunk
    // passes for them.
    if (FData.size() < KeySize(colorType))
        throw EPNGInvalidPalette();
    // Reset to opaque first so entries from an earlier, longer chunk do not survive past the new
    // data.
    std::fill(std::begin(Alphas), std::end(Alphas), 255);
    std::copy(FData.begin(), FData.end(), Alphas);
    // For palettes the flag is set only when exactly one entry is not 255: {255, 0, 255} sets it,
    // {0, 128} clears it. For other colour types it keeps its value.
    if (colorType == COLOR_GRAYSCALE || colorType == COLOR_RGB)
        BinaryTransparency = true;
    else if (colorType == COLOR_PALETTE)
        BinaryTransparency = std::count_if(FData.begin(), FData.end(), [](uint8_t a) { return a != 255; }) == 1;
    return true;
}

bool TChunktRNS::SaveChunk(TStream& stream)
{
    // A chunk refused as too long stays in the list; it saves what it holds.
    std::copy(Alphas, Alphas + std::min<size_t>(FData.size(), 256), FData.begin());
    return WriteChunkData(stream);
}

TColor TChunktRNS::TransparentColor() const
{
    // A key that no sample of the image's depth can hold returns 0, as does a palette with no
    // fully transparent entry.
    const TChunkIHDR* header = Owner()->Header();
    const uint8_t* gamma = Owner()->GammaTable;
    uint32_t stored[3] = {0, 0, 0};
    switch (header->ColorType) {
    case COLOR_GRAYSCALE: {
        if (!StoredSample(SampleAt(Alphas, 0), header->BitDepth, stored[0]))
            return 0;
        // At 8 bits a key of 128 is stored as 128, and GrayLevel(128, 8) is 128 * 255 / 255 = 128
        // before the gamma lookup.
        const uint8_t level = gamma[GrayLevel(stored[0], StoredBitsPerPixel(COLOR_GRAYSCALE, header->BitDepth))];
        return RGB(level, level, level);
    }
    case COLOR_RGB:
        for (int i = 0; i < 3; ++i)
            if (!StoredSample(SampleAt(Alphas, i), header->BitDepth, stored[i]))
                return 0;
        return RGB(gamma[stored[0]], gamma[stored[1]], gamma[stored[2]]);
    case COLOR_PALETTE:
        // Only entries covered by the chunk's data are searched; the first index with alpha 0
        // gives the colour.
        for (uint32_t i = 0; i < DataSize(); ++i)
            if (Alphas[i] == 0) {
                const TPngQuad& entry = header->ImageData.Palette[i];
                return RGB(entry.Red, entry.Green, entry.Blue);
            }
        return 0;
    default: return 0;
    }
}

bool TChunktRNS::IsKeyPixel(const uint8_t* storeRow, uint32_t x) const
{
    const TChunkIHDR* header = Owner()->Header();
    uint32_t stored[3];
    if (header->ColorType == COLOR_GRAYSCALE) {
        // Gray pixels are compared as packed samples at the store's bits per pixel, the domain
        // StoredSample maps the key into.
        return StoredSample(SampleAt(Alphas, 0), header->BitDepth, stored[0]) &&
            GetPackedSample(storeRow, x, header->ImageData.BitsPerPixel()) == stored[0];
    }
    if (header->ColorType != COLOR_RGB)
        return false;
    const uint8_t* gamma = Owner()->GammaTable;
    for (int i = 0; i < 3; ++i)
        if (!StoredSample(SampleAt(Alphas, i), header->BitDepth, stored[i]))
            return false;
    const uint8_t* pixel = storeRow + size_t{x} * 3;
    // The store keeps RGB pixels as three bytes in blue, green, red order after gamma, so the
    // key's samples are corrected and compared in that order.
    return pixel[0] == gamma[stored[2]] && pixel[1] == gamma[stored[1]] && pixel[2] == gamma[stored[0]];
}

void TChunktRNS::SetTransparentColor(TColor color)
{
    const TChunkIHDR* header = Owner()->Header();
    // Zeroing first makes the high byte of each 16-bit key sample 0, so red 0x40 becomes Alphas[0]
    // = 0 and Alphas[1] = 0x40.
    std::fill(std::begin(Alphas), std::end(Alphas), 0);
    BinaryTransparency = true;
    switch (header->ColorType) {
    case COLOR_GRAYSCALE:
        Alphas[1] = GetRValue(color);
        FData.assign(2, 0);
        break;
    case COLOR_RGB:
        Alphas[1] = GetRValue(color);
        Alphas[3] = GetGValue(color);
        Alphas[5] = GetBValue(color);
        FData.assign(6, 0);
        break;
    case COLOR_PALETTE: {
        const TPngQuad* palette = header->ImageData.Palette;
        // Looks for the first palette entry equal to the colour; when none matches, entry 0 is
        // made transparent.
        uint32_t index = 0;
        while (index < 256 &&
               !(palette[index].Red == GetRValue(color) && palette[index].Green == GetGValue(color) &&
                 palette[index].Blue == GetBValue(color)))
            ++index;
        if (index == 256)
            index = 0;
        // Entries before the chosen one are set opaque so exactly one entry is transparent; FData
        // is then sized to end at it.
        std::fill(Alphas, Alphas + index, 255);
        Alphas[index] = 0;
        FData.assign(index + 1, 0);
        break;
    }
    default: break;
    }
    // FData gets its new length above and its bytes here; for other colour types it keeps its
    // length and is filled with zeros.
    std::copy(Alphas, Alphas + FData.size(), FData.begin());
}

void TChunktRNS::Assign(const TChunk& source)
{
    // A source of another class is accepted: only its name and data are copied.
    if (const auto* transparency = dynamic_cast<const TChunktRNS*>(&source)) {
        std::copy(std::begin(transparency->Alphas), std::end(transparency->Alphas), Alphas);
        BinaryTransparency = transparency->BinaryTransparency;
    }
    TChunk::Assign(source);
}

// ---- gAMA -----------------------------------------------------------------

TChunkgAMA::TChunkgAMA(TPNGObject* owner) : TChunk(owner, "gAMA") { SetGamma(1); }

std::unique_ptr<TChunk> TChunkgAMA::CreateSameClass(TPNGObject* owner) const
{
    return std::make_unique<TChunkgAMA>(owner);
}

// Data that is not exactly four bytes reads as 1.
uint32_t TChunkgAMA::Gamma() const { return FData.size() == 4 ? LoadBe32(FData.data()) : 1; }

void TChunkgAMA::SetGamma(uint32_t value)
{
    FData.assign(4, 0);
    StoreBe32(FData.data(), value);
}

bool TChunkgAMA::LoadChunk(TStream& stream, const std::string& name, uint32_t length)
{
    TChunk::LoadChunk(stream, name, length);
    const uint32_t gamma = Gamma();
    // Rewrites the data as four bytes, so a wrong-length chunk is saved afterwards as gamma 1.
    SetGamma(gamma);
    // A gamma of 0 leaves both tables as they were.
    if (gamma == 0)
        return true;
    // The file stores gamma times 100000; 45455 gives 0.45455 * 2.2, about 1, so the table is
    // close to the identity.
    const long double exponent = 1.0L / (gamma / 100000.0L * 2.2L);
    for (int i = 0; i < 256; ++i) {
        const auto value = static_cast<uint8_t>(Round(255.0L * std::pow(i / 255.0L, exponent)));
        Owner()->GammaTable[i] = value;
        // When several inputs round to the same output, the largest of them is kept; outputs no
        // input reaches keep their earlier values.
        Owner()->InverseGammaTable[value] = static_cast<uint8_t>(i);
    }
    return true;
}

void TChunkgAMA::Assign(const TChunk& source)
{
    const auto* gamma = dynamic_cast<const TChunkgAMA*>(&source);
    if (!gamma)
        throw EPngError(EPngIncompatibleChunksText);
    SetGamma(gamma->Gamma());
}

// ---- tIME -----------------------------------------------------------------

std::unique_ptr<TChunk> TChunktIME::CreateSameClass(TPNGObject* owner) const
{
    return std::make_unique<TChunktIME>(owner);
}

bool TChunktIME::LoadChunk(TStream& stream, const std::string& name, uint32_t length)
{
    TChunk::LoadChunk(stream, name, length);
    // Data that is not exactly seven bytes leaves the fields unchanged while FData keeps the bytes
    // read.
    if (FData.size() == 7) {
        Year = LoadBe16(FData.data());
        Month = FData[2];
        Day = FData[3];
        Hour = FData[4];
        Minute = FData[5];
        Second = FData[6];
    }
    return true;
}

bool TChunktIME::SaveChunk(TStream& stream)
{
    // Rebuilt from the fields, the year big-endian: 2024 is written as 0x07, 0xE8.
    FData = {static_cast<uint8_t>(Year >> 8), static_cast<uint8_t>(Year), Month, Day, Hour, Minute, Second};
    return WriteChunkData(stream);
}

void TChunktIME::Assign(const TChunk& source)
{
    TChunk::Assign(source);
    if (const auto* time = dynamic_cast<const TChunktIME*>(&source)) {
        Year = time->Year;
        Month = time->Month;
        Day = time->Day;
        Hour = time->Hour;
        Minute = time->Minute;
        Second = time->Second;
    }
}

// ---- tEXt and zTXt --------------------------------------------------------

namespace {

// Index of the keyword's terminating zero; the data size when there is none.
size_t KeywordEnd(const std::vector<uint8_t>& data)
{
    // For bytes "Title\0Hi" this gives 5.
    return static_cast<size_t>(std::find(data.begin(), data.end(), 0) - data.begin());
}

std::string BytesToString(const uint8_t* begin, const uint8_t* end) { return std::string(begin, end); }

} // namespace

std::unique_ptr<TChunk> TChunktEXt::CreateSameClass(TPNGObject* owner) const
{
    return std::make_unique<TChunktEXt>(owner);
}

bool TChunktEXt::LoadChunk(TStream& stream, const std::string& name, uint32_t length)
{
    TChunk::LoadChunk(stream, name, length);
    // Data shorter than 3 bytes leaves Keyword and Text as they were. Without a zero the whole
    // data is the keyword and the text is empty.
    if (FData.size() >= 3) {
        const size_t end = KeywordEnd(FData);
        const uint8_t* data = FData.data();
        Keyword = BytesToString(data, data + end);
        Text = end < FData.size() ? BytesToString(data + end + 1, data + FData.size()) : std::string();
    }
    return true;
}

bool TChunktEXt::SaveChunk(TStream& stream)
{
    FData.assign(Keyword.begin(), Keyword.end());
    FData.push_back(0);
    FData.insert(FData.end(), Text.begin(), Text.end());
    return WriteChunkData(stream);
}

void TChunktEXt::Assign(const TChunk& source)
{
    TChunk::Assign(source);
    if (const auto* text = dynamic_cast<const TChunktEXt*>(&source)) {
        Keyword = text->Keyword;
        Text = text->Text;
    }
}

std::unique_ptr<TChunk> TChunkzTXt::CreateSameClass(TPNGObject* owner) const
{
    return std::make_unique<TChunkzTXt>(owner);
}

bool TChunkzTXt::LoadChunk(TStream& stream, const std::string& name, uint32_t length)
{
    // The plain text parse runs first, so data shorter than 4 bytes keeps what it produced from
    // the raw bytes.
    TChunktEXt::LoadChunk(stream, name, length);
    if (FData.size() < 4)
        return true;
    const size_t end = KeywordEnd(FData);
    Keyword = BytesToString(FData.data(), FData.data() + end);
    Text.clear();
    const size_t method = end + 1;
    // Only compression method 0 is read; a missing or other method byte leaves Text empty.
    if (method >= FData.size() || FData[method] != 0)
        return true;
    std::vector<uint8_t> inflated;
    // Text is set only when the stream inflates to its end within PngTextInflateCap; a truncated,
    // corrupt or oversized stream leaves it empty.
    if (InflateBuffer(FData.data() + method + 1, FData.size() - method - 1, inflated, 0, PngTextInflateCap) ==
        Z_STREAM_END)
        Text.assign(inflated.begin(), inflated.end());
    return true;
}

bool TChunkzTXt::SaveChunk(TStream& stream)
{
    // The member itself becomes a single space, so a saved empty text reads back as " ".
    if (Text.empty())
        Text = " ";
    std::vector<uint8_t> compressed;
    std::string error;
    // A failed compression returns false before anything is written to the stream.
    if (!DeflateBuffer(reinterpret_cast<const uint8_t*>(Text.data()), Text.size(), Owner()->CompressionLevel(),
                       compressed, error))
        return false;
    FData.assign(Keyword.begin(), Keyword.end());
    FData.push_back(0);
    // The keyword's terminator followed by compression method 0, the layout LoadChunk expects.
    FData.push_back(0);
    FData.insert(FData.end(), compressed.begin(), compressed.end());
    return WriteChunkData(stream);
}

// ---- Registry -------------------------------------------------------------

namespace {

struct TRegisteredChunk {
    std::string Name;
    TChunkFactory Factory;
};

template <class T>
TRegisteredChunk Standard(const char* name)
{
    return {name, [](TPNGObject* owner) -> std::unique_ptr<TChunk> { return std::make_unique<T>(owner); }};
}

std::vector<TRegisteredChunk>& ChunkClasses()
{
    // Built on first use, so chunks registered later are appended after these standard ones.
    static std::vector<TRegisteredChunk> classes = {
        Standard<TChunkIEND>("IEND"), Standard<TChunkIHDR>("IHDR"), Standard<TChunkIDAT>("IDAT"),
        Standard<TChunkPLTE>("PLTE"), Standard<TChunkgAMA>("gAMA"), Standard<TChunktRNS>("tRNS"),
        Standard<TChunktIME>("tIME"), Standard<TChunktEXt>("tEXt"), Standard<TChunkzTXt>("zTXt"),
    };
    return classes;
}

} // namespace

void RegisterChunk(const std::string& name, TChunkFactory factory)
{
    // Lookup stops at the first match, so registering a name already listed, such as "IHDR", does
    // not change what CreateChunkByName makes.
    ChunkClasses().push_back({name, std::move(factory)});
}

std::unique_ptr<TChunk> CreateChunkByName(TPNGObject* owner, const std::string& name)
{
    std::unique_ptr<TChunk> chunk;
    for (const auto& registered : ChunkClasses())
        if (registered.Name == name) {
            chunk = registered.Factory(owner);
            break;
        }
    if (!chunk)
        chunk = std::make_unique<TChunk>(owner);
    // Set here so a generic chunk, whose class has no name, carries the name it was read under.
    chunk->SetName(name);
    return chunk;
}

// ---- TPNGList -------------------------------------------------------------

TChunk* TPNGList::Add(std::unique_ptr<TChunk> chunk)
{
    FItems.push_back(std::move(chunk));
    return FItems.back().get();
}

void TPNGList::Remove(TChunk* chunk)
{
    // Searches from the end so the last occurrence goes; a chunk not in the list is left alone.
    for (size_t i = FItems.size(); i-- > 0;)
        if (FItems[i].get() == chunk) {
            FItems.erase(FItems.begin() + static_cast<ptrdiff_t>(i));
            return;
        }
}
