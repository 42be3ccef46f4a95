/*
 * Checks how TQkVObjectSet stores records and the images they use. AddObjectRecord stores a copy
 * of a record, orders its corners unless the kind has a direction, and keeps only the fields its
 * kind uses; the returned handle then reaches the stored record through GetObjectRecord. Images
 * live in a list of shared entries with use counts: SetObjBitmap stores the caller's image in an
 * entry, and equal images share one entry when ShareBitmaps is on. ReleaseSharedBitmap,
 * PackSharedBitmaps and RemoveAllObjects drop or renumber entries and keep each object's and the
 * template's BitmapIndex pointing at its image.
 */
#include <gtest/gtest.h>

#include <memory>

#include "imaging/views/tests/vect/VectorTestSupport.h"

#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/bitmap/QkBitmapRoutines.h"
#include "imaging/views/vect/QkVObjectSet.h"

namespace {

// A 24-bit image whose row y holds value + y in every byte, three bytes per pixel, so two calls
// with the same arguments give equal pixels.
std::unique_ptr<TQkBitmap> Filled(int32_t width, int32_t height, uint8_t value)
{
    auto bitmap = std::make_unique<TQkBitmap>(width, height, qk24RGB);
    for (int32_t y = 0; y < height; ++y)
        std::fill_n(bitmap->GetScanline(y), width * 3, uint8_t(value + y));
    return bitmap;
}

} // namespace

TEST(VectorObjectSet, CornersAreOrderedExceptForObjectsWithADirection)
{
    const struct {
        TQkVObjKind Kind;
        bool Ordered;
    } cases[] = {{qkvkLine, false},      {qkvkRuler, false}, {qkvkPolyline, false},
                 {qkvkLabelLine, false}, {qkvkBox, true},    {qkvkEllipse, true},
                 {qkvkText, true},       {qkvkMemo, true},   {qkvkAngle, true}};
    TQkVObjectSet set;
    for (const auto& c : cases) {
        // The corners come in reversed, (30,40) then (10,20): ordered kinds get X1 = 10 and Y2 =
        // 40, while kinds with a direction keep X1 = 30 and Y2 = 20.
        const int32_t handle = set.AddObjectRecord(OfKind(c.Kind, 30, 40, 10, 20));
        const TQkVObject& added = *set.GetObjectRecord(handle);
        EXPECT_EQ(added.X1, c.Ordered ? 10 : 30) << int(c.Kind);
        EXPECT_EQ(added.Y2, c.Ordered ? 40 : 20) << int(c.Kind);
    }
    // qkvLastObject reaches the last record, while qkvAllObjects and qkvNoObject give no record.
    EXPECT_EQ(set.GetObjectRecord(qkvLastObject), set.GetObjectRecord(set.ObjectCount() - 1));
    EXPECT_EQ(set.GetObjectRecord(qkvAllObjects), nullptr);
    EXPECT_EQ(set.GetObjectRecord(qkvNoObject), nullptr);
    EXPECT_EQ(set.GetObjectRecord(set.ObjectCount()), nullptr) << "a handle past the last object has no record";
}

