/*
 * Checks whether the stream at its current position holds a TIFF, a camera raw TIFF or an HD Photo
 * file. Each check reads the header and the first directory, then tests tags from that directory.
 * Probe wraps every test so that the stream position is restored afterwards, whether loading
 * succeeded or failed. A header or directory that cannot be loaded makes every test answer false.
 */
#include <initializer_list>

#include "imaging/core/metadata/QkTIFFHandler.h"
#include "imaging/formats/tiff/QkTiff.h"
#include "imaging/formats/tiff/TiffDirectory.h"
#include "imaging/formats/tiff/TiffTags.h"
#include "platform/core/Streams.h"

namespace {

constexpr uint16_t CameraRawMarkerTag = 37398;
constexpr uint16_t DngVersionTag = 50706;
constexpr uint32_t CfaPhotometric = 32803;
constexpr uint32_t LinearRawPhotometric = 34892;
constexpr int64_t SmallImage = 200;
// A big-endian header followed by this byte starts another format.
constexpr uint8_t ForeignMarker = 0xBA;

// The header and first directory of the data at the position, which the
// caller restores.
struct TFirstDirectory {
    // The byte order is not known yet, so the directory starts as little-endian and Load replaces
    // it once the header has been read.
    explicit TFirstDirectory(TStream& stream) : Start(stream.Position()), Directory(stream, Start, true) {}

    bool Load(TStream& stream)
    {
        Size = stream.Size() - Start;
        uint32_t first = 0;
        // The data must be longer than the 8-byte header, and the first directory's offset must
        // lie inside the data.
        if (Size <= 8 || !ReadTiffHeader(stream, Intel, first) || first >= Size)
            return false;
        Directory = TTiffDirectory(stream, Start, Intel);
        return Directory.Load(first);
    }

    int64_t Start;
    int64_t Size = 0;
    bool Intel = true;
    TTiffDirectory Directory;
};

template <typename Test>
bool Probe(TStream& stream, Test test)
{
    TFirstDirectory first(stream);
    const bool answer = first.Load(stream) && test(first);
    stream.SetPosition(first.Start);
    return answer;
}

bool HasAll(const TTiffDirectory& directory, std::initializer_list<uint16_t> tags)
{
    for (const uint16_t tag : tags)
        if (!directory.Has(tag))
            return false;
    return true;
}

} // namespace

bool IsTiffStream(TStream& stream)
{
    return Probe(stream, [](TFirstDirectory& first) {
        uint8_t ninth = 0;
        // Only a big-endian header followed by the marker byte is refused as another format.
        const bool foreign = !first.Intel && first.Directory.ReadAt(8, &ninth, 1) && ninth == ForeignMarker;
        return !foreign && HasAll(first.Directory, {ImageWidthTag, ImageLengthTag});
    });
}

bool IsCameraRawTiff(TStream& stream)
{
    return Probe(stream, [](TFirstDirectory& first) {
        const TTiffDirectory& directory = first.Directory;
        const TTiffEntry* dng = directory.Find(DngVersionTag);
        // A four-byte DNG version tag alone is enough to identify a camera raw file.
        if (dng && dng->Type == ttByte && dng->Count == 4)
            return true;
        const TTiffEntry* photometric = directory.Find(PhotometricTag);
        if (photometric && photometric->Type == ttShort && photometric->Count == 1) {
            const uint32_t value = directory.Word(photometric->Field);
            if (value == CfaPhotometric || value == LinearRawPhotometric)
                return true;
        }
        // Otherwise the file needs both tags and a first image smaller than 200 in each dimension.
        // A missing width or length defaults to 200 and fails the test.
        return HasAll(directory, {SubIfdsTag, CameraRawMarkerTag}) &&
            directory.Integer(ImageWidthTag, SmallImage) < SmallImage &&
            directory.Integer(ImageLengthTag, SmallImage) < SmallImage;
    });
}

bool IsHdPhotoStream(TStream& stream)
{
    return Probe(stream, [](TFirstDirectory& first) {
        // All five tags must be present, and the header must be little-endian.
        return first.Intel && HasAll(first.Directory, {48256, 48257, 48129, 48320, 48321});
    });
}
