// Copying images in, the mouse-interaction set, the cursors and the
// selection stream.

#include <gtest/gtest.h>

#include <filesystem>

#include "imaging/core/transitions/QkTransitions.h"
#include "imaging/formats/BrelvixIO.h"
#include "imaging/formats/async/QkIOWorkers.h"
#include "imaging/formats/media/QkDirectShow.h"
#include "imaging/formats/media/QkMediaGraph.h"
#include "imaging/views/cursors/QkViewCursors.h"
#include "imaging/views/tests/StoredBytes.h"
#include "imaging/views/tests/ViewTestSupport.h"
#include "platform/backend/HeadlessBackend.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Canvas.h"

namespace {

using enum TQkMouseInteractItem;

// A platform bitmap of 1 bit stays one-bit gray (qk1g), while both the 8-bit and the 24-bit source
// come out as qk24RGB. Each case also checks that a single Assign raises OnImageChange exactly
// once.
TEST_F(ViewTest, AssigningABitmapKeepsOneBitAndWidensTheRest)
{
    struct Case {
        TPixelFormat Format;
        TQkPixelFormat Expected;
    };
    for (const Case& c : {Case{pf1bit, qk1g}, Case{pf8bit, qk24RGB}, Case{pf24bit, qk24RGB}}) {
        TBitmap source(12, 7, c.Format);
        int32_t changes = 0;
        // The handler is set again on every pass, so each case counts from its own zero and sees
        // only its own Assign.
        view->OnImageChange = [&](TObject*) { ++changes; };
        view->Assign(&source);
        EXPECT_EQ(view->GetImageBitmap()->GetPixelFormat(), c.Expected) << int(c.Format);
        EXPECT_EQ(view->GetImageBitmap()->GetWidth(), 12);
        EXPECT_EQ(changes, 1);
    }
}

// SetBackground raises one image change. Assigning a second view raises exactly one more and
// carries over that view's background.
TEST_F(ViewTest, ABackgroundChangeIsAnImageChangeAndAssigningAViewOneOnly)
{
    int32_t changes = 0;
    view->OnImageChange = [&](TObject*) { ++changes; };
    view->SetBackground(clRed);
    EXPECT_EQ(changes, 1);
    TBrelvixView other(form.get());
    // This change on the other view goes uncounted, because only the view under test has the
    // handler.
    other.SetBackground(clBlue);
    view->Assign(&other);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(view->Background(), clBlue);
}

// A caller may draw on a view's platform bitmap, resize it included, and
// read the view before the view has laid itself out again.
TEST_F(ViewTest, AssigningAViewTakesThePictureItsBitmapWasResizedTo)
{
    TBrelvixView other(form.get());
    TBitmap& picture = *other.GetLegacyBitmap();
    // The resize and the fill go straight to the other view's platform bitmap, and that view never
    // repaints before Assign reads it.
    picture.SetSize(300, 200);
    picture.Canvas()->FillSolidRect(Rect(0, 0, 300, 200), RGB(200, 10, 20));
    view->Assign(&other);
    TQkBitmap& image = *view->GetImageBitmap();
    ASSERT_EQ(image.GetWidth(), 300);
    ASSERT_EQ(image.GetHeight(), 200);
    // The far corner (299, 199) lies only in the enlarged area, so its red 200 and blue 20 prove
    // the whole new size was taken.
    const TRGBPixel pixel = image.GetPixel24(299, 199);
    EXPECT_EQ(pixel.r, 200);
    EXPECT_EQ(pixel.b, 20);
}

// The image replaces its platform bitmap when allocated anew: the view
// hands out the one the image has now.
TEST_F(ViewTest, TheLegacyBitmapIsTheOneTheImageHoldsNow)
{
    // Allocate gives the image a new platform bitmap, so the pointer must be fetched after it; a
    // width of 50 shows the view hands out that new one.
    view->GetImageBitmap()->Allocate(50, 40, qk24RGB);
    TBitmap* legacy = view->GetLegacyBitmap();
    ASSERT_NE(legacy, nullptr);
    EXPECT_EQ(legacy->Width(), 50);
    // Shrunk on the platform bitmap, the picture is shown at its new size.
    SetImage(300, 200);
    Show();
    // Only the platform bitmap shrinks to 20 x 10. After the repaint and the pump, the image's
    // width has followed it.
    view->GetLegacyBitmap()->SetSize(20, 10);
    view->Repaint();
    Pump();
    EXPECT_EQ(view->GetImageBitmap()->GetWidth(), 20);
}

// Start answering true means a transition is running. ResetImage must stop it and leave a picture
// one pixel wide.
TEST_F(ViewTest, ResettingTheImageStopsARunningTransition)
{
    SetImage(40, 30);
    TBitmap from(40, 30, pf24bit), to(40, 30, pf24bit);
    ASSERT_TRUE(view->Transitions().Start(from, to, 1, 5000, tpLinear, false));
    view->ResetImage();
    EXPECT_FALSE(view->Transitions().Running());
    EXPECT_EQ(view->GetImageBitmap()->GetWidth(), 1);
}

// Each case sets Current first and then Value, and the stored set is what survives. From empty,
// select is dropped beside scroll and moving scroll. With scroll already set, a newly added select
// replaces it. Polygon selection beats zoom, and zoom beats moving layers. Rotating beats
// resizing. With zoom current, moving and rotating layers are kept and zoom is dropped. Moving and
// resizing layers may stay together.
TEST_F(ViewTest, TheInteractionSetIsReducedByItsFirstMatchingRule)
{
    struct Case {
        TQkMouseInteract Current, Value, Expected;
    };
    const Case cases[] = {
        {{}, {miScroll, miSelect, miMovingScroll}, {miScroll, miMovingScroll}},
        {{miScroll}, {miScroll, miSelect}, {miSelect}},
        {{}, {miSelectPolygon, miZoom}, {miSelectPolygon}},
        {{}, {miZoom, miMoveLayers}, {miZoom}},
        {{miZoom}, {miZoom, miSelectMagicWand}, {miSelectMagicWand}},
        {{}, {miRotateLayers, miResizeLayers}, {miRotateLayers}},
        {{miZoom}, {miRotateLayers, miMoveLayers, miZoom}, {miMoveLayers, miRotateLayers}},
        {{}, {miMoveLayers}, {miMoveLayers}},
        {{}, {miMoveLayers, miResizeLayers}, {miMoveLayers, miResizeLayers}},
        {{}, {miResizeLayers}, {miResizeLayers}},
    };
    for (const Case& c : cases) {
        view->SetMouseInteract(c.Current);
        view->SetMouseInteract(c.Value);
        // On failure the requested bits are printed, which identifies the case.
        EXPECT_EQ(view->MouseInteract().Bits(), c.Expected.Bits()) << c.Value.Bits();
        // Clearing the set after each case lets the next case's Current start from nothing.
        view->SetMouseInteract({});
    }
}

TEST_F(ViewTest, LeavingLayerRotationBakesTheAngles)
{
    SetImage(100, 100);
    const int32_t index = view->AddLayer(std::make_unique<TQkBitmap>(20, 10, qk24RGB));
    // While rotation is the interaction the angle of 90 is kept. Leaving rotation for zoom bakes
    // it into the bitmap: the 20 x 10 layer turns into 10 wide, and its angle goes back to 0.
    view->Layer(index).SetAngle(90);
    view->SetMouseInteract({miRotateLayers});
    EXPECT_EQ(view->Layer(index).Angle(), 90);
    view->SetMouseInteract({miZoom});
    EXPECT_EQ(view->Layer(index).Angle(), 0);
    EXPECT_EQ(view->Layer(index).Bitmap()->GetWidth(), 10);
}

TEST_F(ViewTest, ShiftShowsTheAddingCursorUntilReleased)
{
    Show();
    // The headless window records the cursor it is told to show, and the test reads it from there.
    auto* window = static_cast<THeadlessWindow*>(form->NativeWindow());
    backend.MouseMove(At(*view, 20, 20));
    Pump();
    EXPECT_EQ(window->Cursor(), crViewSelect);
    EXPECT_NE(window->CursorImage(), nullptr);
    // The view needs the focus, or the Shift key events would not reach it.
    Focus(*view);
    backend.KeyDown(VK_SHIFT);
    Pump();
    EXPECT_EQ(window->Cursor(), crViewSelectAdd);
    backend.KeyUp(VK_SHIFT);
    Pump();
    EXPECT_EQ(window->Cursor(), crViewSelect);
    // After Shift is released, the window and the view both report the plain select cursor again.
    EXPECT_EQ(view->Cursor(), crViewSelect);
}

TEST_F(ViewTest, TheCursorHandlerMayChooseAnother)
{
    // The handler receives the requested cursor by reference and overwrites it, so the view keeps
    // the handler's choice.
    view->OnSetCursor = [](TObject*, TCursor& cursor) { cursor = crViewHand; };
    view->SetCursor(crViewZoomIn);
    EXPECT_EQ(view->Cursor(), crViewHand);
    // Every id from crViewFirst to crViewLast has an image, and the id just past the range has
    // none.
    for (TCursor c = crViewFirst; c <= crViewLast; ++c)
        ASSERT_NE(ViewCursorImage(c), nullptr) << c;
    EXPECT_EQ(ViewCursorImage(crViewLast + 1), nullptr);
}

// A graph that only exists: enough for the view to trust its video object.
class TIdleGraph : public IQkMediaGraph {
public:
    // Run succeeds, the state is always stopped, and size or frame requests fail. This is enough
    // to attach a graph, yet it yields no picture.
    bool Run() override { return true; }
    void Pause() override {}
    void Stop() override {}
    TQkGraphState State(int32_t) override { return gsStopped; }
    bool NativeVideoSize(int32_t&, int32_t&) override { return false; }
    bool CopyCurrentFrame(TBitmap&) override { return false; }
    void SetEventSink(IQkMediaGraphSink*) override {}
};

// Each video message carries its sender's address in LPARAM. The view raises OnDShowNewFrame or
// OnDShowEvent only when that address is its own video object.
TEST_F(ViewTest, VideoMessagesAreTakenOnlyFromTheViewsOwnVideo)
{
    Show();
    int32_t frames = 0, events = 0;
    view->OnDShowNewFrame = [&](TObject*) { ++frames; };
    view->OnDShowEvent = [&](TObject*) { ++events; };
    TQkDirectShow foreign;
    auto post = [&](uint32_t message, const void* sender) {
        view->Perform(message, 0, reinterpret_cast<LPARAM>(sender));
    };
    // Before the view made its video object, no pointer is trusted.
    post(QKM_DSHOWNEWFRAME, &foreign);
    post(QKM_DSHOWEVENT, nullptr);
    // Neither the messages nor the null sender made the view create its video object; only
    // GetDirectShow does, on the next line.
    EXPECT_EQ(view->GetIO().ExistingDirectShow(), nullptr);
    TQkDirectShow& own = *view->GetIO().GetDirectShow();
    own.AttachGraph(std::make_unique<TIdleGraph>());
    // Even once the view owns a video object, a foreign sender is still ignored for both kinds of
    // message.
    post(QKM_DSHOWNEWFRAME, &foreign);
    post(QKM_DSHOWEVENT, &foreign);
    EXPECT_EQ(frames + events, 0);
    post(QKM_DSHOWNEWFRAME, &own);
    post(QKM_DSHOWEVENT, &own);
    EXPECT_EQ(frames, 1);
    EXPECT_EQ(events, 1);
}

// A playing graph whose frames are plain red.
class TRedGraph : public TIdleGraph {
public:
    // The graph reports itself as running, with a native size of 40 x 30, and hands out frames
    // filled red.
    TQkGraphState State(int32_t) override { return gsRunning; }
    bool NativeVideoSize(int32_t& width, int32_t& height) override
    {
        width = 40;
        height = 30;
        return true;
    }
    bool CopyCurrentFrame(TBitmap& bitmap) override
    {
        bitmap.SetSize(40, 30);
        bitmap.Canvas()->FillSolidRect(Rect(0, 0, 40, 30), clRed);
        return true;
    }
};

// The still image is white, so red at two inset corners of the current layer's DrawRect shows the
// frame drawn over the layer's whole zoomed rectangle.
TEST_F(ViewTest, APlayingVideoIsRepaintedInItsLayersPlace)
{
    SetImage(40, 30, clWhite);
    view->ChangeZoom(200);
    TQkDirectShow& video = *view->GetIO().GetDirectShow();
    video.AttachGraph(std::make_unique<TRedGraph>());
    Show();
    view->Invalidate();
    Pump();
    const auto& [x, y, w, h] = view->CurrentLayer().DrawRect;
    ASSERT_GT(w, 0);
    EXPECT_EQ(ViewPixel(x + 1, y + 1), clRed);
    EXPECT_EQ(ViewPixel(x + w - 1, y + h - 1), clRed);
}

// Keeps the video object's side so a test can announce frames.
class TSinkGraph : public TIdleGraph {
public:
    // The graph keeps the sink the video object registers, so the test can announce a frame
    // through it later.
    void SetEventSink(IQkMediaGraphSink* sink) override { Sink = sink; }
    IQkMediaGraphSink* Sink = nullptr;
};

TEST_F(ViewTest, VideoMessagesFollowTheViewToItsNewWindow)
{
    Show();
    int32_t frames = 0;
    view->OnDShowNewFrame = [&](TObject*) { ++frames; };
    auto graph = std::make_unique<TSinkGraph>();
    TSinkGraph& sink = *graph;
    view->GetIO().GetDirectShow()->AttachGraph(std::move(graph));
    // RecreateWnd gives the view a new native window. The announced frame must still reach the
    // handler, which the second pump delivers.
    view->RecreateWnd();
    view->Invalidate();
    Pump();
    sink.Sink->NewFrame();
    Pump();
    EXPECT_EQ(frames, 1);
}

// ---- Selection stream ----

class SelectionStreamTest : public ViewTest {
protected:
    // The polygon is a rectangle of four points, a separator entry, then a triangle of three
    // points: eight entries in all. ApplySelectionToMask turns them into the mask on the 40 x 30
    // image.
    SelectionStreamTest()
    {
        SetImage(40, 30);
        view->SetSelectionPolygon(
            {{2, 3}, {12, 3}, {12, 9}, {2, 9}, {MaskPolygonSeparator, 0}, {20, 20}, {25, 20}, {25, 25}});
        view->ApplySelectionToMask();
    }
    std::vector<uint8_t> Saved()
    {
        TMemoryStream stream;
        view->SaveSelectionToStream(stream);
        return StreamBytes(stream);
    }
    // The bytes are copied into a fresh stream so each load reads from the start. The mode is
    // passed through unchanged.
    static bool Load(TBrelvixView& target, const std::vector<uint8_t>& bytes, int32_t mode)
    {
        TMemoryStream stream;
        RefillStream(stream, bytes);
        return target.LoadSelectionFromStream(stream, mode);
    }
};

TEST_F(SelectionStreamTest, ARoundTripKeepsPolygonMaskAndBounds)
{
    ASSERT_TRUE(view->Selected());
    const std::vector<uint8_t> bytes = Saved();
    // Head, eight points, tail, then 30 rows of two 32-bit words.
    EXPECT_EQ(bytes.size(), 58u + 8 * 8 + 30 * 8);
    view->Deselect();
    EXPECT_FALSE(view->Selected());
    ASSERT_TRUE(Load(*view, bytes, 0));
    EXPECT_TRUE(view->Selected());
    EXPECT_EQ(view->GetSelectionPolygonCount(), 8);
    EXPECT_EQ(view->GetSelectionPolygon()[4].X, MaskPolygonSeparator);
    EXPECT_EQ(view->SelectionPolygonBounds(), Rect(2, 3, 25, 25));
    EXPECT_EQ(view->SelectionMask().Left(), 2);
    EXPECT_EQ(view->SelectionMask().Top(), 3);
    // (5, 5) lies in the rectangle, and (15, 15) lies in the gap between the rectangle and the
    // triangle.
    EXPECT_TRUE(view->SelectionMask().IsPointInside(5, 5));
    EXPECT_FALSE(view->SelectionMask().IsPointInside(15, 15));
    // Saving the reloaded selection gives back the very same bytes.
    EXPECT_EQ(Saved(), bytes);
}

TEST_F(SelectionStreamTest, ModeTwoMovesTheSelectionOntoALayerFurtherRight)
{
    const std::vector<uint8_t> bytes = Saved();
    const int32_t index = view->AddLayer(std::make_unique<TQkBitmap>(40, 30, qk24RGB));
    // The new layer starts 10 pixels further right than the image.
    view->Layer(index).Left = 10;
    view->SelectableCheck = false;
    view->Deselect();
    view->SetCurrentLayer(index);
    ASSERT_TRUE(Load(*view, bytes, 2));
    // With mode 2 the record is moved 10 to the left into the layer's coordinates. The rectangle's
    // x range 2..12 becomes -8..2 and is cut at 0, so (0, 5) is inside. The triangle's corners
    // (20,20), (25,20), (25,25) become (10,20), (15,20), (15,25), so (12, 22) is inside and (16,
    // 22) is not.
    EXPECT_EQ(view->SelectionMask().Left(), 0);
    EXPECT_TRUE(view->SelectionMask().IsPointInside(0, 5));
    EXPECT_TRUE(view->SelectionMask().IsPointInside(12, 22));
    EXPECT_FALSE(view->SelectionMask().IsPointInside(16, 22));
}

TEST_F(SelectionStreamTest, SwitchingLayersCarriesTheSelection)
{
    const int32_t index = view->AddLayer(std::make_unique<TQkBitmap>(40, 30, qk24RGB));
    view->Layer(index).Left = 10;
    view->SetCurrentLayer(index);
    EXPECT_TRUE(view->Selected());
    // Switching to the layer at Left 10 moves the selection into its coordinates, as mode 2 does.
    EXPECT_TRUE(view->SelectionMask().IsPointInside(0, 5));
    // The switch pushes nothing, so the selection stack stays empty.
    EXPECT_FALSE(view->PopSelection(true, 0));
}

TEST_F(SelectionStreamTest, PopOnAnEmptyStackAnswersFalse)
{
    // An empty stack answers false. After one push and one pop, it is empty again.
    EXPECT_FALSE(view->PopSelection(true, 0));
    view->PushSelection();
    view->Deselect();
    EXPECT_TRUE(view->PopSelection(true, 0));
    EXPECT_TRUE(view->Selected());
    EXPECT_FALSE(view->PopSelection(false, 0));
}

TEST_F(SelectionStreamTest, EveryCutAndImpossibleRecordIsRefusedUnchanged)
{
    const std::vector<uint8_t> bytes = Saved();
    // A refused load must leave the selection exactly as the fixture built it: 8 polygon entries
    // and a 40-pixel-wide mask.
    auto expectUnchanged = [&](const std::vector<uint8_t>& bad, const std::string& what) {
        EXPECT_FALSE(Load(*view, bad, 0)) << what;
        EXPECT_TRUE(view->Selected()) << what;
        EXPECT_EQ(view->GetSelectionPolygonCount(), 8) << what;
        EXPECT_EQ(view->SelectionMask().Width(), 40) << what;
    };
    // Every proper prefix, from zero bytes up to one short of the whole record, must be refused.
    for (size_t length = 0; length < bytes.size(); ++length)
        expectUnchanged({bytes.begin(), bytes.begin() + std::ptrdiff_t(length)}, "cut at " + std::to_string(length));
    struct Patch {
        size_t At;
        uint8_t Value;
        const char* What;
    };
    // The tail starts after the 12-byte head and the eight 8-byte points, at byte 76.
    const size_t tail = 12 + 8 * 8;
    // Bytes 3, 7 and 11 are the last bytes of the head's first three 32-bit words. 0x7F or 0x80
    // there makes the point count or height huge, or the width negative. Byte tail + 25 is
    // overwritten with a bits-per-pixel value of 4.
    for (const Patch& p : {Patch{11, 0x7F, "a huge point count"}, Patch{3, 0x80, "a negative width"},
                           Patch{7, 0x7F, "a huge height"}, Patch{tail + 25, 4, "4 bits per pixel"}}) {
        std::vector<uint8_t> bad = bytes;
        bad[p.At] = p.Value;
        expectUnchanged(bad, p.What);
    }
}

} // namespace

namespace {

// Inputs that once upset the loader under the fuzzer: a mode byte, then the
// record. Each loads or is refused without a crash or a huge allocation.
TEST_F(SelectionStreamTest, MalformedRecordsAreHandled)
{
    const std::filesystem::path folder = std::filesystem::path(TEST_SOURCE_DIR) / "malformed";
    for (const auto& file : std::filesystem::directory_iterator(folder)) {
        // Only files whose names begin with "selection-" are read; rfind at position 0 is a prefix
        // test.
        if (file.path().filename().string().rfind("selection-", 0) != 0)
            continue;
        SCOPED_TRACE(file.path().filename().string());
        const std::vector<uint8_t> bytes = FileBytes(file.path());
        ASSERT_FALSE(bytes.empty());
        // The first byte modulo 3 gives a mode from 0 to 2, and the rest is the record. Whether
        // the load succeeds is not checked, but the mask must keep the image's 40 x 30 size either
        // way.
        Load(*view, {bytes.begin() + 1, bytes.end()}, bytes[0] % 3);
        EXPECT_EQ(view->SelectionMask().Width(), 40);
        EXPECT_EQ(view->SelectionMask().Height(), 30);
    }
}

} // namespace
