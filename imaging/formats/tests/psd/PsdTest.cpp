#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <zlib.h>

#include "imaging/core/metadata/QkIOParams.h"
#include "imaging/formats/QkPackBits.h"
#include "imaging/formats/jpeg/QkJpeg.h"
#include "imaging/formats/psd/QkLayerData.h"
#include "imaging/formats/psd/QkPsd.h"
#include "imaging/formats/psd/QkPsdLayout.h"
#include "imaging/formats/tests/CodecTestFiles.h"
#include "imaging/formats/tests/FormatsTestSupport.h"
#include "imaging/formats/tests/OracleTestSupport.h"
#include "imaging/formats/tests/psd/PsdBuilder.h"

using namespace psd_builder;

class PsdTest : public FilterTest {
protected:
    bool Read(const std::string& bytes, bool loadLayers = false)
    {
        TMemoryStream stream;
        FillStream(stream, bytes);
        aborting = false;
        progress.Aborting = &aborting;
        layers.clear();
        TQkReadRequest request(stream, bitmap, params, progress);
        ReadPsdImage(request, loadLayers, &layers);
        return !aborting;
    }
    std::string Write(const TQkLayerList& written)
    {
        TMemoryStream stream;
        aborting = false;
        progress.Aborting = &aborting;
        TQkWriteRequest request{stream, bitmap, params, progress};
        WritePsdImage(request, written);
        return {static_cast<const char*>(stream.Memory()), size_t(stream.Size())};
    }

    TQkLayerList layers;
};

namespace {

std::string Row(TQkBitmap& bitmap, int32_t y, int32_t bytes)
{
    return {reinterpret_cast<const char*>(bitmap.GetScanline(y)), size_t(bytes)};
}

} // namespace

TEST(PackBits, RowsPackIntoRunsAndLiterals)
{
    const struct {
        TBytes Row;
        TBytes Packed;
    } cases[] = {
        {{7, 7, 7, 7, 7, 1, 2, 3}, {uint8_t(-4), 7, 2, 1, 2, 3}},
        {{1, 2, 2, 2, 3}, {4, 1, 2, 2, 2, 3}},
        {{9}, {0, 9}},
    };
    for (const auto& c : cases) {
        TBytes packed;
        PackBitsRow(c.Row, packed);
        EXPECT_EQ(packed, c.Packed);
        TBytes row(c.Row.size());
        EXPECT_EQ(UnpackBitsRow(packed, row), row.size());
        EXPECT_EQ(row, c.Row);
    }
    TBytes longRow(300);
    for (size_t i = 0; i < longRow.size(); ++i)
        longRow[i] = uint8_t(i * 7);
    longRow.insert(longRow.end(), 200, 5);
    TBytes packed;
    PackBitsRow(longRow, packed);
    EXPECT_EQ(packed[0], 127); // literals stop at 128 bytes
    TBytes row(longRow.size());
    UnpackBitsRow(packed, row);
    EXPECT_EQ(row, longRow);
}

// Header -128 does nothing, and neither a long run nor a literal cut short
// writes past the row or reads past the data.
TEST(PackBits, DecodingStaysInsideTheRowAndTheData)
{
    TBytes row(4, 0xEE);
    EXPECT_EQ(UnpackBitsRow(TBytes{0x80, uint8_t(-127), 3}, row), 4u);
    EXPECT_EQ(row, (TBytes{3, 3, 3, 3}));
    TBytes shortRow(4, 0xEE);
    EXPECT_EQ(UnpackBitsRow(TBytes{10, 1, 2}, shortRow), 2u);
    EXPECT_EQ(shortRow, (TBytes{1, 2, 0xEE, 0xEE}));
}

