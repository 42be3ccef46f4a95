/*
 * Tests saving a view's layers to a layers stream and loading them back. The fixture builds layers
 * on the shared view, and `Saved` and `Load` move them through memory streams into fresh views.
 * Some tests write streams by hand with `TQkByteWriter` or patch saved bytes at fixed offsets. The
 * header layout those offsets rely on is a 13-byte signature, then a version at 13, an image
 * format at 17 and a layer count at 21, with records from 25. Every load must either succeed whole
 * or leave the target view and the stream position as they were.
 */
#include "imaging/views/layers/QkLayersStream.h"

#include <algorithm>
#include <cstring>

#include <gtest/gtest.h>

#include "imaging/core/bitmap/QkRawBitmap.h"
#include "imaging/formats/BrelvixIOStartup.h"
#include "imaging/formats/QkFileFormats.h"
#include "imaging/views/layers/QkLayerBytes.h"
#include "imaging/views/tests/StoredBytes.h"
#include "imaging/views/tests/ViewTestSupport.h"
#include "platform/core/ByteReader.h"

namespace {

std::unique_ptr<TQkBitmap> Pattern(int32_t width, int32_t height, TQkPixelFormat format, int32_t seed)
{
    auto bitmap = std::make_unique<TQkBitmap>(width, height, format);
    // Bytes per row: one per pixel for `qk8g`, three otherwise, so a 6-wide RGB row has 18 bytes.
    // Each byte is seed + y*31 + i*7 truncated to 8 bits; for example, seed 90 at y 1 and i 2
    // gives 135.
    const int32_t rowBytes = format == qk8g ? width : width * 3;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t i = 0; i < rowBytes; ++i)
            bitmap->GetScanline(y)[i] = static_cast<uint8_t>(seed + y * 31 + i * 7);
    return bitmap;
}

// A gray image may come back as palette indices into the gray ramp.
void ExpectSamePixels(TQkBitmap& expected, TQkBitmap& actual, TQkPixelFormat format = qkNone)
{
    ASSERT_EQ(actual.GetWidth(), expected.GetWidth());
    ASSERT_EQ(actual.GetHeight(), expected.GetHeight());
    // `qkNone` means the loaded bitmap must keep the expected format; any other value names the
    // format the loader is allowed to return instead.
    ASSERT_EQ(int(actual.GetPixelFormat()), int(format == qkNone ? expected.GetPixelFormat() : format));
    // Row length comes from the expected bitmap, so a `qk8p` result is compared byte for byte as
    // indices against the gray bytes.
    const size_t rowBytes = static_cast<size_t>(expected.GetWidth()) * (expected.GetPixelFormat() == qk8g ? 1 : 3);
    for (int32_t y = 0; y < expected.GetHeight(); ++y)
        EXPECT_EQ(std::memcmp(actual.GetScanline(y), expected.GetScanline(y), rowBytes), 0) << "row " << y;
}

// The layers-stream tests load images through the input/output component,
// whose start-up must be installed before the view tests start the library.
struct TFormatsStartup {
    TFormatsStartup() { InstallBrelvixIOStartup(); }
};

// Base classes are constructed in declaration order, so `TFormatsStartup` installs the
// input/output start-up before `ViewTest`'s constructor runs.
class LayersStreamTest : private TFormatsStartup, public ViewTest {
protected:
    // Layer 0 a pattern; layer 1 placed, named, with application data and
    // an alpha channel; layer 2 its gray mask.
    void BuildThreeLayers(TBrelvixView& target)
    {
        target.Layer(0).Bitmap()->Assign(Pattern(6, 4, qk24RGB, 0).get());
        std::unique_ptr<TQkBitmap> top = Pattern(3, 2, qk24RGB, 90);
        for (int32_t x = 0; x < 3; ++x)
            top->SetAlpha(x, 1, static_cast<uint8_t>(40 * x));
        target.AddLayer(std::move(top));
        TQkLayer& layer = target.Layer(1);
        layer.LayerName = "top layer";
        layer.AppData = {1, 2, 3, 250};
        layer.Left = -2;
        layer.Top = 3;
        layer.OpacityValue = 128;
        layer.LensEnabled = true;
        layer.LensRate = 3.5;
        layer.LensSource = 0;
        layer.ZoomFilter = rfLanczos3;
        layer.OwnZoomFilter = true;
        layer.Selectable = false;
        layer.ShadeOutside = true;
        layer.DisplayWidth = 9;
        // The 8-bit gray layer sits right after layer 1, so `MaskOfPrevious` ties it to that
        // layer.
        target.AddLayer(Pattern(3, 2, qk8g, 200));
        target.Layer(2).MaskOfPrevious = true;
        target.Layer(2).LayerName = "mask";
    }

