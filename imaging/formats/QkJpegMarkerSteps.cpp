/*
 * Rebuilds the JPEG marker list held in the parameters before a save, so the markers agree with
 * the current metadata. RebuildJpegMarkers runs fixed steps in order: it patches the resolution in
 * the APP13 resource, then replaces the IPTC (APP13), EXIF and XMP (APP1) and ICC profile chunk
 * (APP2) markers. A block larger than one marker can hold is left out rather than cut. The
 * two-argument overload supplies SaveExifToBuffer as the EXIF builder.
 */
#include "imaging/formats/QkJpegMarkerSteps.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "imaging/core/metadata/QkExifBlocks.h"
#include "imaging/core/metadata/QkExifParams.h"
#include "imaging/core/metadata/QkIOParams.h"
#include "imaging/core/metadata/QkMarkerList.h"
#include "imaging/formats/QkSavedProfile.h"
#include "imaging/formats/tiff/TiffExif.h"
#include "platform/core/ByteReader.h"

namespace {

// The resource signature followed by the resolution resource's id.
constexpr uint8_t resolutionResourceTag[] = {'8', 'B', 'I', 'M', 0x03, 0xED};
// Two 16.16 fixed-point resolutions, each followed by two 16-bit fields, as WriteResolutionInfo
// writes them.
constexpr size_t resolutionInfoSize = 16;
// A marker's 16-bit length field counts its own two bytes, so the payload can be at most 65533
// bytes.
constexpr size_t markerPayloadLimit = std::numeric_limits<uint16_t>::max() - 2;
// "ICC_PROFILE", its zero, the chunk's number and the count of chunks.
constexpr uint8_t profileChunkName[] = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0};
// 12 bytes of name plus the two count bytes make 14.
constexpr size_t profileChunkHeader = sizeof profileChunkName + 2;
// The chunk count is stored in one byte.
constexpr size_t profileChunkLimit = 255;

