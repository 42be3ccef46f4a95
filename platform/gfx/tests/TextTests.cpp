/*
 * Tests font substitution, font metrics, text drawing on a canvas and DrawText layout by drawing
 * onto small bitmaps and inspecting the result. Each test builds its bitmap through TextBitmap,
 * draws, then reads the pixels back through InkBox, SamePixels, CountInk or Pixels, or compares
 * metrics. Many checks draw the same text twice, once through the call under test and once through
 * TextOut at a position computed by hand, and require identical pixels. The last test runs in a
 * child process to measure text while static objects are being destroyed.
 */
#include "platform/gfx/DrawText.h"
#include "platform/gfx/FontLookup.h"
#include "platform/gfx/LogFont.h"
#include "platform/gfx/tests/GfxTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Every test starts from this state: Tahoma at an em of 13 pixels, black, with a clear brush so
// text calls leave the cell behind the glyphs untouched; tests that change the font or brush do so
// on the canvas afterwards.
std::unique_ptr<TBitmap> TextBitmap(int32_t width = 120, int32_t height = 60)
{
    auto bitmap = MakeBitmap(width, height);
    TCanvas* c = bitmap->Canvas();
    c->Font()->SetName("Tahoma");
    c->Font()->SetHeight(-13);
    c->Font()->SetColor(clBlack);
    c->Brush()->SetStyle(bsClear);
    return bitmap;
}

} // namespace

// Names are matched regardless of case ("ms sans serif"), and a family with no mapping comes back
// unchanged; FindFontFile is checked only by a substring of the chosen file's path, and its first
// flag selects the bold file.
TEST(Fonts, SubstitutesFamiliesThatLinuxLacks)
{
    EXPECT_EQ(SubstituteFamily("Tahoma"), "DejaVu Sans");
    EXPECT_EQ(SubstituteFamily("ms sans serif"), "DejaVu Sans");
    EXPECT_EQ(SubstituteFamily("Arial"), "Liberation Sans");
    EXPECT_EQ(SubstituteFamily("宋体"), "WenQuanYi Micro Hei");
    EXPECT_EQ(SubstituteFamily("DejaVu Serif"), "DejaVu Serif");
    EXPECT_NE(FindFontFile("Arial", false, false).Path.find("LiberationSans"), std::string::npos);
    EXPECT_NE(FindFontFile("SimSun", false, false).Path.find("wqy"), std::string::npos);
    EXPECT_NE(FindFontFile("Tahoma", true, false).Path.find("DejaVuSans-Bold"), std::string::npos);
}

// Height and size are consistent with points times 96/72, rounded: 8 pt gives 10.67, so -11; 10 pt
// gives 13.33, so -13.
TEST(Fonts, SizeAndHeightFollowTheClassicRule)
{
    TFont font;
    EXPECT_EQ(font.Height(), -11);
    EXPECT_EQ(font.Size(), 8);
    font.SetSize(10);
    EXPECT_EQ(font.Height(), -13);
    int changes = 0;
    // The two styles hold the same members in a different order, so the second SetStyle is no
    // change and OnChange fires only once.
    font.OnChange = [&](TObject*) { ++changes; };
    font.SetStyle({fsBold, fsItalic});
    font.SetStyle({fsItalic, fsBold});
    EXPECT_EQ(changes, 1);
}

// A height of -20 asks for an em of 20, which is the cell less its internal leading; a height of
// +20 asks for the whole cell, which TextHeight then reports.
TEST(Fonts, NegativeHeightIsTheEmAndPositiveTheCell)
{
    auto bitmap = TextBitmap();
    TCanvas* c = bitmap->Canvas();
    c->Font()->SetHeight(-20);
    TTextMetric m = c->GetTextMetrics();
    EXPECT_EQ(m.tmHeight - m.tmInternalLeading, 20);
    EXPECT_EQ(m.tmAscent + m.tmDescent, m.tmHeight);
    EXPECT_GT(m.tmInternalLeading, 0);
    EXPECT_TRUE(m.tmPitchAndFamily & TMPF_TRUETYPE);
    EXPECT_GT(m.tmAveCharWidth, 0);
    c->Font()->SetHeight(20);
    m = c->GetTextMetrics();
    EXPECT_EQ(m.tmHeight, 20);
    EXPECT_EQ(c->TextHeight("Hg"), 20);
}