    std::vector<uint8_t> Saved(TBrelvixView& source, int32_t format)
    {
        TMemoryStream stream;
        source.SaveLayersToStream(stream, format);
        return StreamBytes(stream);
    }

    bool Load(TBrelvixView& target, const std::vector<uint8_t>& bytes)
    {
        TMemoryStream stream;
        RefillStream(stream, bytes);
        return target.LoadLayersFromStream(stream);
    }

    // Bytes of the stream made by BuildThreeLayers.
    std::vector<uint8_t> ThreeLayers(int32_t format)
    {
        BuildThreeLayers(*view);
        return Saved(*view, format);
    }

    TBrelvixView* NewView()
    {
        // The caller owns the returned view and must delete it. It is parented to the fixture's
        // form like the shared view.
        auto* other = new TBrelvixView(form.get());
        other->SetParent(form.get());
        return other;
    }
};

struct TRoundTripCase {
    int32_t Format;
    int32_t HeaderFormat;
    bool KeepsAlpha;
    TQkPixelFormat MaskFormat;
};

TEST_F(LayersStreamTest, RoundTripsKeepLayersPropertiesAndPixels)
{
    const TRoundTripCase cases[] = {
        {LayersImageZlibRaw, LayersImageZlibRaw, true, qk8g},
        {LayersImageRaw, LayersImageRaw, true, qk8g},
        {ioBMP, ioBMP, true, qk8p}, // a palette of grays, as the file holds it
        {ioTIFF, ioPNG, true, qk8g},
    };
    // The layers are built once, and every format case saves the same view.
    BuildThreeLayers(*view);
    for (const TRoundTripCase& test : cases) {
        SCOPED_TRACE(test.Format);
        const std::vector<uint8_t> bytes = Saved(*view, test.Format);
        // The image format field sits at offset 17. A TIFF save is recorded there as PNG, as the
        // case table expects.
        EXPECT_EQ(TByteReader(bytes.data() + 17, 4).I32(), test.HeaderFormat);
        TBrelvixView* loaded = NewView();
        ASSERT_TRUE(Load(*loaded, bytes));
        ASSERT_EQ(loaded->GetLayerCount(), 3);
        // After a load the last layer, index 2, is current.
        EXPECT_EQ(loaded->LayersCurrent(), 2);
        ExpectSamePixels(*view->Layer(0).Bitmap(), *loaded->Layer(0).Bitmap());
        ExpectSamePixels(*view->Layer(1).Bitmap(), *loaded->Layer(1).Bitmap());
        ExpectSamePixels(*view->Layer(2).Bitmap(), *loaded->Layer(2).Bitmap(), test.MaskFormat);
        TQkLayer& top = loaded->Layer(1);
        EXPECT_EQ(top.LayerName, "top layer");
        EXPECT_EQ(top.AppData, (std::vector<uint8_t>{1, 2, 3, 250}));
        EXPECT_EQ(top.Left, -2);
        EXPECT_EQ(top.Top, 3);
        EXPECT_EQ(top.OpacityValue, 128);
        EXPECT_TRUE(top.LensEnabled);
        EXPECT_EQ(top.LensRate, 3.5);
        EXPECT_EQ(top.LensSource, 0);
        EXPECT_EQ(top.ZoomFilter, rfLanczos3);
        EXPECT_TRUE(top.OwnZoomFilter);
        EXPECT_FALSE(top.Selectable);
        EXPECT_TRUE(top.ShadeOutside);
        EXPECT_EQ(top.DisplayWidth, 9);
        EXPECT_TRUE(loaded->Layer(2).MaskOfPrevious);
        // `BuildThreeLayers` never sets these two flags on layer 0, so the loaded background must
        // come back without a box and locked.
        EXPECT_FALSE(loaded->Layer(0).ShowBox);
        EXPECT_TRUE(loaded->Layer(0).Locked);
        if (test.KeepsAlpha) {
            ASSERT_TRUE(top.Bitmap()->HasAlphaChannel());
            EXPECT_EQ(top.Bitmap()->GetAlpha(2, 1), 80);
            EXPECT_EQ(top.Bitmap()->GetAlpha(2, 0), 255);
        }
        // A stream read again writes the same bytes.
        if (test.Format < 0) {
            EXPECT_EQ(Saved(*loaded, test.Format), bytes);
        }
        delete loaded;
    }
}

