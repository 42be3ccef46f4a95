// Chords and pies of circles, thin and wide, counted against pillow's
// ImageDraw.chord of the same circle and angles.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "GfxTestSupport.h"
#include "testing/Commands.h"

namespace chords {

struct TChordCase {
    int32_t Size; // the circle's bounding square, in pixels
    double Start, Sweep; // degrees, clockwise on screen as pillow counts them
};

// Painted pixels of a chord or pie drawn with a pen and brush of one colour.
int Painted(const TChordCase& c, bool pie)
{
    auto bitmap = MakeBitmap(c.Size + 2, c.Size + 2);
    TCanvas* canvas = bitmap->Canvas();
    canvas->Pen()->SetColor(clRed);
    canvas->Brush()->SetColor(clRed);
    // Counter-clockwise from the ray at the end angle to the ray at the
    // start angle; the rays pass through pixel centres far out.
    const double centre = (c.Size + 1) / 2.0, far = 100000;
    const auto ray = [&](double degrees) {
        const double angle = degrees * std::numbers::pi / 180;
        return TPoint{static_cast<int32_t>(std::lround(centre + far * std::cos(angle) - 0.5)),
                      static_cast<int32_t>(std::lround(centre + far * std::sin(angle) - 0.5))};
    };
    const TPoint from = ray(c.Start + c.Sweep), to = ray(c.Start);
    if (pie)
        canvas->Pie(0, 0, c.Size + 1, c.Size + 1, from.X, from.Y, to.X, to.Y);
    else
        canvas->Chord(0, 0, c.Size + 1, c.Size + 1, from.X, from.Y, to.X, to.Y);
    return CountInk(*bitmap, clRed);
}

// Pillow's filled chord of each case, outline included.
std::vector<int> PillowChords(const std::vector<TChordCase>& cases)
{
    std::ostringstream script;
    script << "from PIL import Image, ImageDraw\n";
    for (const TChordCase& c : cases)
        script << "im = Image.new('L', (" << c.Size + 2 << ", " << c.Size + 2 << "))\n"
               << "ImageDraw.Draw(im).chord([0, 0, " << c.Size << ", " << c.Size << "], " << c.Start << ", "
               << c.Start + c.Sweep << ", fill=255, outline=255)\n"
               << "print(sum(1 for p in im.getdata() if p))\n";
    std::istringstream counts(CommandOutput("/usr/bin/python3 -c \"" + script.str() + "\""));
    std::vector<int> result;
    for (int count; counts >> count;)
        result.push_back(count);
    return result;
}

} // namespace chords

using namespace chords;

// A chord less than a pixel deep once filled the whole circle (its middle
// rounded onto the chord line) or the larger segment (rounded beyond it).
// Pillow draws the outline otherwise, so the counts may differ along the
// segment's boundary: by up to half its perimeter, and by a few pixels
// where pillow's outline of a tiny chord is thicker than ours.
TEST(Chords, FillTheirSegmentAsPillowDoesAndNoMoreThanTheirPie)
{
    std::vector<TChordCase> cases;
    for (const int32_t size : {60, 180, 200})
        for (const double sweep : {1.3, 8.0, 12.0, 30.0, 90.0, 170.0, 250.0})
            for (const double start : {0.0, 17.0, 100.0, 200.0})
                cases.push_back({size, start, sweep});
    const std::vector<int> pillow = PillowChords(cases);
    ASSERT_EQ(pillow.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const TChordCase& c = cases[i];
        SCOPED_TRACE(testing::Message() << c.Size << " px, " << c.Sweep << " degrees from " << c.Start);
        const int chord = Painted(c, false);
        const double radius = c.Size / 2.0, angle = c.Sweep * std::numbers::pi / 180;
        const double perimeter = radius * angle + 2 * radius * std::sin(angle / 2);
        EXPECT_LE(std::abs(chord - pillow[i]), perimeter / 2 + 20) << chord << " against " << pillow[i];
        if (c.Sweep < 180) {
            EXPECT_LE(chord, Painted(c, true));
        }
    }
}