// Widths add up exactly, so no kerning or rounding may differ between "Wide" drawn whole and in
// two pieces; the empty string has width 0.
TEST(Text, WidthIsTheSumOfCharacterAdvancesAndBoldIsWider)
{
    auto bitmap = TextBitmap();
    TCanvas* c = bitmap->Canvas();
    EXPECT_EQ(c->TextWidth("Wide"), c->TextWidth("Wi") + c->TextWidth("de"));
    EXPECT_EQ(c->TextWidth(""), 0);
    const int32_t normal = c->TextWidth("WWWW");
    c->Font()->SetStyle({fsBold});
    EXPECT_GT(c->TextWidth("WWWW"), normal);
}

// Name becomes the suffix of each instantiated test's name; Align holds TA_ flags passed to
// SetTextAlign.
struct TAlignCase {
    const char* Name;
    uint32_t Align;
    // Expected ink box edges from the reference point (x 60, y 30) and the metrics.
    std::function<void(const TRect& ink, int32_t width, const TTextMetric& m)> Check;
};

class TextAlignment : public ::testing::TestWithParam<TAlignCase> {};

// "HHH" has no descenders, so its ink bottom sits on the baseline, which is what the Check lambdas
// compare against.
TEST_P(TextAlignment, PlacesTheTextAgainstTheReferencePoint)
{
    const TAlignCase c = GetParam();
    auto bitmap = TextBitmap();
    TCanvas* canvas = bitmap->Canvas();
    canvas->SetTextAlign(c.Align);
    canvas->TextOut(60, 30, "HHH");
    c.Check(InkBox(*bitmap), canvas->TextWidth("HHH"), canvas->GetTextMetrics());
}

INSTANTIATE_TEST_SUITE_P(All, TextAlignment,
                         ::testing::Values(TAlignCase{"top_left", TA_TOP | TA_LEFT,
                                                      [](const TRect& ink, int32_t w, const TTextMetric& m) {
                                                          // With TA_TOP the point is the cell's top, so the
                                                          // baseline lies one ascent below y 30.
                                                          EXPECT_EQ(ink.Bottom, 30 + m.tmAscent);
                                                          EXPECT_GE(ink.Top, 30);
                                                          EXPECT_GE(ink.Left, 60);
                                                          EXPECT_LE(ink.Right, 60 + w);
                                                      }},
                                           TAlignCase{"baseline_right", TA_BASELINE | TA_RIGHT,
                                                      [](const TRect& ink, int32_t w, const TTextMetric&) {
                                                          // With TA_BASELINE the baseline is y 30 itself; with
                                                          // TA_RIGHT the run ends at x 60.
                                                          EXPECT_EQ(ink.Bottom, 30);
                                                          EXPECT_LE(ink.Right, 60);
                                                          EXPECT_GE(ink.Left, 60 - w);
                                                      }},
                                           TAlignCase{"bottom_center", TA_BOTTOM | TA_CENTER,
                                                      [](const TRect& ink, int32_t w, const TTextMetric& m) {
                                                          // With TA_BOTTOM the point is the cell's bottom, so
                                                          // the baseline is one descent above y 30.
                                                          EXPECT_EQ(ink.Bottom, 30 - m.tmDescent);
                                                          EXPECT_GE(ink.Left, 60 - w / 2);
                                                          EXPECT_LE(ink.Right, 60 - w / 2 + w);
                                                          // Left plus right within 2 of 120 puts the ink's
                                                          // middle within a pixel of the reference x 60.
                                                          EXPECT_LE(std::abs((ink.Left + ink.Right) - 120), 2);
                                                      }}),
                         [](const auto& testCase) { return std::string(testCase.param.Name); });

TEST(Text, UpdateCurrentPositionAdvancesThePen)
{
    auto bitmap = TextBitmap();
    TCanvas* c = bitmap->Canvas();
    // With TA_UPDATECP the coordinates given to TextOut are ignored: the run starts at the pen (5,
    // 5) and the pen moves on by its width.
    c->SetTextAlign(TA_UPDATECP);
    c->MoveTo(5, 5);
    c->TextOut(0, 0, "Ab");
    EXPECT_EQ(c->PenPos(), (TPoint{5 + c->TextWidth("Ab"), 5}));
    // Without the flag the test still expects the pen to end at the run's end, drawn from the
    // given point (10, 20).
    c->SetTextAlign(TA_LEFT);
    c->TextOut(10, 20, "Ab");
    EXPECT_EQ(c->PenPos(), (TPoint{10 + c->TextWidth("Ab"), 20}));
}