// The switch of a mask its document turned off goes with the stream, which
// is then written at the version that holds it; without one the stream
// stays at the version every reader knows.
TEST_F(LayersStreamTest, ASwitchedOffMaskIsKeptAtTheVersionThatHoldsIt)
{
    BuildThreeLayers(*view);
    // The version field is at offset 13. Without a switched-off mask the stream stays at
    // `LayersStreamVersion`.
    EXPECT_EQ(TByteReader(Saved(*view, LayersImageRaw).data() + 13, 4).I32(), LayersStreamVersion);
    view->Layer(2).MaskSwitchedOff = true;
    const std::vector<uint8_t> bytes = Saved(*view, LayersImageRaw);
    // Setting `MaskSwitchedOff` on one layer moves the whole stream to
    // `LayersStreamMaskSwitchVersion`.
    EXPECT_EQ(TByteReader(bytes.data() + 13, 4).I32(), LayersStreamMaskSwitchVersion);
    TBrelvixView* loaded = NewView();
    ASSERT_TRUE(Load(*loaded, bytes));
    ASSERT_EQ(loaded->GetLayerCount(), 3);
    EXPECT_TRUE(loaded->Layer(2).MaskSwitchedOff);
    // The switch is stored per layer, so layer 1 must not pick it up.
    EXPECT_FALSE(loaded->Layer(1).MaskSwitchedOff);
    EXPECT_EQ(loaded->Layer(1).LayerName, "top layer");
    EXPECT_EQ(Saved(*loaded, LayersImageRaw), bytes);
    delete loaded;
}

// A layer of every pixel format, with an alpha channel of every level,
// comes back from a PNG, BMP, Targa, JPEG 2000 (both containers) or Photoshop image block with
// its colours and its alpha.
TEST_F(LayersStreamTest, FileBlocksKeepEveryLayersColoursAndAlpha)
{
    view->Layer(0).Bitmap()->Assign(Pattern(6, 4, qk24RGB, 0).get());
    // Each layer starts as the same 24-bit pattern and is converted, so the 1-bit, gray and
    // palette layers hold whatever that conversion produced.
    for (const TQkPixelFormat format : {qk1g, qk8g, qk8p, qk24RGB}) {
        std::unique_ptr<TQkBitmap> bitmap = Pattern(9, 3, qk24RGB, 7);
        ASSERT_TRUE(bitmap->ConvertToPixelFormat(format));
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 9; ++x)
                bitmap->SetAlpha(x, y, static_cast<uint8_t>(x * 31 + y));
        view->AddLayer(std::move(bitmap));
    }
    // Every file format round-trips the same four layers into a new view.
    for (const int32_t format : {ioPNG, ioBMP, ioTGA, ioJP2, ioJ2K, ioPSD}) {
        SCOPED_TRACE(format);
        TBrelvixView* loaded = NewView();
        ASSERT_TRUE(Load(*loaded, Saved(*view, format)));
        ASSERT_EQ(loaded->GetLayerCount(), view->GetLayerCount());
        // Layer 0 is skipped because it was given no alpha.
        for (int32_t layer = 1; layer < view->GetLayerCount(); ++layer) {
            TQkBitmap& expected = *view->Layer(layer).Bitmap();
            TQkBitmap& actual = *loaded->Layer(layer).Bitmap();
            SCOPED_TRACE(int(expected.GetPixelFormat()));
            ASSERT_EQ(actual.GetWidth(), 9);
            ASSERT_EQ(actual.GetHeight(), 3);
            for (int32_t y = 0; y < 3; ++y)
                for (int32_t x = 0; x < 9; ++x) {
                    const TRGBPixel want = expected.GetPixelRGB(x, y);
                    const TRGBPixel got = actual.GetPixelRGB(x, y);
                    // Colours are compared through `GetPixelRGB`, so 1-bit, gray and palette
                    // layers are judged by colour rather than by stored bytes.
                    EXPECT_TRUE(got.r == want.r && got.g == want.g && got.b == want.b) << x << "," << y;
                    EXPECT_EQ(actual.GetAlpha(x, y), expected.GetAlpha(x, y)) << x << "," << y;
                }
        }
        delete loaded;
    }
}