TEST_F(PsdTest, ResourcesFillTheParameters)
{
    TPsdBuilder psd;
    psd.Merged.assign(24, 0x40);
    TBytes resolution;
    for (int i = 0; i < 2; ++i) {
        Put32(resolution, (150u + i * 50) << 16 | 0x8000);
        Put32(resolution, 0x00010001);
    }
    TBytes xmp;
    PutText(xmp, "<x:xmpmeta/>");
    TBytes iptc{0x1C, 2, 120, 0, 5};
    PutText(iptc, "hello");
    // A named resource: a length byte and the text, padded to even.
    TBytes named;
    PutText(named, "8BIM");
    Put16(named, 2000);
    named.insert(named.end(), {3, 'a', 'b', 'c'});
    Put32(named, 1);
    named.insert(named.end(), {9, 0});
    TQkBitmap small(3, 2, qk24RGB);
    small.Fill(0x808080);
    TMemoryStream jpeg;
    TIOParamsVals jpegParams(nullptr);
    TQkFilterProgress jpegProgress;
    WriteJpegImage(jpeg, small, jpegParams, jpegProgress);
    TBytes thumbnail(28, 0);
    const auto* jpegBytes = static_cast<const uint8_t*>(jpeg.Memory());
    thumbnail.insert(thumbnail.end(), jpegBytes, jpegBytes + jpeg.Size());
    for (const TBytes& block :
         {Resource(1005, resolution), named, Resource(1060, xmp), Resource(1028, iptc), Resource(1036, thumbnail)})
        psd.Resources.insert(psd.Resources.end(), block.begin(), block.end());
    ASSERT_TRUE(Read(psd.Bytes()));
    EXPECT_EQ(params.DpiX, 150);
    EXPECT_EQ(params.DpiY, 200);
    EXPECT_EQ(params.XmpInfo, "<x:xmpmeta/>");
    EXPECT_EQ(params.IptcInfo.GetCount(), 1);
    ASSERT_TRUE(params.ExifThumbnail);
    EXPECT_EQ(params.ExifThumbnail->GetWidth(), 3);
    EXPECT_EQ(bitmap.GetWidth(), 4);
    // Asked for, the thumbnail replaces the image.
    params.ReadThumbnail = true;
    ASSERT_TRUE(Read(psd.Bytes()));
    EXPECT_EQ(bitmap.GetWidth(), 3);
    params.ReadThumbnail = false;
    // A broken thumbnail is left out.
    thumbnail.resize(40);
    psd.Resources = Resource(1036, thumbnail);
    params.ExifThumbnail.reset();
    EXPECT_TRUE(Read(psd.Bytes()));
    EXPECT_FALSE(params.ExifThumbnail);
}

TEST_F(PsdTest, IndexedTransparencyAndBitmapAndLabModes)
{
    TPsdBuilder indexed;
    indexed.Mode = 2;
    indexed.Channels = 1;
    indexed.ColourData.assign(768, 0);
    indexed.ColourData[3] = 250; // red of index 3
    indexed.ColourData[512 + 1] = 90; // blue of index 1
    indexed.Resources = Resource(1047, {0, 3});
    indexed.Merged = {3, 1, 3, 0, 255, 3, 2, 1};
    params.NativePixelFormat = true;
    ASSERT_TRUE(Read(indexed.Bytes()));
    ASSERT_EQ(bitmap.GetPixelFormat(), qk8p);
    EXPECT_EQ(Row(*bitmap.GetAlphaChannel(), 0, 4), std::string("\0\xff\0\xff", 4));
    EXPECT_EQ(Row(*bitmap.GetAlphaChannel(), 1, 4), std::string("\xff\0\xff\xff", 4));
    TRGBPixel colour;
    bitmap.GetPaletteColor(3, colour);
    EXPECT_EQ(colour.r, 250);
    bitmap.GetPaletteColor(1, colour);
    EXPECT_EQ(colour.b, 90);

    TPsdBuilder bits;
    bits.Mode = 0;
    bits.Depth = 1;
    bits.Channels = 1;
    bits.Width = 10;
    bits.Merged = {0x80, 0x40, 0xFF, 0xC0}; // 1 is black
    ASSERT_TRUE(Read(bits.Bytes()));
    ASSERT_EQ(bitmap.GetPixelFormat(), qk1g);
    EXPECT_EQ(Row(bitmap, 0, 2), "\x7f\xbf");
    EXPECT_EQ(Row(bitmap, 1, 2).substr(0, 1), std::string("\0", 1));

    TPsdBuilder lab;
    lab.Mode = 9;
    lab.Channels = 3;
    lab.Width = 1;
    lab.Height = 1;
    lab.Merged = {200, 128 + 20, 128 - 30};
    ASSERT_TRUE(Read(lab.Bytes()));
    ASSERT_EQ(bitmap.GetPixelFormat(), qkCIELab);
    EXPECT_EQ(Row(bitmap, 0, 3), std::string({char(200), char(20), char(-30)}));
}

