// Shapes of several rings (an "O" with an island in its hole) played
// against libwmf's converters: wmf2gd fills every shape even-odd, whatever
// the file's fill mode, while wmf2svg keeps the mode as the SVG fill rule.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "GfxTestSupport.h"
#include "MetafileWriter.h"
#include "platform/core/Streams.h"
#include "platform/gfx/Metafile.h"
#include "platform/gfx/Region.h"
#include "testing/Commands.h"
#include "testing/Files.h"

// Unity builds join this file with the other metafile tests: a named
// namespace keeps its helpers apart from theirs.
namespace metafile_rings {

constexpr int32_t Width = 80, Height = 60;

// An ellipse about the picture's centre as a ring of 32 points.
std::vector<TPoint> EllipseRing(double rx, double ry, bool reversed)
{
    std::vector<TPoint> ring;
    for (int i = 0; i < 32; ++i) {
        const double angle = 2 * std::numbers::pi * (reversed ? -i : i) / 32;
        ring.push_back(
            {int32_t(std::lround(40 + rx * std::cos(angle))), int32_t(std::lround(30 + ry * std::sin(angle)))});
    }
    return ring;
}

// The outline, its hole (turning the other way when `reversed`) and an
// island inside the hole.
std::vector<std::vector<TPoint>> Rings(bool reversed)
{
    return {EllipseRing(34, 25, false), EllipseRing(22, 15, reversed), EllipseRing(9, 6, false)};
}

// A lime background over the whole picture, then the rings in red without
// an outline.
std::vector<uint8_t> WindowsRings(uint16_t fillMode, bool reversed)
{
    MetafileWriter w;
    w.Wmf(0x02FC, {0, 0xFF00, 0, 0});
    w.Wmf(0x012D, {0});
    w.Wmf(0x02FA, {5, 0, 0, 0, 0});
    w.Wmf(0x012D, {1});
    w.Wmf(0x041B, {Height + 1, Width + 1, -1, -1});
    w.Wmf(0x02FC, {0, 0x00FF, 0, 0});
    w.Wmf(0x012D, {2});
    w.Wmf(0x0106, {fillMode});
    const std::vector<std::vector<TPoint>> rings = Rings(reversed);
    std::vector<int32_t> words{int32_t(rings.size())};
    for (const auto& ring : rings)
        words.push_back(int32_t(ring.size()));
    for (const auto& ring : rings)
        for (const TPoint& p : ring)
            words.insert(words.end(), {p.X, p.Y});
    w.WmfWords(0x0538, words);
    return w.WindowsFile(true, Width, Height);
}

// The same picture as enhanced records, the rings as 16-bit points.
std::vector<uint8_t> EnhancedRings(uint16_t fillMode, bool reversed)
{
    MetafileWriter w;
    w.Emf(39, {1, 0, 0x00FF00, 0});
    w.Emf(37, {1});
    w.Emf(37, {int32_t(0x80000008)});
    w.Emf(43, {-1, -1, Width + 1, Height + 1});
    w.Emf(39, {2, 0, 0x0000FF, 0});
    w.Emf(37, {2});
    w.Emf(19, {fillMode});
    const std::vector<std::vector<TPoint>> rings = Rings(reversed);
    std::vector<int32_t> values{0, 0, Width, Height, int32_t(rings.size()), 0};
    for (const auto& ring : rings) {
        values.push_back(int32_t(ring.size()));
        values[5] += int32_t(ring.size());
    }
    for (const auto& ring : rings)
        for (const TPoint& p : ring)
            values.push_back(p.X | p.Y << 16);
    w.EmfValues(91, values);
    return w.EnhancedFile(Width, Height);
}

std::unique_ptr<TBitmap> Played(const std::vector<uint8_t>& bytes)
{
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), int64_t(bytes.size()));
    stream.SetPosition(0);
    TMetafile metafile;
    metafile.LoadFromStream(stream);
    auto bitmap = MakeBitmap(Width, Height);
    bitmap->Canvas()->StretchDraw(Rect(0, 0, Width, Height), &metafile);
    return bitmap;
}

