// The preview dialog's list mappings and its working copy, without a form.

#include <gtest/gtest.h>

#include "imaging/core/metadata/QkIOParams.h"
#include "imaging/formats/QkFileFormats.h"
#include "imaging/views/previews/QkPreviewChoices.h"
#include "imaging/views/previews/QkPreviewWorkingCopy.h"

TEST(PreviewChoices, TiffCompressionListWithAndWithoutLzw)
{
    struct Case {
        int32_t Value;
        int32_t WithLzw;
        int32_t WithoutLzw;
    };
    // LZW without its encoder shows as the entry after JPEG ("PACKBITS").
    const Case cases[] = {{0, 0, 0}, {4, 4, 4}, {5, 5, 6}, {7, 6, 5}, {8, 7, 6}, {9, 8, 7}, {6, 0, 0}, {32773, 0, 0}};
    // With LZW, 5 sits at index 5 and 7, 8, 9 at 6, 7, 8. Without it, 5 and 8 both land on index
    // 6. Values with no entry, 6 and 32773, give index 0.
    for (const Case& c : cases) {
        EXPECT_EQ(TiffCompressionToIndex(c.Value, true), c.WithLzw) << c.Value;
        EXPECT_EQ(TiffCompressionToIndex(c.Value, false), c.WithoutLzw) << c.Value;
    }
    EXPECT_EQ(TiffCompressionNames(false).size(), 8u);
    EXPECT_STREQ(TiffCompressionNames(false)[6], "PACKBITS");
    // The round trip starts from indices, since two values can share one index. Out-of-range
    // indices 9 and -1 give 0.
    for (bool lzw : {true, false})
        for (int32_t index = 0; index < static_cast<int32_t>(TiffCompressionNames(lzw).size()); ++index)
            EXPECT_EQ(TiffCompressionToIndex(IndexToTiffCompression(index, lzw), lzw), index);
    EXPECT_EQ(IndexToTiffCompression(9, true), 0);
    EXPECT_EQ(IndexToTiffCompression(-1, false), 0);
}

TEST(PreviewChoices, ColourListsReadIn)
{
    struct Case {
        int32_t Samples;
        int32_t Bits;
        int32_t Tiff, TiffSimple, Bmp, Pcx, Png;
    };
    // -1 marks a layout a list has no entry for. For example, 1 x 16 gray has entry 3 on the full
    // TIFF page and none elsewhere.
    const Case cases[] = {
        {1, 1, 0, 0, 0, 0, 0},      {1, 2, 1, 1, -1, -1, 1},    {1, 4, 1, 1, 1, 1, 1}, {1, 6, 2, 2, -1, -1, 1},
        {1, 8, 2, 2, 2, 2, 1},      {1, 16, 3, -1, -1, -1, -1}, {3, 8, 4, 3, 3, 3, 2}, {3, 5, -1, -1, 3, 3, 2},
        {3, 16, -1, -1, -1, 3, -1}, {4, 8, -1, -1, -1, -1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Samples << " x " << c.Bits);
        EXPECT_EQ(TiffColorIndex(c.Samples, c.Bits), c.Tiff);
        EXPECT_EQ(TiffSimpleColorIndex(c.Samples, c.Bits), c.TiffSimple);
        EXPECT_EQ(BmpColorIndex(c.Samples, c.Bits), c.Bmp);
        EXPECT_EQ(PcxColorIndex(c.Samples, c.Bits), c.Pcx);
        EXPECT_EQ(PngColorIndex(c.Samples, c.Bits), c.Png);
    }
}

TEST(PreviewWorkingCopy, WritesEachPageWithItsFileType)
{
    TIOParamsVals loaded(nullptr);
    loaded.JpegQuality = 33;
    loaded.TiffCompression = 8;
    loaded.TiffPageNumber = 2;
    loaded.SamplesPerPixel = 1;
    loaded.BitsPerSample = 4;
    loaded.PngCompression = 9;
    loaded.J2000Rate = 0.25;
    TQkPreviewWorkingCopy copy;
    copy.Load(loaded);
    // Load sets GifBits from the loaded BitsPerSample of 4.
    EXPECT_EQ(copy.GifBits, 4);
    copy.J2000ColorSpace = 0;

    struct Case {
        TQkPreviewPage Page;
        int32_t FileType;
        int32_t Samples;
        int32_t Bits;
    };
    // The layout read in goes back as it came, also where a list shows it
    // as another entry (PNG's and Targa's "256").
    const Case cases[] = {
        {TQkPreviewPage::JpegSimple, ioJPEG, 3, 8}, {TQkPreviewPage::TiffFull, ioTIFF, 1, 4},
        {TQkPreviewPage::GifSimple, ioGIF, 3, 4},   {TQkPreviewPage::Bmp, ioBMP, 1, 4},
        {TQkPreviewPage::Pcx, ioPCX, 1, 4},         {TQkPreviewPage::Png, ioPNG, 1, 4},
        {TQkPreviewPage::Targa, ioTGA, 1, 4},       {TQkPreviewPage::Jpeg2000, ioJ2K, 1, 8},
    };
    // Each page writes its file type. JPEG writes 3 x 8, GIF 3 samples of its 4 bits, and JPEG
    // 2000 1 x 8; the rest keep the loaded 1 x 4.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.FileType);
        TIOParamsVals written(nullptr);
        copy.WriteBack(c.Page, written);
        EXPECT_EQ(written.FileType, c.FileType);
        EXPECT_EQ(written.SamplesPerPixel, c.Samples);
        EXPECT_EQ(written.BitsPerSample, c.Bits);
    }
    // A fresh params takes JpegFull's fields only. TiffSimple and Jpeg2000 then write into the
    // same object, each adding its own fields.
    TIOParamsVals written(nullptr);
    copy.WriteBack(TQkPreviewPage::JpegFull, written);
    EXPECT_EQ(written.JpegQuality, 33);
    EXPECT_EQ(written.TiffCompression, 0) << "only the page's own fields";
    copy.WriteBack(TQkPreviewPage::TiffSimple, written);
    EXPECT_EQ(written.TiffCompression, 8);
    EXPECT_EQ(written.TiffPageNumber, 2);
    copy.WriteBack(TQkPreviewPage::Jpeg2000, written);
    EXPECT_DOUBLE_EQ(written.J2000Rate, 0.25);
}

TEST(PreviewWorkingCopy, ADctMethodOutsideItsListKeepsTheOneBefore)
{
    TIOParamsVals params(nullptr);
    params.JpegDCTMethod = 1;
    TQkPreviewWorkingCopy copy;
    copy.Load(params);
    // The second Load meets an unknown method and keeps the 1 loaded before.
    params.JpegDCTMethod = 7; // not a method
    copy.Load(params);
    EXPECT_EQ(copy.JpegDCTMethod, 1);
}