TEST(Text, RotatedTextFillsTheRotatedBox)
{
    // Orientations are in tenths of a degree, counter-clockwise from the x axis.
    for (int orientation : {900, 1800, 2700}) {
        auto bitmap = TextBitmap(120, 120);
        TCanvas* c = bitmap->Canvas();
        // Width and metrics are taken before the rotation is set; the rotated run must still span
        // the same width along its baseline.
        const int32_t width = c->TextWidth("HHHHH");
        const TTextMetric m = c->GetTextMetrics();
        c->Font()->SetOrientation(orientation);
        c->TextOut(60, 60, "HHHHH");
        const TRect ink = InkBox(*bitmap);
        // The run lies along the rotated baseline; the cell across it.
        const TRect expected = orientation == 900 ? Rect(60, 60 - width, 60 + m.tmHeight, 60)
            : orientation == 1800                 ? Rect(60 - width, 60 - m.tmHeight, 60, 60)
                                                  : Rect(60 - m.tmHeight, 60, 60, 60 + width);
        // The box is grown by one pixel on each side to allow for antialiased edges.
        EXPECT_EQ(IntersectRect(ink, InflateRect(expected, 1, 1)), ink) << orientation;
        // At 1800 the run is horizontal, so its length shows as the ink width; at 900 and 2700 it
        // shows as the height; 3 pixels are allowed for side bearings.
        const int32_t along = orientation == 1800 ? ink.Width() : ink.Height();
        EXPECT_GE(along, width - 3) << orientation;
    }
}

TEST(Text, FortyFiveDegreesSpreadsOverBothAxes)
{
    auto bitmap = TextBitmap(160, 160);
    TCanvas* c = bitmap->Canvas();
    const int32_t width = c->TextWidth("HHHHHHHH");
    c->Font()->SetOrientation(450);
    c->TextOut(40, 120, "HHHHHHHH");
    const TRect ink = InkBox(*bitmap);
    // At 45 degrees the run spans width / √2 on each axis; a width of 80 gives 56 pixels both
    // across and up from (40, 120).
    const int32_t diagonal = static_cast<int32_t>(width / std::sqrt(2.0));
    EXPECT_NEAR(ink.Left, 40, 3);
    // The top may lie up to 6 pixels off because the cell's thickness also reaches upward across
    // the diagonal.
    EXPECT_NEAR(ink.Top, 120 - diagonal, 6);
    EXPECT_GE(ink.Width(), diagonal);
}

TEST(Text, AliasedTextHasOnlyTwoColoursAndGreyTextHasMore)
{
    auto aliased = TextBitmap(), grey = TextBitmap();
    aliased->Canvas()->Font()->SetQuality(fqNonAntialiased);
    grey->Canvas()->Font()->SetQuality(fqAntialiased);
    aliased->Canvas()->TextOut(2, 2, "Sample text");
    grey->Canvas()->TextOut(2, 2, "Sample text");
    // 120 x 60 = 7200 pixels: aliased text leaves each of them black or white, antialiased text
    // leaves some grey.
    const int total = 120 * 60;
    EXPECT_EQ(CountInk(*aliased, clBlack) + CountInk(*aliased, clWhite), total);
    EXPECT_LT(CountInk(*grey, clBlack) + CountInk(*grey, clWhite), total);
}

TEST(Text, GreyPaletteTargetReceivesCoverageAsIndices)
{
    // With an 8-bit grey palette the canvas writes coverage as the palette index: white text on
    // black gives 255 inside strokes and values between at the edges.
    TBitmap mask(60, 20, pf8bit);
    mask.SetPalette(TPalette::Grey256());
    TCanvas* c = mask.Canvas();
    c->Brush()->SetColor(clBlack);
    c->FillRect(Rect(0, 0, 60, 20));
    c->Font()->SetColor(clWhite);
    c->Font()->SetQuality(fqAntialiased);
    c->Brush()->SetStyle(bsClear);
    c->TextOut(1, 1, "Mask");
    bool full = false, partial = false;
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 60; ++x) {
            const uint8_t v = mask.ScanLine(y)[x];
            full |= v == 255;
            partial |= v > 0 && v < 255;
        }
    EXPECT_TRUE(full);
    EXPECT_TRUE(partial);
}

