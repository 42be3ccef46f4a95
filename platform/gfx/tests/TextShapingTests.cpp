#include "platform/gfx/BidiRuns.h"
#include "platform/gfx/DrawText.h"
#include "platform/gfx/FontFace.h"
#include "platform/gfx/FontLookup.h"
#include "platform/gfx/tests/GfxTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Strings.h"
#include "testing/Commands.h"

namespace {

// Glyph ids the hb-shape tool gives for the text in the font file, in its
// (visual) order.
std::vector<uint32_t> ReferenceGlyphs(const std::string& fontPath, const std::string& text)
{
    const std::string command =
        "hb-shape --no-glyph-names --no-positions --no-clusters '" + fontPath + "' '" + text + "'";
    const std::string output = ShellOutput(command);
    std::vector<uint32_t> glyphs;
    for (size_t pos = output.find('['); pos != std::string::npos && pos + 1 < output.size();
         pos = output.find('|', pos + 1))
        glyphs.push_back(static_cast<uint32_t>(std::stoul(output.substr(pos + 1))));
    return glyphs;
}

std::shared_ptr<TFontFace> DejaVuFace()
{
    TFont font;
    font.SetName("DejaVu Sans");
    font.SetHeight(-16);
    return TFontFace::Get(font, true);
}

std::vector<uint32_t> GlyphIds(const TShapedText& shaped)
{
    std::vector<uint32_t> ids;
    for (const TShapedGlyph& glyph : shaped.Glyphs)
        ids.push_back(glyph.Glyph);
    return ids;
}

// Persian captions: "parameters preview" and "cancel".
const std::string PreviewCaption = "پيش نمايش پارامترها";
const std::string CancelCaption = "انصراف";

TEST(TextShaping, FarsiGlyphsAndOrderMatchTheShapingTool)
{
    const std::string path = FindFontFile("DejaVu Sans", false, false).Path;
    for (const std::string& text : {PreviewCaption, CancelCaption}) {
        const std::vector<uint32_t> reference = ReferenceGlyphs(path, text);
        ASSERT_FALSE(reference.empty()) << "hb-shape gave nothing for " << text;
        const TShapedText shaped = DejaVuFace()->Shape(Utf8ToUtf32(text));
        EXPECT_EQ(GlyphIds(shaped), reference) << text;
        // Visual order: the first letter is the rightmost glyph.
        EXPECT_EQ(shaped.Glyphs.back().Cluster, 0u) << text;
        EXPECT_GT(shaped.Width, 0);
    }
}

TEST(TextShaping, MixedDirectionsAreReorderedByTheFirstStrongCharacter)
{
    const std::string path = FindFontFile("DejaVu Sans", false, false).Path;
    const std::vector<uint32_t> farsi = ReferenceGlyphs(path, CancelCaption);
    const std::vector<uint32_t> latin = ReferenceGlyphs(path, "ab ");

    // A left-to-right paragraph: the Latin run, then the Farsi word.
    std::vector<uint32_t> expected = latin;
    expected.insert(expected.end(), farsi.begin(), farsi.end());
    EXPECT_EQ(GlyphIds(DejaVuFace()->Shape(Utf8ToUtf32("ab " + CancelCaption))), expected);

    // A right-to-left paragraph puts the Latin word on the left.
    const std::vector<TBidiRun> runs = VisualBidiRuns(Utf8ToUtf32(CancelCaption + " ab"));
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].Start, 7u);
    EXPECT_FALSE(runs[0].RightToLeft);
    EXPECT_EQ(runs[1].Start, 0u);
    EXPECT_TRUE(runs[1].RightToLeft);

    EXPECT_EQ(VisualBidiRuns(U"plain").size(), 1u);
    EXPECT_TRUE(VisualBidiRuns(U"").empty());
}

TEST(TextShaping, OnlyJoiningAndRightToLeftScriptsAreShaped)
{
    struct TCase {
        std::u32string Text;
        bool Shaped;
    };
    const TCase cases[] = {{U"Hello, World", false}, {U"中文 é", false},  {U"\u0633\u0644\u0627\u0645", true},
                           {U"x \u05E9", true},      {U"a\u200Fb", true}, {U"\uFEFB", true}};
    for (const TCase& c : cases)
        EXPECT_EQ(NeedsShaping(c.Text), c.Shaped) << Utf32ToUtf8(c.Text);
}