// The 1 x 1 layout as written by hand from the stream's table: header,
// one 57-byte record without name and data, then the raw image's size and
// record; the stored offset is the position of that size field.
TEST_F(LayersStreamTest, OnePixelStreamMatchesTheGoldenFile)
{
    const std::vector<uint8_t> golden = FixtureBytes("layers", "layers-1x1.bin");
    ASSERT_GT(golden.size(), 86u);
    // The signature takes the first 13 bytes, so the header fields start at offset 13.
    EXPECT_EQ(std::string(golden.begin(), golden.begin() + 13), "BRELVIXLAYERS");
    TByteReader header(golden.data() + 13, 12);
    // The golden file is written at version 6, in raw format, with a count of 1.
    EXPECT_EQ(header.I32(), 6);
    EXPECT_EQ(header.I32(), LayersImageRaw);
    EXPECT_EQ(header.I32(), 1);
    // The 8-byte offset at 25 + 49 is read as low and high 32-bit halves. The low half is 82 = 25
    // header bytes + 57 record bytes, and the high half is 0.
    TByteReader offset(golden.data() + 25 + 49, 8);
    EXPECT_EQ(offset.U32(), 82u);
    EXPECT_EQ(offset.U32(), 0u);
    // The image size at 82 takes 4 bytes, so the raw image runs from 86 to the end.
    EXPECT_EQ(TByteReader(golden.data() + 82, 4).U32(), golden.size() - 86);

    // A 1 x 1 pattern with seed 0x40 is saved and must match the golden file byte for byte.
    view->Layer(0).Bitmap()->Assign(Pattern(1, 1, qk24RGB, 0x40).get());
    EXPECT_EQ(Saved(*view, LayersImageRaw), golden);
    TBrelvixView* loaded = NewView();
    ASSERT_TRUE(Load(*loaded, golden));
    ExpectSamePixels(*view->Layer(0).Bitmap(), *loaded->Layer(0).Bitmap());
}