TEST(VectorObjectSet, ANewObjectKeepsOnlyWhatItsKindUses)
{
    TQkVObject source = OfKind(qkvkBox, 0, 0, 5, 5);
    source.Text = "box text";
    source.Font = TLogFont{};
    source.CurvePoints = {{0.1, 0.2}};
    source.Points = {{1, 1}, {2, 2}};
    source.UserData = {1, 2, 3};
    TQkVObjectSet set;
    // The box keeps none of the text, font, curve, point or user data fields of its source.
    const TQkVObject& box = *set.GetObjectRecord(set.AddObjectRecord(source));
    EXPECT_FALSE(box.Text);
    EXPECT_FALSE(box.Font);
    EXPECT_TRUE(box.CurvePoints.empty());
    EXPECT_TRUE(box.Points.empty());
    EXPECT_TRUE(box.UserData.empty()) << "user data is never copied";
    EXPECT_EQ(box.Name, "") << "a missing name becomes an empty one";

    // Stored as a text object, the same source gets an empty text in place of the reset one and a
    // font, and its one curve point is kept.
    source.Kind = qkvkText;
    source.Text.reset();
    const TQkVObject& text = *set.GetObjectRecord(set.AddObjectRecord(source));
    EXPECT_EQ(text.Text, "") << "a text object always has a text";
    EXPECT_TRUE(text.Font);
    EXPECT_EQ(text.CurvePointCount(), 1);

    source.Kind = qkvkMemo;
    source.Text = "ab";
    // Two runs for the two characters of "ab"; the stored list is padded with a 0 to one more than
    // the character count.
    source.CharRuns = std::vector<int32_t>{4, 5};
    source.FontRuns.resize(1);
    const TQkVObject& memo = *set.GetObjectRecord(set.AddObjectRecord(source));
    ASSERT_TRUE(memo.CharRuns);
    EXPECT_EQ(*memo.CharRuns, (std::vector<int32_t>{4, 5, 0})) << "one entry per character and one more";
    EXPECT_EQ(memo.FontRuns.size(), 1u);
}

TEST(VectorObjectSet, PolylinePointsWidenTheBoxAndSkipRepeats)
{
    TQkVObjectSet set;
    const int32_t handle = set.AddObjectRecord(OfKind(qkvkPolyline, 10, 10, 10, 10));
    // The repeat of (4,20) is dropped, and each new point widens the box and its base: x runs from
    // 4 to 30 and y from 2 to 20.
    for (const TPoint point : {TPoint{10, 10}, TPoint{4, 20}, TPoint{4, 20}, TPoint{30, 2}})
        set.AddPolylinePoint(handle, point.X, point.Y);
    const TQkVObject& polyline = *set.GetObjectRecord(handle);
    EXPECT_EQ(polyline.PointCount(), 3);
    EXPECT_EQ((TRect{polyline.X1, polyline.Y1, polyline.X2, polyline.Y2}), (TRect{4, 2, 30, 20}));
    EXPECT_EQ((TRect{polyline.BaseX1, polyline.BaseY1, polyline.BaseX2, polyline.BaseY2}), (TRect{4, 2, 30, 20}));
}

TEST(VectorObjectSet, EqualImagesShareAnEntryOnlyWhenSharing)
{
    // Runs once with sharing and once without, each time on a fresh set.
    for (const bool share : {true, false}) {
        TQkVObjectSet set;
        set.ShareBitmaps = share;
        const int32_t first = set.AddObjectRecord(OfKind(qkvkBitmap, 0, 0, 9, 9));
        const int32_t second = set.AddObjectRecord(OfKind(qkvkBitmap, 0, 0, 9, 9));
        const auto image = Filled(4, 3, 10);
        set.SetObjBitmap(first, image.get());
        // This image is a temporary destroyed after the call, so the set has to hold its own copy;
        // its pixels equal the first image's.
        set.SetObjBitmap(second, Filled(4, 3, 10).get());
        // Sharing gives one entry used twice; without it there are two entries, each used once.
        ASSERT_EQ(set.SharedBitmaps().size(), share ? 1u : 2u);
        EXPECT_EQ(set.SharedBitmaps()[0].UseCount, share ? 2 : 1);
        EXPECT_NE(set.GetSharedBitmap(0), image.get()) << "the caller keeps its own image";

        // Releasing the first object's entry lowers its count: from 2 to 1 with sharing, which
        // leaves the image, or from 1 to 0 without, which frees it.
        set.ReleaseSharedBitmap(set.GetObjectRecord(first)->BitmapIndex);
        EXPECT_EQ(set.SharedBitmaps()[0].Bitmap != nullptr, share) << "the last user frees the image";
    }
}

