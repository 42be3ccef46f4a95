#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imaging/core/metadata/QkExifBlocks.h"
#include "imaging/core/metadata/QkExifParams.h"
#include "imaging/core/metadata/QkIOParams.h"
#include "imaging/core/metadata/QkMarkerList.h"
#include "imaging/formats/QkJpegMarkerSteps.h"
#include "imaging/formats/tests/CodecTestFiles.h"

namespace {

// Joins the pieces in order, for building marker bodies.
TBytes Concat(std::initializer_list<TBytes> parts)
{
    TBytes all;
    for (const TBytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The 14-byte prefix, its closing zero included, that starts every APP13 body these tests build.
const TBytes photoshopHeader = {'P', 'h', 'o', 't', 'o', 's', 'h', 'o', 'p', ' ', '3', '.', '0', 0};
// The resource signature and two-byte ID that UpdateJpegResolution looks for. The last case below
// uses ID bytes 04 04 to check that another resource is left alone.
const TBytes resolutionTag = {'8', 'B', 'I', 'M', 0x03, 0xED};
const TBytes sixteenBytes(16, 0xAA);

// Big-endian: Size32(16) gives 00 00 00 10.
TBytes Size32(uint32_t size) { return {uint8_t(size >> 24), uint8_t(size >> 16), uint8_t(size >> 8), uint8_t(size)}; }

TBytes Marker(const TQkMarkerList& markers, int32_t index)
{
    const uint8_t* data = markers.GetMarkerData(index);
    return TBytes(data, data + markers.GetMarkerLength(index));
}

void AddMarker(TQkMarkerList& markers, uint8_t type, const TBytes& data)
{
    // The length is narrowed to 16 bits; every body here is far shorter than that.
    markers.AddMarker(type, data.data(), static_cast<uint16_t>(data.size()));
}

TEST(JpegResolution, WritesTheResolutionBehindEmptyAndNamedResourceNames)
{
    // The body written for 150 and 72: 0x0096 is 150 and 0x0048 is 72, each a 16-bit whole part
    // followed by a zero fraction and then the bytes 0,1,0,1.
    const TBytes expected = {0x00, 0x96, 0x00, 0x00, 0, 1, 0, 1, 0x00, 0x48, 0x00, 0x00, 0, 1, 0, 1};
    // The name is a length byte and its text, padded to an even length.
    for (const TBytes& name : {TBytes{0, 0}, TBytes{2, 'a', 'b', 0}, TBytes{3, 'a', 'b', 'c'}}) {
        TQkMarkerList markers;
        AddMarker(markers, JpegApp1, {1, 2, 3});
        AddMarker(markers, JpegApp13, Concat({photoshopHeader, resolutionTag, name, Size32(16), sixteenBytes}));
        UpdateJpegResolution(markers, 150, 72);
        const TBytes data = Marker(markers, 1);
        // Where the body starts: 14 + 6 + the name's length + 4 size bytes. For the name
        // {2,'a','b',0} that is 28, and the 16 bytes from there are compared.
        const size_t body = photoshopHeader.size() + resolutionTag.size() + name.size() + 4;
        EXPECT_EQ(TBytes(data.begin() + long(body), data.end()), expected) << int(name[0]);
        EXPECT_EQ(Marker(markers, 0), (TBytes{1, 2, 3}));
    }
}

TEST(JpegResolution, LeavesResourcesThatDoNotFitTheMarkerAlone)
{
    // In each case the resource cannot be read within the marker: it ends early, it declares a
    // size far larger than the marker or smaller than 16, or it has another ID. The update must
    // leave the bytes exactly as given.
    const TBytes cases[] = {
        Concat({photoshopHeader, resolutionTag}), // no name byte
        Concat({photoshopHeader, resolutionTag, {0xFF, 'a'}}), // name past the end
        Concat({photoshopHeader, resolutionTag, {0, 0}, {0, 0}}), // size cut
        Concat({photoshopHeader, resolutionTag, {0, 0}, Size32(16), TBytes(15)}), // body cut
        Concat({photoshopHeader, resolutionTag, {0, 0}, Size32(0xFFFFFFF0), sixteenBytes}),
        Concat({photoshopHeader, resolutionTag, {0, 0}, Size32(15), sixteenBytes}), // too small
        Concat({photoshopHeader, {'8', 'B', 'I', 'M', 0x04, 0x04}, {0, 0}, Size32(16), sixteenBytes}),
    };
    for (const TBytes& data : cases) {
        TQkMarkerList markers;
        AddMarker(markers, JpegApp13, data);
        UpdateJpegResolution(markers, 150, 150);
        // The data size identifies which case failed.
        EXPECT_EQ(Marker(markers, 0), data) << data.size();
    }
}

} // namespace

class JpegMetadata : public ::testing::Test {
protected:
    // A block that says which build it came from.
    TQkExifBlockBuilder FakeExif(uint8_t generation)
    {
        // The block's last byte records which call built it, and returning true reports that a
        // block was made.
        return [generation](TIOParamsVals&, TBytes& block) {
            block = {'E', 'x', 'i', 'f', 0, 0, generation};
            return true;
        };
    }
    TIOParamsVals params{nullptr};
    // Declared after params so it binds to the live list: markers added here are the ones
    // RebuildJpegMarkers reads and rewrites.
    TQkMarkerList& markers = params.JpegMarkerList;
};

namespace {

TEST_F(JpegMetadata, ExifIsReplacedNotDuplicated)
{
    // With Exif data present, each rebuild replaces the Exif APP1. After two rebuilds only
    // generation 2 remains, now placed after the 0xE2 marker.
    params.ExifHasExifData = true;
    AddMarker(markers, JpegApp1, {'E', 'x', 'i', 'f', 0, 0, 0});
    AddMarker(markers, 0xE2, {9});
    RebuildJpegMarkers(params, params.JpegColorSpace, FakeExif(1));
    RebuildJpegMarkers(params, params.JpegColorSpace, FakeExif(2));
    ASSERT_EQ(markers.GetCount(), 2);
    EXPECT_EQ(markers.GetMarkerType(0), 0xE2);
    EXPECT_EQ(Marker(markers, 1), (TBytes{'E', 'x', 'i', 'f', 0, 0, 2}));
}

TEST_F(JpegMetadata, ExifIsLeftAsItWasWithoutExifDataOrBlock)
{
    AddMarker(markers, JpegApp1, {'E', 'x', 'i', 'f', 0, 0, 0});
    // The first rebuild runs with ExifHasExifData false. The second runs with it set but with a
    // builder that returns false. Neither rebuild touches the generation-0 marker.
    RebuildJpegMarkers(params, params.JpegColorSpace, FakeExif(1));
    params.ExifHasExifData = true;
    RebuildJpegMarkers(params, params.JpegColorSpace, [](TIOParamsVals&, TBytes&) { return false; });
    ASSERT_EQ(markers.GetCount(), 1);
    EXPECT_EQ(Marker(markers, 0), (TBytes{'E', 'x', 'i', 'f', 0, 0, 0}));
}

TEST_F(JpegMetadata, XmpIsReplacedAndDeletedWhenEmpty)
{
    params.XmpInfo = "<x:xmpmeta>old</x:xmpmeta>";
    // Built from the old text, so the rebuild finds an existing XMP segment to replace.
    AddMarker(markers, JpegApp1, BuildXMPSegment(params));
    params.XmpInfo = "<x:xmpmeta>new</x:xmpmeta>";
    RebuildJpegMarkers(params, params.JpegColorSpace, FakeExif(0));
    ASSERT_EQ(markers.GetCount(), 1);
    EXPECT_EQ(Marker(markers, 0), BuildXMPSegment(params));
    // Empty XMP deletes the segment rather than writing an empty one.
    params.XmpInfo.clear();
    RebuildJpegMarkers(params, params.JpegColorSpace, FakeExif(0));
    EXPECT_EQ(markers.GetCount(), 0);
}

TEST_F(JpegMetadata, IptcIsAppendedReplacesTheFirstApp13OrDeletesIt)
{
    const uint8_t caption[] = {'h', 'i'};
    // There is no APP13 yet, so the IPTC marker is appended and becomes the only marker.
    params.IptcInfo.AddItem(2, 120, 2, caption);
    RebuildJpegMarkers(params, params.JpegColorSpace, FakeExif(0));
    ASSERT_EQ(markers.GetCount(), 1);
    EXPECT_EQ(Marker(markers, 0), params.IptcInfo.SaveToBuffer(true));

    // This APP13 comes second. The rebuild rewrites only the first APP13, the IPTC at index 0, and
    // leaves {7} behind it.
    AddMarker(markers, JpegApp13, {7});
    params.IptcInfo.AddItem(2, 25, 2, caption);
    RebuildJpegMarkers(params, params.JpegColorSpace, FakeExif(0));
    ASSERT_EQ(markers.GetCount(), 2);
    EXPECT_EQ(Marker(markers, 0), params.IptcInfo.SaveToBuffer(true));
    EXPECT_EQ(Marker(markers, 1), TBytes{7});

    // Cleared IPTC deletes the first APP13. That is now {7}'s predecessor, so {7} remains as the
    // only marker.
    params.IptcInfo.Clear();
    RebuildJpegMarkers(params, params.JpegColorSpace, FakeExif(0));
    ASSERT_EQ(markers.GetCount(), 1);
    EXPECT_EQ(Marker(markers, 0), TBytes{7});
}

TEST_F(JpegMetadata, LoadedIptcIsKeptUntilTheUserChangesIt)
{
    AddMarker(markers, JpegApp13, {7});
    // An APP13 body holding one empty resource with ID bytes 04 04. Loading it, rather than adding
    // items, must not cause the rebuild to overwrite the existing {7} marker.
    const TBytes loaded = Concat({photoshopHeader, {'8', 'B', 'I', 'M', 0x04, 0x04, 0, 0, 0, 0, 0, 0}});
    params.IptcInfo.LoadFromBuffer(loaded.data(), int64_t(loaded.size()));
    RebuildJpegMarkers(params, params.JpegColorSpace, FakeExif(0));
    ASSERT_EQ(markers.GetCount(), 1);
    EXPECT_EQ(Marker(markers, 0), TBytes{7});
}

} // namespace