// A version-2 record lacks everything from the lens source on but the
// display size and the offset; those fields keep what the layer had.
TEST_F(LayersStreamTest, VersionTwoLeavesNewerFieldsAsTheyWere)
{
    // The name and lens source set here lie outside a version-2 record, so a load must leave them
    // alone on layer 0.
    view->Layer(0).LayerName = "kept";
    view->Layer(0).LensSource = 0;
    TMemoryStream rawImage;
    SaveRawToStream(*Pattern(2, 2, qk24RGB, 5), rawImage);
    TQkByteWriter stream;
    stream.Bytes(reinterpret_cast<const uint8_t*>("BRELVIXLAYERS"), 13);
    stream.Int32(2);
    stream.Int32(LayersImageRaw);
    stream.Int32(2);
    // A version-2 record is 43 bytes: five flags (5), two single bytes (2), four int32s (16), one
    // double (8), a display width and height (8) and two 32-bit offset halves (4).
    const size_t recordSize = 43;
    // Each block is a 4-byte size followed by the raw image bytes.
    const size_t blockSize = 4 + static_cast<size_t>(rawImage.Size());
    for (int32_t layer = 0; layer < 2; ++layer) {
        // The blocks follow the header and both records. Layer 0's block is at 25 + 86 = 111, and
        // layer 1's is one block later.
        const size_t imageAt = 25 + 2 * recordSize + static_cast<size_t>(layer) * blockSize;
        stream.Flag(true); // Visible
        stream.Flag(false); // ShowBox
        stream.Int32(200); // Opacity
        stream.Int32(layer * 4); // Left
        stream.Int32(1); // Top
        stream.Flag(false); // ClipToBackground
        stream.Flag(layer == 0); // Locked
        stream.Flag(false); // LensEnabled
        stream.Double(2.5); // LensRate
        stream.Byte(1); // LensShape
        stream.Byte(0); // BlendOperation
        stream.Int32(0); // DisplayWidth
        stream.Int32(0); // DisplayHeight
        stream.UInt32(static_cast<uint32_t>(imageAt));
        // High half of the 64-bit offset.
        stream.UInt32(0);
    }
    // Each record names an image block of its own.
    for (int32_t layer = 0; layer < 2; ++layer) {
        stream.UInt32(static_cast<uint32_t>(rawImage.Size()));
        stream.Bytes(static_cast<const uint8_t*>(rawImage.Memory()), static_cast<size_t>(rawImage.Size()));
    }

    ASSERT_TRUE(Load(*view, stream.Data()));
    ASSERT_EQ(view->GetLayerCount(), 2);
    TQkLayer& background = view->Layer(0);
    EXPECT_EQ(background.LayerName, "kept");
    EXPECT_EQ(background.LensSource, 0);
    EXPECT_EQ(background.OpacityValue, 200);
    TQkLayer& added = view->Layer(1);
    // Layer 1 is created by the load, so fields outside the version-2 record show a fresh layer's
    // values: an empty name, selectable, not a mask, and lens source 1.
    EXPECT_EQ(added.Left, 4);
    EXPECT_EQ(added.LensRate, 2.5);
    EXPECT_EQ(added.LensSource, 1);
    EXPECT_TRUE(added.LayerName.empty());
    EXPECT_TRUE(added.Selectable);
    EXPECT_FALSE(added.MaskOfPrevious);
    EXPECT_EQ(added.Bitmap()->GetWidth(), 2);
}

TEST_F(LayersStreamTest, CountZeroIsNoLayersStreamButLoadsToLayerZero)
{
    BuildThreeLayers(*view);
    view->AddLayer(Pattern(2, 2, qk24RGB, 1));
    view->AddLayer(Pattern(2, 2, qk24RGB, 2));
    // Five layers exist before the load, which must reduce them to one.
    ASSERT_EQ(view->GetLayerCount(), 5);
    TQkByteWriter header;
    header.Bytes(reinterpret_cast<const uint8_t*>("BRELVIXLAYERS"), 13);
    header.Int32(6);
    header.Int32(LayersImageRaw);
    // A count of zero makes an otherwise valid header.
    header.Int32(0);
    TMemoryStream stream;
    RefillStream(stream, header.Data());
    // `IsLayersStream` rejects a count of zero and rewinds the stream to where it started.
    EXPECT_FALSE(IsLayersStream(stream));
    EXPECT_EQ(stream.Position(), 0);
    // `LoadLayersFromStream` still accepts the stream: it drops every layer but 0 and keeps layer
    // 0's 6-pixel-wide bitmap.
    EXPECT_TRUE(view->LoadLayersFromStream(stream));
    EXPECT_EQ(view->GetLayerCount(), 1);
    EXPECT_EQ(view->LayersCurrent(), 0);
    EXPECT_EQ(view->Layer(0).Bitmap()->GetWidth(), 6);
}