TEST(Text, ExtTextOutOpaqueFillsTheRectangleAndClipsToIt)
{
    auto bitmap = TextBitmap();
    TCanvas* c = bitmap->Canvas();
    c->SetBackgroundColor(clYellow);
    const TRect box = Rect(10, 10, 30, 20);
    // The text starts at y 8, above the box's top, so ETO_CLIPPED cuts it; ETO_OPAQUE fills the
    // whole box with the background colour, so the ink box is exactly the box.
    c->ExtTextOut(12, 8, ETO_OPAQUE | ETO_CLIPPED, &box, "WWWWWWWW");
    const TRect ink = InkBox(*bitmap);
    EXPECT_EQ(ink, box);
    EXPECT_EQ(c->Pixels(10, 10), clYellow);
}

TEST(Text, OpaqueBackgroundModeFillsTheTextCell)
{
    auto bitmap = TextBitmap();
    TCanvas* c = bitmap->Canvas();
    // Setting a brush colour is expected to make text fill its cell, so the ink box is the full
    // cell of "Cell" from (5, 5).
    c->Brush()->SetColor(clAqua);
    c->TextOut(5, 5, "Cell");
    EXPECT_EQ(InkBox(*bitmap), Rect(5, 5, 5 + c->TextWidth("Cell"), 5 + c->TextHeight("Cell")));
}

TEST(Text, UnderlineDrawsALineAcrossTheRun)
{
    auto bitmap = TextBitmap();
    TCanvas* c = bitmap->Canvas();
    c->Font()->SetStyle({fsUnderline});
    c->TextOut(10, 10, "a b");
    const int32_t width = c->TextWidth("a b");
    bool found = false;
    // The underline must be one black row across the whole run, including the space where no glyph
    // has ink.
    for (int32_t y = 10; y < 10 + c->TextHeight("a"); ++y) {
        int run = 0;
        for (int32_t x = 10; x < 10 + width; ++x)
            run += c->Pixels(x, y) == clBlack;
        found |= run == width;
    }
    EXPECT_TRUE(found);
}

// A text call answers where its pixels lie, also past the bitmap's edges:
// drawn on a large bitmap, every pixel it changes is inside the answer, and
// drawn on a small one with the text half off it the answer is the same.
// The cases: plain, turned a quarter and at 30 degrees, underlined on an
// opaque cell, and clipped to a rectangle.
TEST(Text, TextCallsAnswerWhereTheirPixelsLieOnTheBitmapOrPastIt)
{
    const struct {
        const char* Name;
        int32_t Orientation;
        bool Underlined;
        bool Clipped;
    } cases[] = {{"plain", 0, false, false},
                 {"a quarter turn", 900, false, false},
                 {"thirty degrees", 300, false, false},
                 {"underlined on its cell", 0, true, false},
                 {"clipped", 0, false, true}};
    // The clip rectangle starts two pixels past the drawing point (60, 60); OffsetRect below moves
    // it with the drawing point so each draw clips alike.
    const TRect clip = Rect(62, 62, 90, 69);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto draw = [&](TBitmap& bitmap, int32_t x, int32_t y) {
            TCanvas* canvas = bitmap.Canvas();
            canvas->Font()->SetOrientation(c.Orientation);
            canvas->Font()->SetStyle(c.Underlined ? TFontStyles{fsUnderline} : TFontStyles{});
            if (c.Underlined)
                canvas->Brush()->SetColor(clAqua);
            const TRect moved = OffsetRect(clip, x - 60, y - 60);
            return c.Clipped ? canvas->ExtTextOut(x, y, ETO_CLIPPED, &moved, "Wjq gW")
                             : canvas->TextOut(x, y, "Wjq gW");
        };
        auto large = TextBitmap(200, 200);
        const TRect reach = draw(*large, 60, 60);
        // Ink here is every pixel that differs from white, which includes the aqua cell of the
        // underlined case.
        const TRect ink = InkBox(*large, clWhite);
        ASSERT_FALSE(IsRectEmpty(ink));
        EXPECT_EQ(IntersectRect(ink, reach), ink) << "every changed pixel lies in the answer";
        // The answer may be at most twice the area of the ink box grown by 4 pixels on each side.
        EXPECT_LE(reach.Width() * reach.Height(), 2 * (ink.Width() + 4) * (ink.Height() + 4)) << "and no far beyond";
        if (c.Clipped) {
            EXPECT_EQ(IntersectRect(reach, clip), reach);
        }
        auto small = TextBitmap(20, 20);
        // The draw is moved by dx = -ink.Left - ink.Width()/2 and dy = -50, which puts the ink's
        // middle on x 0 of a 20-pixel bitmap; for ink from x 61 with width 40 the text starts at x
        // -21. The answer must be the large bitmap's answer moved by the same dx and dy.
        EXPECT_EQ(draw(*small, 60 - ink.Left - ink.Width() / 2, 10),
                  OffsetRect(reach, -ink.Left - ink.Width() / 2, -50))
            << "the same answer for text half off the bitmap";
    }
}