// A TBitmap-held bitmap reports qk8p as qk8g once its palette is the gray
// ramp, and refuses to allocate 16-bit gray, keeping the picture it had
// (a load narrows it through a picture apart).
TEST_F(PsdTest, LegacyStoreKeepsIndexesTransparencyAndRowWidths)
{
    bitmap.SetLocation(qkTBitmap);
    params.NativePixelFormat = true;
    TPsdBuilder indexed;
    indexed.Mode = 2;
    indexed.Channels = 1;
    for (int plane = 0; plane < 3; ++plane)
        for (int i = 0; i < 256; ++i)
            indexed.ColourData.push_back(uint8_t(i));
    indexed.Resources = Resource(1047, {0, 3});
    indexed.Merged = {3, 1, 3, 0, 255, 3, 2, 1};
    ASSERT_TRUE(Read(indexed.Bytes()));
    EXPECT_EQ(Row(bitmap, 0, 4) + Row(bitmap, 1, 4), std::string("\3\1\3\0\xff\3\2\1", 8));
    ASSERT_TRUE(bitmap.HasAlphaChannel());
    EXPECT_EQ(Row(*bitmap.GetAlphaChannel(), 0, 4), std::string("\0\xff\0\xff", 4));

    TPsdBuilder wide;
    wide.Mode = 1;
    wide.Depth = 16;
    wide.Channels = 1;
    wide.Merged = {10, 1, 20, 2, 30, 3, 40, 4, 50, 5, 60, 6, 70, 7, 80, 8};
    EXPECT_FALSE(Read(wide.Bytes()));
    ASSERT_EQ(bitmap.GetBitCount(), 8);
    EXPECT_EQ(Row(bitmap, 0, 4) + Row(bitmap, 1, 4), std::string("\3\1\3\0\xff\3\2\1", 8));
}

TEST_F(PsdTest, HeadersAndDepthsTheReaderRefuses)
{
    const struct {
        uint16_t Mode;
        uint16_t Depth;
        uint16_t Channels;
    } cases[] = {{3, 4, 3}, {3, 32, 3}, {3, 8, 25}, {10, 8, 3}, {2, 16, 1}, {3, 1, 3}};
    for (const auto& c : cases) {
        TPsdBuilder psd;
        psd.Mode = c.Mode;
        psd.Depth = c.Depth;
        psd.Channels = c.Channels;
        psd.Merged.assign(200, 0);
        EXPECT_FALSE(Read(psd.Bytes())) << c.Mode << " " << c.Depth << " " << c.Channels;
    }
    TPsdBuilder psd;
    psd.Merged.assign(24, 0);
    const std::string whole = psd.Bytes();
    EXPECT_FALSE(Read(whole.substr(0, whole.size() - 5))); // merged image cut short
    psd.Compression = 2;
    EXPECT_FALSE(Read(psd.Bytes()));
}

// A header that counts more channels than the merged image holds, as
// ImageMagick's of a gray document with a profile does, is taken at its
// data's word where the file ends right after fewer channels, the colour
// mode's among them; a file that ends anywhere else, or before the colour
// channels end, is cut short.
TEST_F(PsdTest, MergedImagesOfFewerChannelsThanTheHeaderCounts)
{
    const TBytes gray{0, 40, 80, 120, 160, 200, 240, 255};
    const TBytes alpha{255, 200, 150, 100, 50, 0, 255, 255};
    params.NativePixelFormat = true;
    std::string reason;
    progress.FailureReason = &reason;
    for (const uint16_t compression : {pcRaw, pcPackBits}) {
        TPsdBuilder psd;
        psd.Mode = pmGray;
        psd.Channels = 4;
        psd.Compression = compression;
        if (compression == pcRaw) {
            psd.Merged = gray;
            psd.Merged.insert(psd.Merged.end(), alpha.begin(), alpha.end());
        } else {
            TBytes rows;
            for (const TBytes* channel : {&gray, &alpha})
                for (size_t y = 0; y < 2; ++y) {
                    const size_t before = rows.size();
                    PackBitsRow(TBytes(channel->begin() + 4 * y, channel->begin() + 4 * y + 4), rows);
                    Put16(psd.Merged, uint32_t(rows.size() - before));
                }
            psd.Merged.insert(psd.Merged.end(), rows.begin(), rows.end());
        }
        SCOPED_TRACE(compression);
        ASSERT_TRUE(Read(psd.Bytes()));
        ASSERT_EQ(bitmap.GetPixelFormat(), qk8g);
        for (int32_t y = 0; y < 2; ++y) {
            EXPECT_EQ(Row(bitmap, y, 4), std::string(gray.begin() + 4 * y, gray.begin() + 4 * y + 4));
            EXPECT_EQ(Row(*bitmap.GetAlphaChannel(), y, 4),
                      std::string(alpha.begin() + 4 * y, alpha.begin() + 4 * y + 4));
        }
        EXPECT_EQ(params.SamplesPerPixel, 2);
        EXPECT_FALSE(Read(psd.Bytes() + std::string(1, '\0')));
        EXPECT_EQ(reason, "The Photoshop document is cut short");
        psd.Mode = pmRGB;
        EXPECT_FALSE(Read(psd.Bytes()));
    }
}