TEST_F(LayersStreamTest, LoadingIntoFiveLayersLeavesTheStreamsCount)
{
    const std::vector<uint8_t> bytes = ThreeLayers(LayersImageZlibRaw);
    TMemoryStream probe;
    RefillStream(probe, bytes);
    EXPECT_TRUE(IsLayersStream(probe));
    TBrelvixView* target = NewView();
    for (int32_t i = 0; i < 4; ++i)
        target->AddLayer(Pattern(4, 4, qk24RGB, i));
    ASSERT_EQ(target->GetLayerCount(), 5);
    // The stream's count of three replaces the target's five layers.
    ASSERT_TRUE(Load(*target, bytes));
    EXPECT_EQ(target->GetLayerCount(), 3);
    // The image bitmap follows the current layer, 2, while the image width follows the 6-wide
    // background.
    EXPECT_EQ(target->GetImageBitmap(), target->Layer(2).Bitmap());
    EXPECT_EQ(target->Geometry().ImageWidth, 6);
    delete target;
}

// The view a failed load leaves: its two layers exactly as they were.
void ExpectUntouched(TBrelvixView& target, TQkBitmap& background)
{
    ASSERT_EQ(target.GetLayerCount(), 2);
    EXPECT_EQ(target.Layer(1).LayerName, "before");
    ExpectSamePixels(background, *target.Layer(0).Bitmap());
}

TEST_F(LayersStreamTest, EveryTruncationIsRefusedWithTheViewUnchanged)
{
    for (const int32_t format : {LayersImageZlibRaw, LayersImageRaw}) {
        SCOPED_TRACE(format);
        const std::vector<uint8_t> bytes = ThreeLayers(format);
        TBrelvixView* target = NewView();
        std::unique_ptr<TQkBitmap> background = Pattern(5, 5, qk24RGB, 9);
        target->Layer(0).Bitmap()->Assign(background.get());
        target->AddLayer(Pattern(2, 2, qk24RGB, 3));
        target->Layer(1).LayerName = "before";
        // Every proper prefix, from empty to one byte short, must fail and rewind the stream to 0.
        for (size_t length = 0; length < bytes.size(); ++length) {
            TMemoryStream stream;
            RefillStream(stream, std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(length)));
            ASSERT_FALSE(target->LoadLayersFromStream(stream)) << "length " << length;
            EXPECT_EQ(stream.Position(), 0);
        }
        // The view is checked once, after all the prefixes, so no failed attempt left any change
        // behind.
        ExpectUntouched(*target, *background);
        delete target;
    }
}

struct TMalformedCase {
    const char* Name;
    // Changes a valid -2 stream of the three layers.
    std::function<void(std::vector<uint8_t>&)> Spoil;
};

// Writes `value` little-endian; for example, -1 becomes four 0xFF bytes and 0x01020304 becomes 04
// 03 02 01.
void PutInt32(std::vector<uint8_t>& bytes, size_t at, int32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
}

// Where layer 1's block offset lies: its record follows layer 0's 57
// bytes, its name and application data before its last 7 fields.
size_t SecondOffsetAt(const std::vector<uint8_t>& b)
{
    // Layer 1's record starts after the 25-byte header and layer 0's 57-byte record, which holds
    // no name or data.
    const size_t record = 25 + 57;
    const size_t name = TByteReader(b.data() + record + 38, 4).U32();
    const size_t data = TByteReader(b.data() + record + 42 + name, 4).U32();
    // With "top layer" (9 bytes) and 4 bytes of application data, the offset lies at 82 + 49 + 9 +
    // 4 = 144.
    return record + 49 + name + data;
}