// Text moved by whole pixels lands on pixels moved alike, on either side of
// the bitmap's origin: a turned text that starts at negative device
// coordinates shows on the bitmap what it shows further in, moved.
TEST(Text, TurnedTextMovedByWholePixelsLandsMovedAlike)
{
    // The second text starts at (30, 30), so turned runs reach into negative coordinates; rows and
    // columns from 70 on the first bitmap must equal those 70 pixels up and left on the second.
    constexpr int32_t shift = 70;
    for (const int orientation : {300, 450, 1350, 2100}) {
        SCOPED_TRACE(orientation);
        auto inside = TextBitmap(200, 200), across = TextBitmap(200, 200);
        inside->Canvas()->Font()->SetOrientation(orientation);
        across->Canvas()->Font()->SetOrientation(orientation);
        inside->Canvas()->TextOut(100, 100, "Moved across text");
        across->Canvas()->TextOut(100 - shift, 100 - shift, "Moved across text");
        for (int32_t y = shift; y < 200; ++y)
            for (int32_t x = shift; x < 200; ++x)
                ASSERT_EQ(inside->Canvas()->Pixels(x, y), across->Canvas()->Pixels(x - shift, y - shift))
                    << x << "," << y;
    }
}

// ---- DrawText -----------------------------------------------------------------

TEST(DrawTextLayout, CalcRectMeasuresSingleAndWrappedText)
{
    auto bitmap = TextBitmap();
    TCanvas* c = bitmap->Canvas();
    const int32_t lineHeight = c->TextHeight("A");
    TRect r = Rect(5, 5, 5, 5);
    // With DT_CALCRECT nothing is drawn: the return is the height and the rectangle's right and
    // bottom are set from its top-left corner.
    EXPECT_EQ(DrawText(*c, "Hello", r, DT_CALCRECT | DT_SINGLELINE), lineHeight);
    EXPECT_EQ(r, Rect(5, 5, 5 + c->TextWidth("Hello"), 5 + lineHeight));

    const int32_t fits = c->TextWidth("one two");
    r = Rect(0, 0, fits, 0);
    // The width holds "one two" exactly, so "three" goes to a second line and the width stays as
    // given.
    DrawText(*c, "one two three", r, DT_CALCRECT | DT_WORDBREAK);
    EXPECT_EQ(r.Height(), 2 * lineHeight);
    EXPECT_EQ(r.Width(), fits);

    r = Rect(0, 0, 5, 0);
    // A width of 5 fits no word, so each word takes its own line and the rectangle widens to the
    // widest word, "unbreakable".
    DrawText(*c, "unbreakable word", r, DT_CALCRECT | DT_WORDBREAK);
    EXPECT_EQ(r.Width(), c->TextWidth("unbreakable")) << "a long word keeps its own line";
    EXPECT_EQ(r.Height(), 2 * lineHeight);

    r = Rect(0, 0, 200, 0);
    // "\r\n" and "\n" each break once, giving three lines.
    DrawText(*c, "a\r\nbb\ncc", r, DT_CALCRECT);
    EXPECT_EQ(r.Height(), 3 * lineHeight);
}

