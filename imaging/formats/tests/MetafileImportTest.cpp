/*
 * Tests how TBrelvixIO::ImportMetafile turns a TGraphic into the component's bitmap, and how
 * metafile loads through LoadFromBuffer leave the font cache. FakePicture counts its draws and
 * fills only the top-left quarter of the rectangle it is given, so a test can see where and how
 * often the import painted. Each test gets a fresh component on a white background, set up in
 * SetUp and released in TearDown before the base fixture's own. The tests cover the raster size
 * chosen from the request and the limit, the parameters recorded, alpha after a transparent
 * import, empty and zero-size inputs, and the decode pixel limit.
 */
#include <gtest/gtest.h>

#include "FormatsTestSupport.h"
#include "imaging/core/QkSettings.h"
#include "imaging/formats/BrelvixIO.h"
#include "imaging/formats/QkFileFormats.h"
#include "imaging/formats/tests/HostileFiles.h"
#include "platform/gfx/Brush.h"
#include "platform/gfx/Canvas.h"
#include "platform/gfx/FontFace.h"
#include "platform/gfx/Graphic.h"

namespace {

// A picture of the given extent that fills its top-left quarter with a
// colour.
class FakePicture : public TGraphic {
public:
    FakePicture(int32_t width, int32_t height, TColor colour) : width_(width), height_(height), colour_(colour) {}
    bool Empty() const override { return width_ <= 0 || height_ <= 0; }
    int32_t Width() const override { return width_; }
    int32_t Height() const override { return height_; }
    void SetWidth(int32_t value) override { width_ = value; }
    void SetHeight(int32_t value) override { height_ = value; }
    // Integer halving picks the quarter: a rectangle 0,0,8,4 fills 0,0,4,2, so only pixels with x
    // below 4 and y below 2 take the colour.
    void Draw(TCanvas& canvas, const TRect& rect) override
    {
        ++draws;
        canvas.FillSolidRect(Rect(rect.Left, rect.Top, rect.Left + (rect.Right - rect.Left) / 2,
                                  rect.Top + (rect.Bottom - rect.Top) / 2),
                             colour_);
    }
    void LoadFromStream(TStream&) override {}
    void SaveToStream(TStream&) const override {}
    std::unique_ptr<TGraphic> Clone() const override { return std::make_unique<FakePicture>(width_, height_, colour_); }

    int draws = 0;

private:
    int32_t width_;
    int32_t height_;
    TColor colour_;
};

} // namespace

class MetafileImport : public FormatsTest {
protected:
    void SetUp() override
    {
        FormatsTest::SetUp();
        io = std::make_unique<TBrelvixIO>(nullptr);
        // The white background is what fills the rest of the raster, which is why pixel (7,3),
        // never drawn, reads green 255 in the transparency test.
        io->SetBackground(clWhite);
    }
    void TearDown() override
    {
        io.reset();
        FormatsTest::TearDown();
    }

    std::unique_ptr<TBrelvixIO> io;
};