TEST(TextShaping, TheCanvasDrawsShapedTextWithinItsExtent)
{
    TBitmap bitmap(200, 40, pf24bit);
    TCanvas& canvas = *bitmap.Canvas();
    canvas.Brush()->SetColor(clWhite);
    canvas.FillRect(Rect(0, 0, 200, 40));
    canvas.Font()->SetName("DejaVu Sans");
    canvas.Font()->SetHeight(-16);
    canvas.Font()->SetColor(clBlack);
    canvas.Brush()->SetStyle(bsClear);
    const TSize extent = canvas.TextExtent(PreviewCaption);
    EXPECT_EQ(extent.cx, DejaVuFace()->Shape(Utf8ToUtf32(PreviewCaption)).Width);
    canvas.TextOut(10, 10, PreviewCaption);
    int32_t left = 200, right = -1;
    for (int32_t y = 0; y < 40; ++y)
        for (int32_t x = 0; x < 200; ++x)
            if (canvas.Pixels(x, y) != clWhite) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    ASSERT_GE(right, 0) << "no ink";
    EXPECT_GE(left, 10 - 1);
    EXPECT_LE(right, 10 + extent.cx);
    EXPECT_GT(right - left, extent.cx * 3 / 4);
}

TEST(TextShaping, DrawTextMeasuresAndDrawsShapedLinesAsTheCanvasDoes)
{
    auto draw = [](bool withDrawText) {
        auto bitmap = std::make_unique<TBitmap>(200, 30, pf24bit);
        TCanvas& canvas = *bitmap->Canvas();
        canvas.Brush()->SetColor(clWhite);
        canvas.FillRect(Rect(0, 0, 200, 30));
        canvas.Font()->SetName("DejaVu Sans");
        canvas.Font()->SetHeight(-16);
        canvas.Brush()->SetStyle(bsClear);
        if (withDrawText) {
            TRect rect = Rect(5, 5, 195, 25);
            DrawText(canvas, PreviewCaption, rect, DT_SINGLELINE);
        } else {
            canvas.TextOut(5, 5, PreviewCaption);
        }
        return bitmap;
    };
    const auto viaDrawText = draw(true), viaTextOut = draw(false);
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 200; ++x)
            ASSERT_EQ(viaDrawText->Canvas()->Pixels(x, y), viaTextOut->Canvas()->Pixels(x, y)) << x << "," << y;

    TRect measured = Rect(0, 0, 500, 30);
    DrawText(*viaTextOut->Canvas(), PreviewCaption, measured, DT_SINGLELINE | DT_CALCRECT);
    EXPECT_EQ(measured.Width(), viaTextOut->Canvas()->TextExtent(PreviewCaption).cx);
}

} // namespace