TEST(DrawTextLayout, CentredSingleLineMatchesTextOutAtTheCentre)
{
    auto drawn = TextBitmap(), expected = TextBitmap();
    TRect r = Rect(10, 10, 110, 50);
    DrawText(*drawn->Canvas(), "Mid", r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    TCanvas* e = expected->Canvas();
    // The expected position uses the same integer halving of the spare room, 100 - width across
    // and 40 - height down.
    e->TextOut(10 + (100 - e->TextWidth("Mid")) / 2, 10 + (40 - e->TextHeight("Mid")) / 2, "Mid");
    EXPECT_TRUE(SamePixels(*drawn, *expected));
}

TEST(DrawTextLayout, RightAndBottomAlignment)
{
    auto drawn = TextBitmap(), expected = TextBitmap();
    TRect r = Rect(0, 0, 100, 50);
    DrawText(*drawn->Canvas(), "End", r, DT_RIGHT | DT_BOTTOM | DT_SINGLELINE);
    TCanvas* e = expected->Canvas();
    e->TextOut(100 - e->TextWidth("End"), 50 - e->TextHeight("End"), "End");
    EXPECT_TRUE(SamePixels(*drawn, *expected));
}

TEST(DrawTextLayout, TabsExpandToEightAverageCharacterWidths)
{
    auto drawn = TextBitmap(), expected = TextBitmap();
    TRect r = Rect(0, 0, 120, 30);
    DrawText(*drawn->Canvas(), "a\tb", r, DT_EXPANDTABS | DT_SINGLELINE);
    TCanvas* e = expected->Canvas();
    e->TextOut(0, 0, "a");
    // "a" is narrower than a tab, so "b" starts at the first tab stop, eight average character
    // widths from the left.
    e->TextOut(8 * e->GetTextMetrics().tmAveCharWidth, 0, "b");
    EXPECT_TRUE(SamePixels(*drawn, *expected));
}

TEST(DrawTextLayout, PrefixUnderlinesTheMarkedCharacterAndDoubleAmpersandShowsOne)
{
    auto drawn = TextBitmap(), plain = TextBitmap(), noPrefix = TextBitmap();
    TRect r = Rect(0, 0, 120, 30);
    // "&File && more" draws as "File & more" with F underlined.
    DrawText(*drawn->Canvas(), "&File && more", r, DT_SINGLELINE);
    plain->Canvas()->TextOut(0, 0, "File & more");
    DrawText(*noPrefix->Canvas(), "&File", r, DT_SINGLELINE | DT_NOPREFIX);
    TCanvas* c = drawn->Canvas();
    // The underline row is one pixel below the baseline.
    const int32_t underlineRow = c->GetTextMetrics().tmAscent + 1;
    const int32_t fWidth = c->TextWidth("F");
    for (int32_t x = 0; x < fWidth; ++x)
        EXPECT_EQ(c->Pixels(x, underlineRow), clBlack) << x;
    // The pixel after F, one past its width, must stay free of the underline.
    EXPECT_NE(c->Pixels(fWidth + 1, underlineRow), clBlack);
    // Apart from the underline row the text is the plain text.
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 120; ++x)
            if (y != underlineRow) {
                ASSERT_EQ(c->Pixels(x, y), plain->Canvas()->Pixels(x, y)) << x << "," << y;
            }
    // With DT_NOPREFIX the ampersand is drawn, so the ink reaches past the width of "File".
    EXPECT_GT(InkBox(*noPrefix).Right, c->TextWidth("File")) << "the ampersand is shown";
}

TEST(DrawTextLayout, EndEllipsisKeepsTheLongestPrefixThatFits)
{
    auto drawn = TextBitmap(), expected = TextBitmap();
    TCanvas* e = expected->Canvas();
    const std::string text = "A rather long caption";
    const int32_t width = e->TextWidth("A rather");
    // Characters are dropped from the end until the rest plus "..." fits the width of "A rather".
    std::string head = text;
    while (e->TextWidth(head + "...") > width)
        head.pop_back();
    TRect r = Rect(0, 0, width, 20);
    DrawText(*drawn->Canvas(), text, r, DT_END_ELLIPSIS | DT_SINGLELINE);
    e->TextOut(0, 0, head + "...");
    EXPECT_TRUE(SamePixels(*drawn, *expected));
    EXPECT_LT(head.size(), text.size());
}

TEST(DrawTextLayout, PathEllipsisKeepsTheFileName)
{
    auto drawn = TextBitmap(200, 20), expected = TextBitmap(200, 20);
    TCanvas* e = expected->Canvas();
    const std::string tail = "/movie.mp4";
    const int32_t width = e->TextWidth("/home/user" + tail);
    // Only the directory part is shortened, from its end, and "/movie.mp4" follows the ellipsis.
    std::string head = "/home/user/videos/holiday";
    while (e->TextWidth(head + "..." + tail) > width)
        head.pop_back();
    TRect r = Rect(0, 0, width, 20);
    DrawText(*drawn->Canvas(), "/home/user/videos/holiday" + tail, r, DT_PATH_ELLIPSIS | DT_SINGLELINE);
    e->TextOut(0, 0, head + "..." + tail);
    EXPECT_TRUE(SamePixels(*drawn, *expected));
}