namespace {

TEST_F(MetafileImport, TargetSizeFollowsTheRequestAndTheLimit)
{
    struct Case {
        int32_t ownWidth, ownHeight, width, height, expectedWidth, expectedHeight;
    };
    // Worked cases: -1 on one side keeps the picture's aspect, so 200x100 asked for height 300
    // gives 600x300 and width 300 gives 300x150. Both -1 give the picture's own size. Sizes past
    // the limit shrink with the aspect kept, as 20000x10000 becomes 8000x4000. A lone side is
    // capped alone, so 9000x1 becomes 8000x1.
    const Case cases[] = {
        {200, 100, 30, 40, 30, 40},         {200, 100, -1, 300, 600, 300},
        {200, 100, 300, -1, 300, 150},      {200, 100, -1, -1, 200, 100},
        {20000, 10000, -1, -1, 8000, 4000}, {100, 100, 2000000000, 1000000000, 8000, 4000},
        {100, 100, 9000, 1, 8000, 1},       {1, 2000000000, -5, 1000000, 1, 8000},
    };
    for (const Case& c : cases) {
        FakePicture picture(c.ownWidth, c.ownHeight, clBlack);
        io->ImportMetafile(picture, c.width, c.height, false, false);
        EXPECT_FALSE(io->Aborting()) << c.width << "x" << c.height;
        EXPECT_EQ(io->Bitmap()->GetWidth(), c.expectedWidth) << c.width << "x" << c.height;
        EXPECT_EQ(io->Bitmap()->GetHeight(), c.expectedHeight) << c.width << "x" << c.height;
        EXPECT_EQ(io->Params().Width, c.expectedWidth);
        EXPECT_EQ(io->Params().StoredHeight, c.expectedHeight);
    }
}

TEST_F(MetafileImport, ParametersDescribeTheRasterisedImage)
{
    io->Params().FileName = "before.wmf";
    FakePicture picture(40, 20, clBlack);
    // The fifth argument sets the FileType recorded, ioEMF here and ioWMF below. The old file name
    // is cleared and the raster is opaque 24-bit RGB.
    io->ImportMetafile(picture, -1, -1, false, true);
    const TIOParamsVals& params = io->Params();
    EXPECT_EQ(params.FileType, ioEMF);
    EXPECT_EQ(params.FileName, "");
    EXPECT_EQ(params.DpiX, DefaultDpiX);
    EXPECT_EQ(params.DpiY, DefaultDpiY);
    EXPECT_EQ(params.SamplesPerPixel, 3);
    EXPECT_EQ(io->Bitmap()->GetPixelFormat(), qk24RGB);
    EXPECT_FALSE(io->Bitmap()->HasAlphaChannel());
    io->ImportMetafile(picture, -1, -1, false, false);
    EXPECT_EQ(io->Params().FileType, ioWMF);
}

TEST_F(MetafileImport, TransparencyLeavesAlphaOnlyWhereThePictureDrew)
{
    FakePicture picture(8, 4, clRed);
    // With transparency the picture is drawn twice. Alpha is 255 only where it painted: for 8x4
    // that is x below 4 and y below 2, so (3,1) is opaque while (4,1) and (3,2) are clear.
    io->ImportMetafile(picture, -1, -1, true, false);
    EXPECT_EQ(picture.draws, 2);
    TQkBitmap& bitmap = *io->Bitmap();
    EXPECT_EQ(bitmap.GetPixelRGB(0, 0).r, 255);
    EXPECT_EQ(bitmap.GetPixelRGB(0, 0).g, 0);
    EXPECT_EQ(bitmap.GetPixelRGB(7, 3).g, 255);
    EXPECT_EQ(bitmap.GetAlpha(0, 0), 255);
    EXPECT_EQ(bitmap.GetAlpha(3, 1), 255);
    EXPECT_EQ(bitmap.GetAlpha(4, 1), 0);
    EXPECT_EQ(bitmap.GetAlpha(3, 2), 0);
    EXPECT_EQ(bitmap.GetAlpha(7, 3), 0);
}

TEST_F(MetafileImport, EmptyPictureAbortsAndZeroSizeChangesNothing)
{
    // A 3x3 gray bitmap is preset so the test can see that the zero-width request leaves it as it
    // was.
    io->Bitmap()->Allocate(3, 3, qk8g);
    FakePicture empty(0, 10, clBlack);
    io->ImportMetafile(empty, 10, 10, false, false);
    EXPECT_TRUE(io->Aborting());
    FakePicture picture(10, 10, clBlack);
    // A width of 0 is neither -1 nor a size: the import returns without drawing and without
    // aborting.
    io->ImportMetafile(picture, 0, 10, false, false);
    EXPECT_FALSE(io->Aborting());
    EXPECT_EQ(picture.draws, 0);
    EXPECT_EQ(io->Bitmap()->GetWidth(), 3);
    EXPECT_EQ(io->Bitmap()->GetPixelFormat(), qk8g);
}

TEST_F(MetafileImport, RasterPastTheDecodeLimitAborts)
{
    const int64_t savedLimit = DecodePixelLimit;
    // 200x100 is 20000 pixels, over this 10000 limit, so the import aborts before drawing. The
    // global is restored right after the call so later tests see the usual limit.
    DecodePixelLimit = 100 * 100;
    FakePicture picture(200, 100, clBlack);
    io->ImportMetafile(picture, -1, -1, false, false);
    DecodePixelLimit = savedLimit;
    EXPECT_TRUE(io->Aborting());
    EXPECT_EQ(picture.draws, 0);
}

} // namespace

// A metafile that names a thousand fonts, heights of one family or families
// that resolve to one font file, leaves behind a font cache of a few faces
// and their glyphs, on no more font files than before: each font's face
// stayed in the process for good, hundreds of megabytes of them. (The
// hostile-file table holds the loads' peak memory.)
TEST_F(MetafileImport, AThousandFontsLeaveTheFontCacheWithinItsBound)
{
    const struct {
        const char* Name;
        int32_t FileType;
        TBytes Bytes;
    } cases[] = {
        {"enhanced, heights", ioEMF, hostile::EmfOfFonts(false)},
        {"enhanced, families", ioEMF, hostile::EmfOfFonts(true)},
        {"Windows, families", ioWMF, hostile::WmfOfFonts(true)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TFontCacheUse before = TFontFace::CacheUse();
        io->LoadFromBuffer(c.Bytes.data(), int64_t(c.Bytes.size()), c.FileType);
        ASSERT_FALSE(io->Aborting());
        const TFontCacheUse after = TFontFace::CacheUse();
        EXPECT_LT(after.Faces, size_t(hostile::FontCount / 10));
        EXPECT_LT(after.GlyphBytes, size_t(64) << 20);
        // One open file is allowed even when none were open before the load.
        EXPECT_LE(after.OpenFiles, std::max<size_t>(before.OpenFiles, 1));
    }
}