// What libwmf's converter made of the file, as rows of RGB bytes.
std::string Reference(const std::vector<uint8_t>& wmf, const std::string& converter)
{
    const std::string base = std::string(TEST_BINARY_DIR) + "/rings-" + std::to_string(getpid());
    WriteFileBytes(base + ".wmf", wmf);
    const std::string made = converter == "wmf2gd" ? base + ".png" : base + ".svg";
    const std::string options = converter == "wmf2gd" ? " --maxwidth=80 --maxheight=60 --maxsize" : "";
    CommandOutput(converter + options + " -o " + made + " " + base + ".wmf 2>/dev/null");
    std::string rgb = CommandOutput("convert " + made + " -depth 8 rgb:- 2>/dev/null");
    for (const char* extension : {".wmf", ".png", ".svg"})
        std::filesystem::remove(base + extension);
    return rgb;
}

TColor ReferencePixel(const std::string& rgb, int32_t x, int32_t y)
{
    const size_t at = (size_t(y) * Width + size_t(x)) * 3;
    return RGB(uint8_t(rgb[at]), uint8_t(rgb[at + 1]), uint8_t(rgb[at + 2]));
}

// Pixels at least two pixels from any edge in the reference: wmf2gd also
// fills the pixels the right and bottom edges run through, which GDI leaves
// out.
bool InsideAnArea(const std::string& rgb, int32_t x, int32_t y)
{
    for (int32_t dy = -2; dy <= 2; ++dy)
        for (int32_t dx = -2; dx <= 2; ++dx)
            if (ReferencePixel(rgb, x + dx, y + dy) != ReferencePixel(rgb, x, y))
                return false;
    return true;
}

struct RingsCase {
    const char* Name;
    uint16_t FillMode;
    bool Reversed;
    const char* Converter;
    bool HoleFilled;
};

const RingsCase Cases[] = {
    {"nested, alternate", ALTERNATE, false, "wmf2gd", false},
    {"reversed, alternate", ALTERNATE, true, "wmf2gd", false},
    {"reversed, winding", WINDING, true, "wmf2gd", false},
    // Two rings the same way round wind twice: no hole.
    {"nested, winding", WINDING, false, "wmf2svg", true},
};

TEST(MetafileRings, RingsFillTogetherUnderTheFillModeAsLibwmfDoes)
{
    for (const RingsCase& c : Cases) {
        SCOPED_TRACE(c.Name);
        const std::vector<uint8_t> wmf = WindowsRings(c.FillMode, c.Reversed);
        const std::unique_ptr<TBitmap> played = Played(wmf);
        const std::string reference = Reference(wmf, c.Converter);
        ASSERT_EQ(reference.size(), size_t(Width * Height * 3));
        int compared = 0, differing = 0;
        for (int32_t y = 2; y + 2 < Height; ++y)
            for (int32_t x = 2; x + 2 < Width; ++x)
                if (InsideAnArea(reference, x, y)) {
                    ++compared;
                    differing += played->Canvas()->Pixels(x, y) != ReferencePixel(reference, x, y);
                }
        EXPECT_EQ(differing, 0);
        EXPECT_GT(compared, Width * Height / 2);
        // Between the hole's edge and the island.
        EXPECT_EQ(played->Canvas()->Pixels(40 + 15, 30), ColorToPixelRGB(c.HoleFilled ? clRed : clLime));
        EXPECT_EQ(played->Canvas()->Pixels(40, 30), ColorToPixelRGB(clRed)) << "the island";
    }
}

TEST(MetafileRings, EnhancedRingsPlayAsTheWindowsOnes)
{
    for (const RingsCase& c : Cases) {
        SCOPED_TRACE(c.Name);
        const std::unique_ptr<TBitmap> windows = Played(WindowsRings(c.FillMode, c.Reversed));
        const std::unique_ptr<TBitmap> enhanced = Played(EnhancedRings(c.FillMode, c.Reversed));
        EXPECT_EQ(InkMap(*enhanced, clRed), InkMap(*windows, clRed));
    }
}

} // namespace metafile_rings