// Three layers: without the layers flag only the merged image is read;
// with it the list gets them (the second with its mask, a 36-byte mask
// record, as a hidden mask layer), and the merged image is not read.
TEST_F(PsdTest, LayersMasksAndTheLayersFlag)
{
    TBytes mask36;
    for (const int32_t v : {1, 2, 2, 4})
        Put32(mask36, uint32_t(v));
    mask36.resize(36, 0);
    TLayerSpec first{
        0,
        0,
        2,
        1,
        {{-1, RawChannel({10, 20})}, {0, RawChannel({1, 2})}, {1, RawChannel({3, 4})}, {2, RawChannel({5, 6})}},
        {},
        "first"};
    TLayerSpec second{1, 1, 3, 1, {{0, RawChannel({7, 7, 7})}, {-2, RawChannel({100, 200})}}, mask36, "second"};
    // Zip with row prediction: deltas 1, +1, +1.
    const uint8_t deltas[] = {1, 1, 1};
    TBytes zipped(64);
    uLongf zippedSize = zipped.size() - 2;
    ASSERT_EQ(compress(zipped.data() + 2, &zippedSize, deltas, sizeof deltas), Z_OK);
    zipped.resize(zippedSize + 2);
    zipped[1] = 3;
    TLayerSpec third{0, 1, 3, 1, {{0, zipped}, {1, RawChannel({0, 0, 0})}, {2, RawChannel({0, 0, 0})}}, {}, "z"};
    TPsdBuilder psd;
    psd.LayerSection = LayerSection({first, second, third});
    psd.Merged.assign(24, 0x55);
    params.NativePixelFormat = true;
    ASSERT_TRUE(Read(psd.Bytes(), false));
    EXPECT_TRUE(layers.empty());
    EXPECT_EQ(bitmap.GetScanline(0)[0], 0x55);
    bitmap.FreeImage(true);
    ASSERT_TRUE(Read(psd.Bytes(), true));
    EXPECT_TRUE(bitmap.IsEmpty());
    ASSERT_EQ(layers.size(), 4u);
    EXPECT_EQ(layers[0]->Name(), "first");
    EXPECT_EQ(layers[0]->Opacity(), 200);
    EXPECT_EQ(Row(*layers[0]->Bitmap(), 0, 6), "\5\3\1\6\4\2");
    EXPECT_EQ(Row(*layers[0]->Bitmap()->GetAlphaChannel(), 0, 2), "\x0a\x14");
    EXPECT_EQ(layers[1]->Name(), "second");
    EXPECT_EQ(layers[1]->PosX(), 1);
    EXPECT_TRUE(layers[2]->IsMask());
    EXPECT_FALSE(layers[2]->Visible());
    EXPECT_EQ(layers[2]->PosX(), 2);
    EXPECT_EQ(layers[2]->PosY(), 1);
    EXPECT_EQ(Row(*layers[2]->Bitmap(), 0, 2), "\x64\xc8");
    EXPECT_EQ(layers[3]->Name(), "z");
    EXPECT_EQ(Row(*layers[3]->Bitmap(), 0, 9), std::string("\0\0\1\0\0\2\0\0\3", 9));
}