// Lines that mix Latin, Chinese and a right-to-left script: every script
// comes from a font file that has it, as it does in text of one script.
namespace mixed_script_text {

const std::vector<std::string> Fonts = {"DejaVu Sans", "Liberation Sans"};
const std::string Chinese = "中文";

// Latin, Chinese and Hebrew or Arabic in each order, with and without
// spaces between them, ending in a file extension.
std::vector<std::string> MixedLines()
{
    std::vector<std::string> lines;
    for (const std::string rightToLeft : {"עברית", "عربي"})
        for (const std::string separator : {" ", ""}) {
            std::vector<std::string> words = {"clip", Chinese, rightToLeft};
            std::sort(words.begin(), words.end());
            do {
                lines.push_back(words[0] + separator + words[1] + separator + words[2] + ".mp4");
            } while (std::next_permutation(words.begin(), words.end()));
        }
    return lines;
}

std::unique_ptr<TBitmap> Paper(const std::string& font, int32_t orientation, int32_t width, int32_t height)
{
    auto bitmap = MakeBitmap(width, height);
    TCanvas& canvas = *bitmap->Canvas();
    canvas.Font()->SetName(font);
    canvas.Font()->SetHeight(-16);
    canvas.Font()->SetOrientation(orientation);
    canvas.Font()->SetColor(clBlack);
    canvas.Brush()->SetStyle(bsClear);
    return bitmap;
}

// The pixels that are not white, each with its colour, from the first one.
struct TInk {
    std::vector<TPoint> Offsets;
    std::vector<TColor> Colours;
};

TInk InkOf(TBitmap& bitmap)
{
    TInk ink;
    for (int32_t y = 0; y < bitmap.Height(); ++y)
        for (int32_t x = 0; x < bitmap.Width(); ++x)
            if (const TColor colour = bitmap.Canvas()->Pixels(x, y); colour != clWhite) {
                ink.Offsets.push_back({x, y});
                ink.Colours.push_back(colour);
            }
    const TPoint first = ink.Offsets.empty() ? TPoint{} : ink.Offsets.front();
    for (TPoint& offset : ink.Offsets)
        offset = {offset.X - first.X, offset.Y - first.Y};
    return ink;
}

// Whether the ink shows somewhere on the bitmap, every pixel of it alike.
bool Shows(TBitmap& bitmap, const TInk& ink)
{
    const auto matches = [&](int32_t x, int32_t y) {
        for (size_t i = 0; i < ink.Offsets.size(); ++i)
            if (bitmap.Canvas()->Pixels(x + ink.Offsets[i].X, y + ink.Offsets[i].Y) != ink.Colours[i])
                return false;
        return true;
    };
    for (int32_t y = 0; y < bitmap.Height(); ++y)
        for (int32_t x = 0; x < bitmap.Width(); ++x)
            if (matches(x, y))
                return true;
    return false;
}

// Whether each Chinese character of the line, drawn at the orientation,
// shows in it as it shows drawn alone.
void ExpectChineseAsAlone(const std::string& font, const std::string& line, int32_t orientation)
{
    constexpr int32_t side = 400;
    auto drawn = Paper(font, orientation, side, side);
    drawn->Canvas()->TextOut(side / 2, side / 2, line);
    for (const char32_t character : Utf8ToUtf32(Chinese)) {
        auto alone = Paper(font, orientation, side, side);
        alone->Canvas()->TextOut(side / 2, side / 2, Utf32ToUtf8(std::u32string(1, character)));
        const TInk ink = InkOf(*alone);
        ASSERT_GT(ink.Offsets.size(), 20u);
        EXPECT_TRUE(Shows(*drawn, ink)) << font << " '" << line << "' at " << orientation << ": "
                                        << Utf32ToUtf8(std::u32string(1, character));
    }
}

TEST(MixedScriptText, ChineseInALineWithRightToLeftTextIsDrawnAsAlone)
{
    for (const std::string& font : Fonts)
        for (const std::string& line : MixedLines())
            ExpectChineseAsAlone(font, line, 0);
}

TEST(MixedScriptText, TurnedChineseInALineWithRightToLeftTextIsDrawnAsAlone)
{
    for (const std::string& font : Fonts)
        for (const int32_t orientation : {300, 450, 900, 1350, 1800, 2700, 3300})
            ExpectChineseAsAlone(font, "clip 中文 עברית.mp4", orientation);
}

// The glyphs' characters in visual order, wherever their font file is.
TEST(MixedScriptText, GlyphsKeepTheVisualOrderAcrossFontFiles)
{
    const struct {
        std::string Font;
        std::string Text;
        std::vector<uint32_t> Clusters;
    } cases[] = {
        {"DejaVu Sans", "clip 中文 עברית.mp4", {0, 1, 2, 3, 4, 5, 6, 7, 12, 11, 10, 9, 8, 13, 14, 15, 16}},
        {"DejaVu Sans", "עברית 中文 clip", {6, 7, 8, 9, 10, 11, 12, 5, 4, 3, 2, 1, 0}},
        // Liberation Sans has no Arabic: the words come from another file,
        // the space between them from its own.
        {"Liberation Sans", "عربي عربي", {8, 7, 6, 5, 4, 3, 2, 1, 0}},
        // A mark comes from its letter's file, which puts it on the letter.
        {"DejaVu Sans", "clip 中\u0301文 עברית", {0, 1, 2, 3, 4, 5, 5, 7, 8, 13, 12, 11, 10, 9}},
    };
    for (const auto& c : cases) {
        TFont font;
        font.SetName(c.Font);
        font.SetHeight(-16);
        std::vector<uint32_t> clusters;
        for (const TShapedGlyph& glyph : TFontFace::Get(font, true)->Shape(Utf8ToUtf32(c.Text)).Glyphs)
            clusters.push_back(glyph.Cluster);
        EXPECT_EQ(clusters, c.Clusters) << c.Font << " " << c.Text;
    }
}

// Labels measure and draw through DrawText: it draws a mixed line as the
// canvas does, measures it as drawn, and the canvas answers a rectangle
// that holds every pixel it changed.
TEST(MixedScriptText, MixedLinesAreMeasuredAndAnsweredAsDrawn)
{
    for (const std::string& font : Fonts)
        for (const std::string& line : MixedLines()) {
            SCOPED_TRACE(font + " " + line);
            auto byCanvas = Paper(font, 0, 240, 30), byDrawText = Paper(font, 0, 240, 30);
            const TRect reach = byCanvas->Canvas()->TextOut(5, 5, line);
            TRect rect = Rect(5, 5, 235, 25);
            DrawText(*byDrawText->Canvas(), line, rect, DT_SINGLELINE | DT_NOCLIP);
            const TRect ink = InkBox(*byCanvas);
            EXPECT_EQ(IntersectRect(ink, reach), ink);
            EXPECT_TRUE(SamePixels(*byCanvas, *byDrawText));

            TRect measured = Rect(0, 0, 500, 30);
            DrawText(*byCanvas->Canvas(), line, measured, DT_SINGLELINE | DT_CALCRECT);
            const int32_t width = byCanvas->Canvas()->TextExtent(line).cx;
            EXPECT_EQ(measured.Width(), width);
            EXPECT_LE(ink.Right, 5 + width + 1);
            EXPECT_GE(ink.Right, 5 + width - 3);
        }
}

} // namespace mixed_script_text
