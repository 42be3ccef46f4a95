/*
 * Gathers what jxrlib's encoder can store out of the params' EXIF: the EXIF and GPS directories
 * and seven text tags, then hands them to the encoder. BuildHdPhotoMetadata saves the EXIF to a
 * TIFF block and reads it back. It copies each subdirectory out on its own and collects the
 * non-empty ASCII tags. A failure, or a big-endian block, gives empty metadata. SetHdPhotoMetadata
 * passes the blocks and points the descriptive slots into the texts' own buffers.
 */
#include "imaging/formats/jxr/QkHdPhotoMetadata.h"

#include <algorithm>
#include <exception>
#include <memory>

#include "imaging/core/metadata/QkExifParams.h"
#include "imaging/core/metadata/QkIOParams.h"
#include "imaging/core/metadata/QkTIFFHandler.h"
#include "imaging/core/support/QkStreams.h"
#include "platform/core/Streams.h"

namespace {

constexpr uint16_t ExifDirectoryTag = 34665;
constexpr uint16_t GpsDirectoryTag = 34853;
constexpr uint16_t DescriptiveTags[] = {270, 271, 272, 305, 306, 315, 33432};

// Empty when the tag is absent or is not a subdirectory. Otherwise the subdirectory is rewritten
// on its own into memory and returned as bytes.
std::vector<uint8_t> DirectoryBlock(const TQkTIFFHandler& handler, const TQkTIFFTagList& page, uint16_t tag)
{
    const int index = TQkTIFFHandler::FindTag(page, tag);
    if (index < 0 || !page[index].IsSubDirectory)
        return {};
    TMemoryStream block;
    handler.WriteDirectory(block, page[index].SubDirectory);
    const auto* bytes = static_cast<const uint8_t*>(block.Memory());
    return {bytes, bytes + block.Size()};
}

// The text up to its first NUL.
std::string TextOf(const TQkTIFFEntry& entry)
{
    const uint8_t* bytes = entry.ValueBytes();
    // A value of four bytes or fewer sits inside the entry, which ValueBytes points at; a longer
    // one spans the whole of Data.
    const size_t size = entry.ValueSize() > 4 ? entry.Data.size() : size_t(entry.ValueSize());
    return {bytes, std::find(bytes, bytes + size, uint8_t(0))};
}

// Covers exactly the tags of DescriptiveTags; any other tag gives null.
DPKPROPVARIANT* SlotOf(DESCRIPTIVEMETADATA& descriptive, uint16_t tag)
{
    switch (tag) {
    case 270: return &descriptive.pvarImageDescription;
    case 271: return &descriptive.pvarCameraMake;
    case 272: return &descriptive.pvarCameraModel;
    case 305: return &descriptive.pvarSoftware;
    case 306: return &descriptive.pvarDateTime;
    case 315: return &descriptive.pvarArtist;
    case 33432: return &descriptive.pvarCopyright;
    default: return nullptr;
    }
}

} // namespace

TQkHdPhotoMetadata BuildHdPhotoMetadata(TIOParamsVals& params)
{
    std::vector<uint8_t> block;
    // Without EXIF data, or when saving it fails, the result is empty metadata.
    if (!params.ExifHasExifData || !SaveExifToBuffer(params, block, false))
        return {};
    try {
        TQkMemStream stream(block.data(), int64_t(block.size()));
        const std::unique_ptr<TQkTIFFHandler> handler = TQkTIFFHandler::CreateFromStream(stream);
        // jxrlib copies the directories as little-endian ones.
        if (handler->PageCount() == 0 || handler->BigEndian())
            return {};
        const TQkTIFFTagList& page = handler->Page(0);
        TQkHdPhotoMetadata metadata{DirectoryBlock(*handler, page, ExifDirectoryTag),
                                    DirectoryBlock(*handler, page, GpsDirectoryTag),
                                    {}};
        // Texts follow DescriptiveTags' order and are kept only when ASCII and non-empty.
        for (const uint16_t tag : DescriptiveTags) {
            const int index = TQkTIFFHandler::FindTag(page, tag);
            if (index >= 0 && page[index].Type == ttAscii && !TextOf(page[index]).empty())
                metadata.Texts.emplace_back(tag, TextOf(page[index]));
        }
        // jxrlib's container writer asserts when every text fits inside its
        // directory entry (four bytes with the NUL): one is padded with
        // blanks to lie outside.
        const auto inside = [](const auto& text) { return text.second.size() < 4; };
        // For example, the texts "abc" and "x" become "abc " and "x".
        if (!metadata.Texts.empty() && std::all_of(metadata.Texts.begin(), metadata.Texts.end(), inside))
            metadata.Texts.front().second.resize(4, ' ');
        return metadata;
    } catch (const std::exception&) {
        return {};
    }
}

bool SetHdPhotoMetadata(PKImageEncode& encoder, TQkHdPhotoMetadata& metadata)
{
    // Each block is passed only when it is non-empty, and a failure stops before the rest are set.
    if (!metadata.Exif.empty() &&
        PKImageEncode_SetEXIFMetadata_WMP(&encoder, metadata.Exif.data(), U32(metadata.Exif.size())) != WMP_errSuccess)
        return false;
    if (!metadata.Gps.empty() &&
        PKImageEncode_SetGPSInfoMetadata_WMP(&encoder, metadata.Gps.data(), U32(metadata.Gps.size())) != WMP_errSuccess)
        return false;
    if (metadata.Texts.empty())
        return true;
    DESCRIPTIVEMETADATA descriptive{};
    // Texts only hold tags from DescriptiveTags, so SlotOf finds a slot for each; slots not named
    // by any text stay zeroed.
    for (auto& [tag, text] : metadata.Texts) {
        DPKPROPVARIANT* slot = SlotOf(descriptive, tag);
        slot->vt = DPKVT_LPSTR;
        // The slot points into the text's own buffer, so metadata must stay alive across the call.
        slot->VT.pszVal = text.data();
    }
    return encoder.SetDescriptiveMetadata(&encoder, &descriptive) == WMP_errSuccess;
}