// Two layers, the second the mask of the first: one record with the
// alpha, colour and mask channels, the merged image's alpha as its fourth
// channel, which a negative layer count announces, no transparency-index
// resource, and our reader gets it all back.
TEST_F(PsdTest, WrittenLayersAndMasksReadBack)
{
    bitmap.Allocate(5, 3, qk24RGB);
    bitmap.Fill(0x102030);
    bitmap.GetAlphaChannel()->Fill(77);
    TQkLayerList written;
    auto layer = std::make_unique<TQkLayerData>();
    layer->Bitmap()->Allocate(3, 2, qk24RGB);
    layer->Bitmap()->Fill(0x405060);
    layer->Bitmap()->GetAlphaChannel()->Fill(99);
    layer->SetPosX(1);
    layer->SetPosY(1);
    layer->SetName("top");
    auto mask = std::make_unique<TQkLayerData>();
    mask->Bitmap()->Allocate(2, 2, qk8g);
    mask->Bitmap()->Fill(180);
    mask->SetIsMask(true);
    mask->SetPosX(2);
    mask->SetPosY(1);
    written.push_back(std::move(layer));
    written.push_back(std::move(mask));
    params.DpiX = params.DpiY = 120;
    const std::string file = Write(written);
    ASSERT_FALSE(aborting);
    EXPECT_EQ(Get16(file, 12), 4); // channels
    const size_t resources = 26 + 4;
    const uint32_t resourceLength = Get32(file, resources);
    EXPECT_EQ(file.substr(resources + 4, resourceLength).find(std::string("8BIM\x04\x17", 6)), std::string::npos);
    const size_t section = resources + 4 + resourceLength;
    EXPECT_EQ(int16_t(Get16(file, section + 8)), -1); // layer count
    const size_t channels = section + 10 + 16;
    ASSERT_EQ(Get16(file, channels), 5);
    const int16_t ids[] = {-1, 0, 1, 2, -2};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(int16_t(Get16(file, channels + 2 + 6 * i)), ids[i]);

    params.NativePixelFormat = true;
    TQkBitmap merged;
    merged.Assign(&bitmap);
    ASSERT_TRUE(Read(file, true));
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(params.DpiX, 120);
    EXPECT_EQ(layers[0]->Name(), "top");
    EXPECT_EQ(layers[0]->PosY(), 1);
    EXPECT_EQ(Row(*layers[0]->Bitmap(), 1, 9), "\x40\x50\x60\x40\x50\x60\x40\x50\x60");
    EXPECT_EQ(Row(*layers[0]->Bitmap()->GetAlphaChannel(), 1, 3), "ccc");
    EXPECT_TRUE(layers[1]->IsMask());
    EXPECT_EQ(layers[1]->PosX(), 2);
    EXPECT_EQ(Row(*layers[1]->Bitmap(), 1, 2), "\xb4\xb4");
    ASSERT_TRUE(Read(file, false));
    EXPECT_EQ(Row(bitmap, 2, 15), Row(merged, 2, 15));
    EXPECT_EQ(Row(*bitmap.GetAlphaChannel(), 2, 5), "MMMMM");
}

// A gray picture whose file said gray, in colour pixels, is a gray document
// of its depth, unless a layer has colours that gray would lose.
TEST_F(PsdTest, AGrayPictureIsAGrayDocumentUnlessALayerHasColour)
{
    const auto layerOf = [](uint32_t colour) {
        auto layer = std::make_unique<TQkLayerData>();
        layer->Bitmap()->Allocate(3, 2, qk24RGB);
        layer->Bitmap()->Fill(colour);
        return layer;
    };
    const struct {
        TQkPixelFormat Format;
        int32_t Samples;
        std::optional<uint32_t> Layer;
        uint16_t Mode;
        uint16_t Depth;
    } cases[] = {
        {qk24RGB, 1, std::nullopt, 1, 8}, {qkRGB48, 1, std::nullopt, 1, 16}, {qk24RGB, 3, std::nullopt, 3, 8},
        {qk24RGB, 1, 0x404040, 1, 8},     {qk24RGB, 1, 0x405060, 3, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(&c - cases));
        bitmap.Allocate(5, 3, c.Format);
        bitmap.Fill(0x808080);
        params.SamplesPerPixel = c.Samples;
        TQkLayerList written;
        if (c.Layer)
            written.push_back(layerOf(*c.Layer));
        const std::string file = Write(written);
        ASSERT_FALSE(aborting);
        EXPECT_EQ(Get16(file, 22), c.Depth);
        EXPECT_EQ(Get16(file, 24), c.Mode);
    }
}