TEST(DrawTextLayout, ClipsToTheRectangleUnlessNoClip)
{
    auto clipped = TextBitmap(), unclipped = TextBitmap();
    TRect r = Rect(0, 0, 10, 20);
    // Without DT_NOCLIP the four W's are cut at the rectangle's right edge, 10.
    DrawText(*clipped->Canvas(), "WWWW", r, DT_SINGLELINE);
    DrawText(*unclipped->Canvas(), "WWWW", r, DT_SINGLELINE | DT_NOCLIP);
    EXPECT_LE(InkBox(*clipped).Right, 10);
    EXPECT_GT(InkBox(*unclipped).Right, 10);
}

TEST(Fonts, FixedPitchAsksForAMonospacedFace)
{
    auto bitmap = TextBitmap();
    TCanvas* c = bitmap->Canvas();
    c->Font()->SetName("Courier New");
    c->Font()->SetPitch(fpFixed);
    EXPECT_EQ(c->TextWidth("iiii"), c->TextWidth("WWWW"));
    // The TMPF_FIXED_PITCH bit is clear for a fixed-pitch face, as the message states.
    EXPECT_FALSE(c->GetTextMetrics().tmPitchAndFamily & TMPF_FIXED_PITCH) << "the bit marks variable pitch";
    c->Font()->SetPitch(fpDefault);
    c->Font()->SetName("Tahoma");
    EXPECT_LT(c->TextWidth("iiii"), c->TextWidth("WWWW"));
}

TEST(Fonts, LogicalFontRecordsRoundTrip)
{
    TFont font;
    font.SetName("Tahoma");
    font.SetHeight(-26);
    font.SetStyle({fsBold, fsStrikeOut});
    font.SetOrientation(900);
    font.SetPitch(fpFixed);
    TLogFont log = FontToLogFont(font);
    EXPECT_EQ(log.lfWeight, FW_BOLD);
    EXPECT_EQ(log.lfEscapement, 900);
    // Tripling lfHeight turns -26 into -78, which must come back as the height while style,
    // orientation, pitch and name survive unchanged.
    log.lfHeight *= 3;
    TFont scaled;
    LogFontToFont(log, scaled);
    EXPECT_EQ(scaled.Height(), -78);
    EXPECT_EQ(scaled.Style(), (TFontStyles{fsBold, fsStrikeOut}));
    EXPECT_EQ(scaled.Orientation(), 900);
    EXPECT_EQ(scaled.Pitch(), fpFixed);
    EXPECT_EQ(scaled.Name(), "Tahoma");
}

TEST(Geometry, SubtractRectGivesTheRemainderOnlyWhenItIsARectangle)
{
    // A remainder is returned only when the second rectangle covers the first across a full side;
    // a hole in the middle or no overlap leaves the first unchanged, and full cover leaves it
    // empty.
    EXPECT_EQ(SubtractRect(Rect(0, 0, 10, 10), Rect(0, 0, 10, 4)), Rect(0, 4, 10, 10));
    EXPECT_EQ(SubtractRect(Rect(0, 0, 10, 10), Rect(6, -2, 12, 12)), Rect(0, 0, 6, 10));
    EXPECT_EQ(SubtractRect(Rect(0, 0, 10, 10), Rect(2, 2, 4, 4)), Rect(0, 0, 10, 10));
    EXPECT_EQ(SubtractRect(Rect(0, 0, 10, 10), Rect(-1, -1, 11, 11)), TRect{});
    EXPECT_EQ(SubtractRect(Rect(0, 0, 10, 10), Rect(20, 20, 30, 30)), Rect(0, 0, 10, 10));
}

TEST(DrawTextLayout, IdeographsWrapBetweenAnyTwoCharacters)
{
    auto bitmap = TextBitmap();
    TCanvas* c = bitmap->Canvas();
    c->Font()->SetName("SimSun");
    const int32_t lineHeight = c->TextHeight("中");
    TRect r = Rect(0, 0, c->TextWidth("中文字"), 0);
    // Three of six ideographs fit the width, so the text breaks between characters into two lines
    // with no spaces needed.
    DrawText(*c, "中文字符测试", r, DT_CALCRECT | DT_WORDBREAK);
    EXPECT_EQ(r.Height(), 2 * lineHeight);
    EXPECT_EQ(r.Width(), c->TextWidth("中文字"));
    r = Rect(0, 0, c->TextWidth("ab"), 0);
    // The two spaces at the break are dropped rather than widening the first line, so the width
    // stays that of "ab".
    DrawText(*c, "ab  cd", r, DT_CALCRECT | DT_WORDBREAK);
    EXPECT_EQ(r.Height(), 2 * lineHeight) << "the spaces at the break go";
    EXPECT_EQ(r.Width(), c->TextWidth("ab"));
}