// Layer 0's record starts at 25; its name length at 25 + 38, its
// application-data size 4 bytes later, its offset at 25 + 49. A block is
// read up to where the next one starts.
TEST_F(LayersStreamTest, MalformedStreamsAreRefusedWithTheViewUnchanged)
{
    // Each case spoils a copy of the same valid stream in one place. The loader must refuse it and
    // leave the target as it was.
    const TMalformedCase cases[] = {
        {"wrong signature", [](std::vector<uint8_t>& b) { b[0] = 'X'; }},
        {"version 0", [](std::vector<uint8_t>& b) { PutInt32(b, 13, 0); }},
        {"negative count", [](std::vector<uint8_t>& b) { PutInt32(b, 21, -1); }},
        {"count past the bytes", [](std::vector<uint8_t>& b) { PutInt32(b, 21, 0x7FFFFFFF); }},
        {"negative name length", [](std::vector<uint8_t>& b) { PutInt32(b, 25 + 38, -5); }},
        {"name past the end", [](std::vector<uint8_t>& b) { PutInt32(b, 25 + 38, 0x7FFFFFF0); }},
        {"data size past the end", [](std::vector<uint8_t>& b) { PutInt32(b, 25 + 42, 0x7FFFFFF0); }},
        {"unknown zoom filter", [](std::vector<uint8_t>& b) { b[25 + 36] = 200; }},
        {"offset past the end", [](std::vector<uint8_t>& b) { PutInt32(b, 25 + 49, 0x7FFFFFF0); }},
        {"negative offset", [](std::vector<uint8_t>& b) { PutInt32(b, 25 + 53, -1); }},
        {"offset onto the header", [](std::vector<uint8_t>& b) { PutInt32(b, 25 + 49, 0); }},
        {"image size past the end",
         [](std::vector<uint8_t>& b) {
             // The first record's low offset half gives the position of layer 0's image size
             // field.
             const size_t at = TByteReader(b.data() + 25 + 49, 4).U32();
             PutInt32(b, at, 0x7FFFFFF0);
         }},
        {"garbage image",
         [](std::vector<uint8_t>& b) {
             const size_t at = TByteReader(b.data() + 25 + 49, 4).U32();
             // 36 bytes of image data just after the size field are overwritten, while the size
             // stays as written.
             std::fill(b.begin() + static_cast<ptrdiff_t>(at) + 4, b.begin() + static_cast<ptrdiff_t>(at) + 40, 0xEE);
         }},
        {"unknown image format", [](std::vector<uint8_t>& b) { PutInt32(b, 17, 99); }},
        {"two records share a block",
         [](std::vector<uint8_t>& b) { std::copy_n(b.begin() + 25 + 49, 8, b.begin() + SecondOffsetAt(b)); }},
        {"image size into the next block",
         [](std::vector<uint8_t>& b) {
             const size_t at = TByteReader(b.data() + 25 + 49, 4).U32();
             // Making the size one byte larger makes the block reach into the next block.
             PutInt32(b, at, TByteReader(b.data() + at, 4).I32() + 1);
         }},
    };
    const std::vector<uint8_t> valid = ThreeLayers(LayersImageRaw);
    TBrelvixView* target = NewView();
    std::unique_ptr<TQkBitmap> background = Pattern(5, 5, qk24RGB, 9);
    target->Layer(0).Bitmap()->Assign(background.get());
    target->AddLayer(Pattern(2, 2, qk24RGB, 3));
    target->Layer(1).LayerName = "before";
    // The same target is reused, so each refusal must leave it exactly as the previous one did.
    for (const TMalformedCase& test : cases) {
        SCOPED_TRACE(test.Name);
        std::vector<uint8_t> bytes = valid;
        test.Spoil(bytes);
        EXPECT_FALSE(Load(*target, bytes));
        ExpectUntouched(*target, *background);
    }
    delete target;
}

// A compressed image that inflates past the decode limit is refused
// before it is decoded.
TEST_F(LayersStreamTest, ImagesPastTheDecodeLimitAreRefused)
{
    const std::vector<uint8_t> bytes = ThreeLayers(LayersImageZlibRaw);
    const int64_t limit = DecodePixelLimit;
    // Layer 0 is 6 x 4 = 24 pixels, which exceeds a limit of 20, so the load must fail while the
    // target keeps its single layer.
    DecodePixelLimit = 20;
    TBrelvixView* target = NewView();
    EXPECT_FALSE(Load(*target, bytes));
    EXPECT_EQ(target->GetLayerCount(), 1);
    // The limit is restored before the second load, and with it restored the same bytes load.
    DecodePixelLimit = limit;
    EXPECT_TRUE(Load(*target, bytes));
    delete target;
}

} // namespace