void WriteBigEndian32(uint8_t* bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

void WriteBigEndian16(uint8_t* bytes, uint16_t value)
{
    bytes[0] = static_cast<uint8_t>(value >> 8);
    bytes[1] = static_cast<uint8_t>(value);
}

// The offset of the resolution resource's body, none when the resource is
// missing or does not fit. Its name is a length byte and the text,
// padded to an even length.
std::optional<size_t> ResolutionBodyOffset(const std::vector<uint8_t>& data)
{
    const auto tag =
        std::search(data.begin(), data.end(), std::begin(resolutionResourceTag), std::end(resolutionResourceTag));
    if (tag == data.end())
        return std::nullopt;
    size_t offset = size_t(tag - data.begin()) + sizeof resolutionResourceTag;
    if (offset >= data.size())
        return std::nullopt;
    // The length byte plus the text, rounded up to even. A length of 0 takes 2 bytes, and a length
    // of 4 or 5 takes 6.
    const size_t nameField = (size_t(data[offset]) + 2) & ~size_t(1);
    offset += nameField;
    if (offset + 4 > data.size())
        return std::nullopt;
    const uint32_t size = LoadBe32(&data[offset]);
    offset += 4;
    // The size must hold the 16-byte body and fit in the bytes after the size field. The
    // subtraction cannot underflow, because the check above kept offset + 4 within the data.
    if (size < resolutionInfoSize || size > data.size() - offset)
        return std::nullopt;
    return offset;
}

void WriteResolutionInfo(uint8_t* body, int32_t dpiX, int32_t dpiY)
{
    // The resolution goes in as 16.16 fixed point; for example, 300 dpi becomes 0x012C0000.
    WriteBigEndian32(body, static_cast<uint32_t>(dpiX) << 16);
    WriteBigEndian16(body + 4, 1);
    WriteBigEndian16(body + 6, 1);
    WriteBigEndian32(body + 8, static_cast<uint32_t>(dpiY) << 16);
    WriteBigEndian16(body + 12, 1);
    WriteBigEndian16(body + 14, 1);
}

// Returns the index of the first APP1 whose payload the predicate accepts, or -1.
int32_t FindApp1(const TQkMarkerList& markers, bool (*holds)(const uint8_t*, int64_t))
{
    for (int32_t i = 0; i < markers.GetCount(); ++i)
        if (markers.GetMarkerType(i) == JpegApp1 && holds(markers.GetMarkerData(i), markers.GetMarkerLength(i)))
            return i;
    return -1;
}

bool HoldsXmp(const uint8_t* data, int64_t length) { return FindXMPPacket(data, length) != nullptr; }

bool FitsMarker(const std::vector<uint8_t>& block) { return block.size() <= markerPayloadLimit; }

void AppendMarker(TQkMarkerList& markers, uint8_t type, const std::vector<uint8_t>& block)
{
    // Callers pass only blocks that FitsMarker accepted, so the size cast does not truncate.
    markers.AddMarker(type, block.data(), static_cast<uint16_t>(block.size()));
}

void RebuildIptc(TIOParamsVals& params)
{
    TQkMarkerList& markers = params.JpegMarkerList;
    // Rebuilds only when the user changed the IPTC data, or when IPTC data exists but the list
    // holds no markers at all; otherwise the existing markers stay.
    if (!params.IptcInfo.UserChanged() && !(params.IptcInfo.GetCount() > 0 && markers.GetCount() == 0))
        return;
    const std::vector<uint8_t> block = params.IptcInfo.SaveToBuffer(true);
    const int32_t app13 = markers.IndexOf(JpegApp13);
    // An empty buffer deletes the APP13 marker. A block too large to fit leaves the old APP13
    // unchanged.
    if (block.empty()) {
        if (app13 >= 0)
            markers.DeleteMarker(app13);
    } else if (FitsMarker(block)) {
        if (app13 >= 0)
            markers.SetMarker(app13, JpegApp13, static_cast<uint16_t>(block.size()), block.data());
        else
            AppendMarker(markers, JpegApp13, block);
    }
}

// A TIFF source's orientation and texts, without an EXIF directory of their
// own, go into the block too.
void RebuildExif(TIOParamsVals& params, const TQkExifBlockBuilder& buildExif)
{
    // If the builder fails or the block is too large, the old EXIF marker stays.
    if (!params.ExifHasExifData && !HasImageDirectoryFields(params))
        return;
    std::vector<uint8_t> block;
    if (!buildExif(params, block) || !FitsMarker(block))
        return;
    TQkMarkerList& markers = params.JpegMarkerList;
    // The old EXIF marker is removed and the new one goes at the end of the list.
    const int32_t old = FindApp1(markers, IsExifBlock);
    if (old >= 0)
        markers.DeleteMarker(old);
    AppendMarker(markers, JpegApp1, block);
}

void RebuildXmp(TIOParamsVals& params)
{
    TQkMarkerList& markers = params.JpegMarkerList;
    // The old XMP marker is always removed first. Empty XMP data therefore leaves none, and an
    // oversized packet drops XMP altogether.
    const int32_t old = FindApp1(markers, HoldsXmp);
    if (old >= 0)
        markers.DeleteMarker(old);
    if (params.XmpInfo.empty())
        return;
    const std::vector<uint8_t> block = BuildXMPSegment(params);
    if (FitsMarker(block))
        AppendMarker(markers, JpegApp1, block);
}

bool HoldsProfileChunk(const uint8_t* data, int64_t length)
{
    // Needs at least the 14 header bytes and the name with its zero; the chunk number and count
    // are not checked.
    return length >= int64_t(profileChunkHeader) &&
        std::equal(std::begin(profileChunkName), std::end(profileChunkName), data);
}

// The colour space of the samples the writer codes for its setting.
TQkColorSpace WrittenSpace(uint8_t jpegColorSpace)
{
    // Setting 1 gives gray, 3 and 4 give CMYK, and any other value gives RGB.
    switch (jpegColorSpace) {
    case 1: return TQkColorSpace::Gray;
    case 3:
    case 4: return TQkColorSpace::Cmyk;
    default: return TQkColorSpace::Rgb;
    }
}

void RebuildIcc(TIOParamsVals& params, uint8_t colorSpace)
{
    TQkMarkerList& markers = params.JpegMarkerList;
    // Walks backwards so that a deletion does not shift indexes still to be visited.
    for (int32_t i = markers.GetCount() - 1; i >= 0; --i)
        if (markers.GetMarkerType(i) == JpegApp2 &&
            HoldsProfileChunk(markers.GetMarkerData(i), markers.GetMarkerLength(i)))
            markers.DeleteMarker(i);
    const std::vector<uint8_t> profile = SavedProfile(params, WrittenSpace(colorSpace));
    const size_t perChunk = markerPayloadLimit - profileChunkHeader;
    // Ceiling division with perChunk = 65533 - 14 = 65519: a 100000-byte profile becomes two
    // chunks of 65519 and 34481 bytes. An empty profile, or one needing more than 255 chunks,
    // writes nothing, and the old chunks are already gone.
    const size_t chunks = (profile.size() + perChunk - 1) / perChunk;
    if (chunks == 0 || chunks > profileChunkLimit)
        return;
    for (size_t i = 0; i < chunks; ++i) {
        std::vector<uint8_t> block(std::begin(profileChunkName), std::end(profileChunkName));
        // Chunk numbers count from 1.
        block.push_back(uint8_t(i + 1));
        block.push_back(uint8_t(chunks));
        const auto from = profile.begin() + ptrdiff_t(i * perChunk);
        block.insert(block.end(), from, from + ptrdiff_t(std::min(perChunk, profile.size() - i * perChunk)));
        AppendMarker(markers, JpegApp2, block);
    }
}

} // namespace

void UpdateJpegResolution(TQkMarkerList& markers, int32_t dpiX, int32_t dpiY)
{
    const int32_t app13 = markers.IndexOf(JpegApp13);
    if (app13 < 0)
        return;
    const uint8_t* source = markers.GetMarkerData(app13);
    // The copy is edited and stored back at the same index; its length does not change.
    std::vector<uint8_t> data(source, source + markers.GetMarkerLength(app13));
    const std::optional<size_t> body = ResolutionBodyOffset(data);
    if (!body)
        return;
    WriteResolutionInfo(&data[*body], dpiX, dpiY);
    markers.SetMarker(app13, JpegApp13, static_cast<uint16_t>(data.size()), data.data());
}

void RebuildJpegMarkers(TIOParamsVals& params, uint8_t colorSpace, const TQkExifBlockBuilder& buildExif)
{
    // The resolution is patched before the IPTC step, so a rebuilt APP13 replaces the patched one.
    UpdateJpegResolution(params.JpegMarkerList, params.DpiX, params.DpiY);
    RebuildIptc(params);
    RebuildExif(params, buildExif);
    RebuildXmp(params);
    RebuildIcc(params, colorSpace);
}

void RebuildJpegMarkers(TIOParamsVals& params, uint8_t colorSpace)
{
    RebuildJpegMarkers(params, colorSpace, [](TIOParamsVals& exifParams, std::vector<uint8_t>& block) {
        // The builder is given the marker payload limit.
        return SaveExifToBuffer(exifParams, block, true, markerPayloadLimit);
    });
}