TEST(VectorObjectSet, AnObjectCopiedFromAnotherUsesItsImage)
{
    TQkVObjectSet set;
    const int32_t first = set.AddObjectRecord(OfKind(qkvkBitmap, 0, 0, 9, 9));
    set.SetObjBitmap(first, Filled(2, 2, 50).get());
    // Adding a record that already points at an entry counts one more use of that entry instead of
    // adding another.
    set.AddObjectRecord(*set.GetObjectRecord(first));
    EXPECT_EQ(set.SharedBitmaps()[0].UseCount, 2);

    // With sharing off, the copy gets a separate entry 1 that holds an equal image.
    set.ShareBitmaps = false;
    const int32_t third = set.AddObjectRecord(*set.GetObjectRecord(first));
    EXPECT_EQ(set.GetObjectRecord(third)->BitmapIndex, 1) << "without sharing the copy gets its own entry";
    EXPECT_TRUE(SameBitmaps(*set.GetSharedBitmap(0), *set.GetSharedBitmap(1)));
}

TEST(VectorObjectSet, PackingRenumbersEveryReference)
{
    TQkVObjectSet set;
    std::vector<int32_t> handles;
    // Handles 0, 1 and 2 get entries 0, 1 and 2, each with different pixels; the template's image
    // then becomes entry 3.
    for (uint8_t value : {10, 20, 30}) {
        handles.push_back(set.AddObjectRecord(OfKind(qkvkBitmap, 0, 0, 9, 9)));
        set.SetObjBitmap(handles.back(), Filled(2, 2, value).get());
    }
    set.SetObjBitmap(qkvTemplate, Filled(2, 2, 90).get());
    // Clearing the first object's image leaves entry 0 unused.
    set.SetObjBitmap(handles[0], nullptr);
    // Packing removes the unused entry and renumbers each reference one lower: 1 to 0, 2 to 1, and
    // the template's 3 to 2, whose first byte is still 90.
    set.PackSharedBitmaps();
    ASSERT_EQ(set.SharedBitmaps().size(), 3u);
    EXPECT_EQ(set.GetObjectRecord(handles[1])->BitmapIndex, 0);
    EXPECT_EQ(set.GetObjectRecord(handles[2])->BitmapIndex, 1);
    EXPECT_EQ(set.Template().BitmapIndex, 2);
    EXPECT_EQ(set.GetSharedBitmap(2)->GetScanline(0)[0], 90);
}

TEST(VectorObjectSet, ClearingKeepsOnlyTheTemplatesImage)
{
    TQkVObjectSet set;
    set.SetObjBitmap(qkvTemplate, Filled(3, 3, 70).get());
    const int32_t handle = set.AddObjectRecord(OfKind(qkvkBitmap, 0, 0, 9, 9));
    set.SetObjBitmap(handle, Filled(2, 2, 5).get());
    // Selection returns a reference, so the selection is edited in place.
    set.Selection().push_back(handle);
    // Removing all objects empties the records, z-order and selection and drops every image entry
    // except the template's, which stays entry 0 with its pixels.
    set.RemoveAllObjects();
    EXPECT_EQ(set.ObjectCount(), 0);
    EXPECT_TRUE(set.ZOrder().empty());
    EXPECT_TRUE(set.Selection().empty());
    ASSERT_EQ(set.SharedBitmaps().size(), 1u);
    EXPECT_EQ(set.Template().BitmapIndex, 0);
    EXPECT_EQ(set.GetSharedBitmap(0)->GetScanline(0)[0], 70);
}

TEST(VectorObjectSet, TheStopIconBecomesAnImage)
{
    TQkVObjectSet set;
    // Renders the icon with this id at 64 by 64 into a 24-bit entry for the template.
    set.SetObjBitmapIcon(qkvTemplate, 32513, 64, 64);
    TQkBitmap* image = set.GetSharedBitmap(set.Template().BitmapIndex);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetWidth(), 64);
    EXPECT_EQ(image->GetPixelFormat(), qk24RGB);
    // Row 32, pixel 6, at three bytes per pixel; for the red disc, byte 2 must be high and byte 0
    // low.
    const uint8_t* middleLeft = image->GetScanline(32) + 3 * 6;
    EXPECT_GT(middleLeft[2], 150) << "the red disc";
    EXPECT_LT(middleLeft[0], 100);
    EXPECT_EQ(image->GetScanline(0)[0], 0) << "on black outside it";
}