TEST(Fonts, AbsurdHeightsRenderAtABoundedSize)
{
    auto bitmap = TextBitmap();
    TCanvas* c = bitmap->Canvas();
    // An em of a million pixels is drawn at an em of 2048; height 0 still gives a positive text
    // height.
    c->Font()->SetHeight(-1000000);
    EXPECT_EQ(c->GetTextMetrics().tmHeight - c->GetTextMetrics().tmInternalLeading, 2048);
    c->TextOut(0, 0, "W");
    c->Font()->SetHeight(0);
    EXPECT_GT(c->TextHeight("W"), 0);
}

// A text's cell is the font's own where the font draws every character, and
// takes the room that a fallback face needs for the characters it draws; the
// glyphs' ink stays inside.
TEST(Fonts, TextCellTakesTheRoomOfTheFacesThatDrawTheText)
{
    auto bitmap = TextBitmap(80, 40);
    TCanvas* c = bitmap->Canvas();
    c->Font()->SetName("Arial");
    c->Font()->SetHeight(-16);
    const TTextMetric metrics = c->GetTextMetrics();
    // For text the font itself draws, the cell is the font's ascent and descent.
    const TTextCell latin = c->TextCell("Wg");
    EXPECT_EQ(latin.Ascent, metrics.tmAscent);
    EXPECT_EQ(latin.Descent, metrics.tmDescent);
    // The ideographs come from a fallback face, which may only enlarge the cell, and here must
    // make it taller.
    const TTextCell mixed = c->TextCell("Wg自动");
    EXPECT_GE(mixed.Ascent, latin.Ascent);
    EXPECT_GE(mixed.Descent, latin.Descent);
    EXPECT_GT(mixed.Height(), latin.Height()) << "the ideographs' face stands no taller here";

    c->TextOut(2, 10, "自动");
    const TRect ink = InkBox(*bitmap);
    const int32_t baseline = 10 + metrics.tmAscent;
    // The ideographs' ink must lie between the baseline less the mixed ascent and the baseline
    // plus the mixed descent.
    EXPECT_GE(ink.Top, baseline - mixed.Ascent);
    EXPECT_LE(ink.Bottom, baseline + mixed.Descent);
}

namespace {

// Measures text in a font size not realised before when the program's statics are destroyed, as
// a window that a static owner frees on the way out does; ends the process with status 1 when the
// measure is wrong.
class TLateMeasurer {
public:
    // Runs during static destruction; a size of -23 is new to the process, so the font must be
    // realised again after the caches are gone, and a short height ends the process through _Exit
    // with status 1, skipping any further exit handlers.
    ~TLateMeasurer()
    {
        TBitmap scratch(1, 1, pf32bit);
        TCanvas canvas(&scratch);
        canvas.Font()->SetName("Tahoma");
        canvas.Font()->SetHeight(-23);
        if (canvas.TextHeight("Wg") < 23)
            std::_Exit(1);
    }
};

// The function-local static is constructed on the first call, before the canvas below realises a
// font; statics are destroyed in the reverse order of construction, so the measurer's destructor
// runs last. std::exit(0) starts that destruction.
void MeasureWhileTheProgramEnds()
{
    // Constructed before the font caches, so destroyed after them.
    static TLateMeasurer measurer;
    TBitmap scratch(1, 1, pf32bit);
    TCanvas canvas(&scratch);
    canvas.Font()->SetName("Tahoma");
    canvas.TextHeight("Wg");
    std::exit(0);
}

} // namespace

TEST(Fonts, TextCanBeMeasuredWhileTheProgramEnds)
{
    // A fresh process, whose font caches come after the measurer.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child passes only by exiting with status 0, which it reaches only if the late measure
    // succeeds and nothing crashes; the empty pattern accepts any output on stderr.
    EXPECT_EXIT(MeasureWhileTheProgramEnds(), ::testing::ExitedWithCode(0), "");
}