// Every pixel format the writer takes is read back as it was, 1-bit rows
// and 16-bit samples included; qk32f is refused without a byte.
TEST_F(PsdTest, WrittenFormatsRoundTrip)
{
    params.NativePixelFormat = true;
    for (const TQkPixelFormat format : {qk1g, qk8p, qk8g, qk16g, qk24RGB, qkRGB48, qkCMYK, qkCIELab}) {
        SCOPED_TRACE(int(format));
        TQkBitmap source(7, 3, format);
        const int32_t rowBytes = source.GetRowLen();
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t i = 0; i < rowBytes; ++i)
                source.GetScanline(y)[i] = uint8_t(i * 37 + y * 11);
        if (format == qk8p)
            for (int32_t i = 0; i < 256; ++i)
                source.SetPaletteColor(i, TRGBPixel{uint8_t(i), uint8_t(255 - i), 9});
        bitmap.Assign(&source);
        const std::string file = Write({});
        ASSERT_FALSE(aborting);
        ASSERT_TRUE(Read(file));
        ASSERT_EQ(bitmap.GetPixelFormat(), format);
        const int32_t used = format == qk1g ? 1 : QkBytesPerPixel(format) * 7;
        for (int32_t y = 0; y < 3; ++y)
            EXPECT_EQ(Row(bitmap, y, used), Row(source, y, used)) << y;
    }
    bitmap.Allocate(2, 2, qk32f);
    EXPECT_TRUE(Write({}).empty());
    EXPECT_TRUE(aborting);
}

// An image with transparency keeps its alpha as the merged image's channel
// after the colour ones, and as the alpha of a layer that holds the image:
// bitmap, indexed and gray documents hold none that peers read, so those
// become RGB, 16-bit grays at 16 bits.
TEST_F(PsdTest, TransparentImagesKeepTheirAlpha)
{
    const struct {
        TQkPixelFormat Format;
        TQkPixelFormat Written;
        uint16_t Mode;
        uint16_t Channels;
        uint16_t Depth;
    } cases[] = {
        {qk1g, qk24RGB, 3, 4, 8},   {qk8p, qk24RGB, 3, 4, 8},      {qk8g, qk24RGB, 3, 4, 8},
        {qk16g, qkRGB48, 3, 4, 16}, {qk24RGB, qk24RGB, 3, 4, 8},   {qkRGB48, qkRGB48, 3, 4, 16},
        {qkCMYK, qkCMYK, 4, 5, 8},  {qkCIELab, qkCIELab, 9, 4, 8},
    };
    params.NativePixelFormat = true;
    for (const auto& test : cases) {
        SCOPED_TRACE(int(test.Format));
        TQkBitmap source(7, 3, test.Format);
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t i = 0; i < source.GetRowLen(); ++i)
                source.GetScanline(y)[i] = uint8_t(i * 37 + y * 11);
        if (test.Format == qk8p)
            for (int32_t i = 0; i < 256; ++i)
                source.SetPaletteColor(i, TRGBPixel{uint8_t(i), uint8_t(255 - i), 9});
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 7; ++x)
                source.GetAlphaChannel()->GetScanline(y)[x] = uint8_t(x * 42 + y);
        TQkBitmap expected;
        expected.Assign(&source);
        EXPECT_TRUE(expected.SetPixelFormat(test.Written));
        const int32_t used = QkBytesPerPixel(test.Written) * 7;
        bitmap.Assign(&source);
        const std::string file = Write({});
        ASSERT_FALSE(aborting);
        EXPECT_EQ(Get16(file, 12), test.Channels);
        EXPECT_EQ(Get16(file, 22), test.Depth);
        EXPECT_EQ(Get16(file, 24), test.Mode);
        for (const bool loadLayers : {false, true}) {
            ASSERT_TRUE(Read(file, loadLayers));
            TQkBitmap& read = loadLayers ? *layers.at(0)->Bitmap() : bitmap;
            ASSERT_EQ(read.GetPixelFormat(), test.Written);
            for (int32_t y = 0; y < 3; ++y) {
                EXPECT_EQ(Row(read, y, used), Row(expected, y, used)) << y;
                EXPECT_EQ(Row(*read.GetAlphaChannel(), y, 7), Row(*source.GetAlphaChannel(), y, 7)) << y;
            }
        }
        EXPECT_EQ(layers.size(), 1u);
    }
}

