/*
 * Checks the render routines that scale a source bitmap into a destination by a destination
 * rectangle, a source rectangle and options, mostly by comparing whole drawings byte for byte.
 * Draw renders one TRenderCase into a fresh 33x31 destination and returns its row bytes. That lets
 * one case be drawn with duplicated rows, with file storage or with tables the caller keeps, and
 * each result is set against the plain drawing. Other tests check pixel placement by hand, compare
 * the one-to-one path with prebuilt maps, a platform bitmap with a qk24RGB one, and drawings with
 * and without alpha runs, and check that refused destinations keep their bytes.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/render/QkRender.h"
#include "imaging/core/tests/QkBitmapTestSupport.h"
#include "imaging/core/tests/QkRenderTestSupport.h"
#include "platform/gfx/Bitmap.h"

namespace {

// Allocates through MakeBitmap, then fills with FillPattern, so the comparisons below look at
// drawn content rather than freshly allocated bytes.
void MakeSource(TQkBitmap& source, int32_t width, int32_t height)
{
    MakeBitmap(source, width, height);
    FillPattern(source);
}

// The clip is kept as a pointer, so the TRect must outlive the render call; Draw passes the
// address of the case's own clip, which lives in a table that outlasts the call. Draw sets
// FreeTables only when the caller keeps no tables.
TQkRenderOptions Options(const TRect* clip, bool duplicateRows, bool freeTables)
{
    TQkRenderOptions options;
    options.Clip = clip;
    options.DuplicateRows = duplicateRows;
    options.FreeTables = freeTables;
    return options;
}

// One drawing, with Destination and Source given as left, top, width and height, as the tests
// below bear out: a destination left of -10 shows source column x + 10 at x, and 10 source pixels
// over 20 give x / 2. Without a Clip, a null clip is passed.
struct TRenderCase {
    const char* Name;
    int32_t SourceSize;
    TQkRenderRect Destination, Source;
    std::optional<TRect> Clip;
};

// The cases reach past the 33x31 destination in different ways: a shift to its left, an
// enlargement to 40x37 that overruns it, and a reduction from 70x60 to 30x25 that a clip narrows
// further.
const TRenderCase Draws[] = {
    {"one to one", 30, {0, 0, 30, 30}, {0, 0, 30, 30}, std::nullopt},
    {"shifted", 30, {-4, 7, 30, 30}, {0, 0, 30, 30}, std::nullopt},
    {"enlarged", 10, {0, 0, 40, 37}, {0, 0, 10, 10}, std::nullopt},
    {"reduced and clipped", 80, {3, 2, 30, 25}, {5, 5, 70, 60}, TRect{4, 6, 20, 25}},
};

// Draws onto a 33x31 destination of the given storage.
std::vector<uint8_t> Draw(const TRenderCase& draw, bool duplicateRows, TQkLocation location = qkMemory,
                          TQkRenderTables* kept = nullptr)
{
    TQkBitmap source;
    MakeSource(source, draw.SourceSize, draw.SourceSize);
    TQkBitmap destination;
    MakeBitmap(destination, 33, 31, location);
    // Confirms that the storage asked for was given; otherwise the qkFile cases would only repeat
    // the memory ones.
    EXPECT_EQ(destination.Location(), location);
    TQkRenderTables tables;
    // Caller tables carry over between calls, so a second call with the same tables starts from
    // what the first one left.
    TQkRenderTables& used = kept != nullptr ? *kept : tables;
    // Kept Rows entries point at scanlines of the previous call's destination, a local that no
    // longer exists, so for memory storage they are first reset to this destination's 31 rows;
    // this relies on Rows holding at least 31 entries.
    if (kept != nullptr && location == qkMemory && !kept->Rows.empty())
        for (int32_t row = 0; row < 31; ++row)
            kept->Rows[size_t(row)] = destination.GetScanline(row);
    EXPECT_TRUE(RenderToTQkBitmapEx(source, destination, used, draw.Destination, draw.Source,
                                    Options(draw.Clip ? &*draw.Clip : nullptr, duplicateRows, kept == nullptr)));
    return RowBytes(destination);
}

} // namespace

TEST(Render, SourceColumnsLandWhereTheGeometrySays)
{
    TQkBitmap source;
    MakeSource(source, 100, 100);
    TQkBitmap destination;
    MakeBitmap(destination, 50, 50);
    TQkRenderTables tables;
    // The destination starts 10 pixels left of the 50x50 target, so destination x shows source x +
    // 10 and the last columns of the source fall outside.
    ASSERT_TRUE(RenderToTQkBitmapEx(source, destination, tables, {-10, 0, 100, 100}, {0, 0, 100, 100}, {}));
    TQkBitmap enlarged;
    MakeBitmap(enlarged, 20, 20);
    TQkBitmap small;
    MakeSource(small, 10, 10);
    // The same tables serve a second, unrelated render, in which 10 source pixels over 20
    // destination pixels give each source pixel a 2x2 block.
    ASSERT_TRUE(RenderToTQkBitmapEx(small, enlarged, tables, {0, 0, 20, 20}, {0, 0, 10, 10}, {}));
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 20; ++x) {
            ASSERT_EQ(destination.GetPixel24(x, y).b, source.GetPixel24(x + 10, y).b) << x << "," << y;
            // Checks an offset deeper into the picture: destination (x + 30, y + 30) comes from
            // source (x + 40, y + 30).
            ASSERT_EQ(destination.GetPixel24(x + 30, y + 30).g, source.GetPixel24(x + 40, y + 30).g);
            ASSERT_EQ(enlarged.GetPixel24(x, y).b, small.GetPixel24(x / 2, y / 2).b) << x << "," << y;
        }
    // With default options, nothing the two renders used is left in the tables afterwards.
    EXPECT_TRUE(tables.Rows.empty() && tables.Columns.empty() && tables.RowMap.empty());
}

TEST(Render, SamePixelsWhicheverWayTheyAreDrawn)
{
    for (const TRenderCase& draw : Draws) {
        SCOPED_TRACE(draw.Name);
        const std::vector<uint8_t> plain = Draw(draw, false);
        EXPECT_EQ(Draw(draw, true), plain);
        EXPECT_EQ(Draw(draw, true, qkFile), plain);
        EXPECT_EQ(Draw(draw, false, qkFile), plain);
        TQkRenderTables kept;
        EXPECT_EQ(Draw(draw, false, qkMemory, &kept), plain);
        // The first kept call left its row table behind, so the next call tests reuse together
        // with duplicated rows.
        EXPECT_FALSE(kept.Rows.empty());
        EXPECT_EQ(Draw(draw, true, qkMemory, &kept), plain) << "tables from the first call";
    }
}

TEST(Render, OneToOneFastPathEqualsTheMappedPath)
{
    const TRenderCase& draw = Draws[1];
    const std::vector<uint8_t> fast = Draw(draw, false);
    TQkBitmap source;
    MakeSource(source, 30, 30);
    TQkBitmap destination;
    MakeBitmap(destination, 33, 31);
    TQkRenderTables maps;
    // Plans the shifted case for a 33x31 destination and a 30x30 source, with no clip; the
    // comparison means something only if the plan takes the one-to-one path.
    const std::optional<TQkRenderArea> area = PlanRenderArea(33, 31, 30, 30, draw.Destination, draw.Source, nullptr);
    ASSERT_TRUE(area.has_value() && area->OneToOne);
    // The column and row maps are built for the planned area and handed to the render, so the
    // drawing must still match the bytes of the fast path.
    BuildColumnMap(*area, 30, maps.Columns);
    BuildRowMap(*area, 30, maps.RowMap);
    ASSERT_TRUE(RenderToTQkBitmapEx(source, destination, maps, draw.Destination, draw.Source, {}));
    EXPECT_EQ(RowBytes(destination), fast);
    // Unlike the emptied tables at the end of the first test, maps that the caller built are still
    // there after a call with default options.
    EXPECT_FALSE(maps.Columns.empty()) << "a caller's tables are never freed";
}

TEST(Render, RefusedDestinationsStayUntouched)
{
    TQkBitmap source;
    MakeSource(source, 10, 10);
    TQkBitmap gray;
    MakeBitmap(gray, 10, 10, qkMemory, qk8g);
    // An 8-bit gray destination is refused, and its bytes are compared against this snapshot.
    const std::vector<uint8_t> before = RowBytes(gray);
    TQkRenderTables tables;
    EXPECT_FALSE(RenderToTQkBitmapEx(source, gray, tables, {0, 0, 10, 10}, {0, 0, 10, 10}, {}));
    EXPECT_EQ(RowBytes(gray), before);

    TQkBitmap inFile;
    MakeBitmap(inFile, 10, 10, qkFile);
    ASSERT_EQ(inFile.Location(), qkFile);
    const std::vector<uint8_t> fileBefore = RowBytes(inFile);
    // With ten null row pointers preset, a file-backed destination is refused and keeps its bytes.
    tables.Rows.assign(10, nullptr);
    EXPECT_FALSE(RenderToTQkBitmapEx(source, inFile, tables, {0, 0, 10, 10}, {0, 0, 10, 10}, {}));
    EXPECT_EQ(RowBytes(inFile), fileBefore);

    TQkRenderTables shortMaps;
    // Four column entries, the last one -1, for a 5x5 source drawn 10 wide: tables that don't fit
    // the request make the call fail.
    shortMaps.Columns = {0, 1, 2, -1};
    TQkBitmap memory;
    MakeBitmap(memory, 10, 10);
    EXPECT_FALSE(RenderToTQkBitmapEx(source, memory, shortMaps, {0, 0, 10, 10}, {0, 0, 5, 5}, {}));
}

// A platform bitmap is drawn in place, as a qk24RGB bitmap of its size would be.
TEST(Render, PlatformBitmapDrawnInPlace)
{
    TQkBitmap source;
    MakeSource(source, 20, 20);
    TBitmap platform(25, 18, pf24bit);
    for (int32_t y = 0; y < 18; ++y)
        std::memset(platform.ScanLine(y), 0, 75);
    TQkBitmap reference;
    MakeBitmap(reference, 25, 18);
    reference.Fill(0);
    // Both calls take the same rectangles, transparency 200 and rfNone, so each platform row must
    // equal the qk24RGB reference row byte for byte.
    ASSERT_TRUE(RenderToTBitmap(source, platform, {3, -2, 30, 17}, {1, 1, 15, 12}, 200, rfNone, 0));
    ASSERT_TRUE(RenderToTQkBitmap(source, reference, {3, -2, 30, 17}, {1, 1, 15, 12}, 200, rfNone, 0));
    for (int32_t y = 0; y < 18; ++y)
        ASSERT_EQ(std::memcmp(platform.ScanLine(y), reference.GetScanline(y), 75), 0) << "row " << y;
    TBitmap paletted(4, 4, pf8bit);
    // A paletted 8-bit platform bitmap is refused.
    EXPECT_FALSE(RenderToTBitmap(source, paletted, {0, 0, 4, 4}, {0, 0, 4, 4}, 255, rfNone, 0));
}

// The runs a caller keeps for the source's alpha leave out only what would
// not change: a turned box drawn whole, shifted off the destination, from
// inside itself, enlarged (read through a column map, where the runs are
// not used) and reduced, opaque and translucent, gives the bytes drawn
// without them.
TEST(Render, AlphaRunsChangeNoByteOfTheDrawing)
{
    TQkBitmap source;
    MakeSource(source, 61, 43);
    // The source's alpha channel is given a turned box, and the runs returned describe that alpha.
    const std::vector<TQkAlphaRun> runs = FillTurnedBoxAlpha(*source.GetAlphaChannel());
    const TRect clip{3, 2, 40, 35};
    const TRenderCase draws[] = {
        {"whole", 61, {0, 0, 61, 43}, {0, 0, 61, 43}, std::nullopt},
        {"shifted and clipped", 61, {-9, -5, 61, 43}, {0, 0, 61, 43}, clip},
        {"from inside", 61, {4, 3, 30, 20}, {11, 7, 30, 20}, std::nullopt},
        {"enlarged", 61, {0, 0, 50, 40}, {5, 5, 20, 20}, std::nullopt},
        {"reduced", 61, {2, 1, 30, 21}, {0, 0, 61, 43}, std::nullopt},
    };
    for (const TRenderCase& draw : draws)
        for (const int32_t transparency : {255, 97}) {
            auto drawn = [&](const std::vector<TQkAlphaRun>* alphaRuns) {
                TQkBitmap destination;
                MakeBitmap(destination, 50, 40);
                // The destination starts as a byte pattern over all 150 bytes of each row (50
                // pixels of 3 bytes), so any blend with the source changes bytes.
                for (int32_t y = 0; y < 40; ++y)
                    for (int32_t x = 0; x < 150; ++x)
                        destination.GetScanline(y)[x] = static_cast<uint8_t>(x * 13 + y * 29);
                TQkRenderOptions options = Options(draw.Clip ? &*draw.Clip : nullptr, false, true);
                options.Transparency = transparency;
                options.AlphaRuns = alphaRuns;
                TQkRenderTables tables;
                EXPECT_TRUE(RenderToTQkBitmapEx(source, destination, tables, draw.Destination, draw.Source, options));
                return RowBytes(destination);
            };
            EXPECT_EQ(drawn(&runs), drawn(nullptr)) << draw.Name << ", transparency " << transparency;
        }
    // Runs that call every row clear are taken at their word where the
    // source is read in place, and not through a column map.
    const std::vector<TQkAlphaRun> clear(43);
    // The 43 value-initialized runs, one per source row, are the runs that the comment above reads
    // as every row clear; case 0 reads the source in place, and case 3 enlarges it through a
    // column map.
    for (const size_t k : {size_t{0}, size_t{3}}) {
        const TRenderCase& draw = draws[k];
        TQkBitmap destination;
        MakeBitmap(destination, 50, 40);
        const std::vector<uint8_t> before = RowBytes(destination);
        TQkRenderOptions options;
        options.AlphaRuns = &clear;
        TQkRenderTables tables;
        ASSERT_TRUE(RenderToTQkBitmapEx(source, destination, tables, draw.Destination, draw.Source, options));
        // Equality with the snapshot must hold for case 0 and fail for case 3, whose drawing goes
        // ahead despite the runs.
        EXPECT_EQ(RowBytes(destination) == before, k == 0) << draw.Name;
    }
}