// An embedded profile comes back in the parameters and is written again
// with the inks it describes; colours converted from them go without it.
TEST_F(PsdTest, EmbeddedProfileRoundTripsWithTheInksItDescribes)
{
    const std::vector<uint8_t> profile = FileBytes(std::string(TEST_BINARY_DIR) + "/CmykProfile.icc");
    ASSERT_FALSE(profile.empty());
    TPsdBuilder psd;
    psd.Mode = 4;
    psd.Channels = 4;
    for (int channel = 0; channel < 4; ++channel)
        for (int i = 0; i < 8; ++i)
            psd.Merged.push_back(uint8_t(channel == 3 ? 255 : 40 * channel + 20 * i));
    psd.Resources = Resource(1039, TBytes(profile.begin(), profile.end()));
    ASSERT_TRUE(Read(psd.Bytes()));
    ASSERT_TRUE(params.InputICCProfile);
    EXPECT_TRUE(params.InputICCProfile->IsValid());
    EXPECT_EQ(params.InputICCProfile->RawData(), profile);
    EXPECT_EQ(bitmap.GetPixelFormat(), qk24RGB);

    for (const bool native : {false, true}) {
        params.NativePixelFormat = native;
        params.InputICCProfile.reset();
        ASSERT_TRUE(Read(psd.Bytes()));
        EXPECT_EQ(bitmap.GetPixelFormat(), native ? qkCMYK : qk24RGB);
        const std::string written = Write({});
        ASSERT_FALSE(aborting);
        params.InputICCProfile.reset();
        ASSERT_TRUE(Read(written));
        EXPECT_EQ(params.InputICCProfile ? params.InputICCProfile->RawData() : TBytes(), native ? profile : TBytes())
            << native;
    }
}

// A layer is read only when its channels' data, each channel's at the most
// its compression gives, could fill a fair share of it: raw channels of 17
// KB could not fill a sixteenth of 16384 x 16384 pixels, whatever deflate
// could make of as many bytes.
TEST_F(PsdTest, LayersTheirChannelsCannotFillAreRefusedBeforeTheirBitmap)
{
    const TBytes samples(17'000, 7);
    const TLayerSpec huge{
        0, 0, 16384, 16384, {{0, RawChannel(samples)}, {1, RawChannel(samples)}, {2, RawChannel(samples)}}, {}, "huge"};
    TPsdBuilder psd;
    psd.LayerSection = LayerSection({huge});
    psd.Merged.assign(24, 0x55);
    const TLargestPixelBlock blocks;
    EXPECT_FALSE(Read(psd.Bytes(), true));
    EXPECT_TRUE(layers.empty());
    EXPECT_LT(blocks.Largest(), size_t(1) << 20);
}

// A mask whose own rectangle is far larger than its channel's data.
TEST_F(PsdTest, MasksTheirChannelCannotFillAreRefusedBeforeTheirBitmap)
{
    TBytes hugeMask;
    for (const int32_t v : {0, 0, 16000, 16000})
        Put32(hugeMask, uint32_t(v));
    hugeMask.resize(20, 0);
    const TLayerSpec masked{0, 0, 2, 1, {{0, RawChannel({1, 2})}, {-2, RawChannel({9, 9, 9, 9})}}, hugeMask, "m"};
    TPsdBuilder psd;
    psd.Mode = 1;
    psd.Channels = 1;
    psd.LayerSection = LayerSection({masked});
    psd.Merged.assign(8, 0x55);
    const TLargestPixelBlock blocks;
    EXPECT_FALSE(Read(psd.Bytes(), true));
    EXPECT_LT(blocks.Largest(), size_t(1) << 20);
    for (const auto& layer : layers)
        EXPECT_FALSE(layer->IsMask());
}

// A bitmap-mode document's alpha and masks are planes of a byte a pixel
// whose bits, set for black as the document's are, read as 0 where set; they
// are measured against their data as such planes: a 2.2 KB file took 280 MB
// for a mask of 16383 x 16383 that its deflated data could fill as bits.
TEST_F(PsdTest, BitmapModeAlphaAndMasksAreHeldAndMeasuredAsBytes)
{
    const auto rect = [](int32_t right, int32_t bottom) {
        TBytes mask;
        for (const int32_t v : {0, 0, bottom, right})
            Put32(mask, uint32_t(v));
        mask.resize(20, 0);
        return mask;
    };
    TPsdBuilder psd;
    psd.Mode = 0;
    psd.Depth = 1;
    psd.Channels = 1;
    psd.Width = 10;
    psd.Merged.assign(4, 0);
    psd.LayerSection =
        LayerSection({{0,
                       0,
                       10,
                       1,
                       {{0, RawChannel({0x80, 0})}, {-1, RawChannel({0xC0, 0})}, {-2, RawChannel({0x01, 0x80})}},
                       rect(10, 1),
                       "bits"}});
    ASSERT_TRUE(Read(psd.Bytes(), true));
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(Row(*layers[0]->Bitmap()->GetAlphaChannel(), 0, 10),
              Bytes({0, 0, 255, 255, 255, 255, 255, 255, 255, 255}));
    ASSERT_TRUE(layers[1]->IsMask());
    EXPECT_EQ(Row(*layers[1]->Bitmap(), 0, 10), Bytes({255, 255, 255, 255, 255, 255, 255, 0, 0, 255}));

    constexpr int32_t side = 16383;
    const size_t bitRows = size_t(side) * ((side + 7) / 8);
    TBytes zipped(bitRows / CutFileShare / 1000);
    uLongf zippedSize = zipped.size() - 2;
    const TBytes zeros(bitRows / CutFileShare, 0);
    ASSERT_EQ(compress2(zipped.data() + 2, &zippedSize, zeros.data(), zeros.size(), 9), Z_OK);
    zipped.resize(zippedSize + 2);
    zipped[1] = 2;
    psd.LayerSection = LayerSection({{0, 0, 1, 1, {{0, RawChannel({0})}, {-2, zipped}}, rect(side, side), "huge"}});
    const TLargestPixelBlock blocks;
    EXPECT_FALSE(Read(psd.Bytes(), true));
    EXPECT_LT(blocks.Largest(), size_t(1) << 20);
}

// Groups' records and a new empty layer hold no pixels: they are read and
// dropped, the layers of a hidden group come hidden, and a mask of default
// colour 255 shows its layer outside its rectangle. Written again, the mask
// covers its layer and says 255 around the hidden pixel.
TEST_F(PsdTest, GroupsEmptyLayersAndMaskDefaultColours)
{
    params.NativePixelFormat = true;
    ASSERT_TRUE(Read(GroupsAndMasksDocument(), true));
    std::vector<std::string> names;
    for (const auto& layer : layers)
        names.push_back(layer->IsMask() ? "mask" : layer->Name() + (layer->Visible() ? "" : " hidden"));
    EXPECT_EQ(names, (std::vector<std::string>{"background", "red", "blue hidden", "masked", "mask", "faint"}));
    IQkLayer& mask = *layers[4];
    EXPECT_EQ(mask.PosX(), 4);
    EXPECT_EQ(mask.PosY(), 0);
    ASSERT_EQ(mask.Bitmap()->GetWidth(), 2);
    ASSERT_EQ(mask.Bitmap()->GetHeight(), 4);
    for (int32_t y = 0; y < 4; ++y)
        EXPECT_EQ(Row(*mask.Bitmap(), y, 2), std::string(y == 1 ? "\x00\xff" : "\xff\xff", 2)) << y;

    TQkLayerList written;
    for (auto& layer : layers) {
        auto copy = std::make_unique<TQkLayerData>();
        copy->Assign(*layer);
        written.push_back(std::move(copy));
    }
    bitmap.Allocate(8, 4, qk24RGB);
    const std::string file = Write(written);
    ASSERT_FALSE(aborting);
    TBytes maskData;
    for (const uint32_t v : {20u, 0u, 4u, 4u, 6u})
        Put32(maskData, v);
    maskData.push_back(255);
    EXPECT_NE(file.find(std::string(maskData.begin(), maskData.end())), std::string::npos);
    ASSERT_TRUE(Read(file, true));
    ASSERT_EQ(layers.size(), 6u);
    EXPECT_EQ(Row(*layers[4]->Bitmap(), 1, 2), std::string("\x00\xff", 2));
}
