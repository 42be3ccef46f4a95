/*
 * Tests for TTarqTrackBar on a headless backend. Each test uses the fixture's bar on a 500 x 300
 * form, whose OnChange appends every new Position to changes, so expectations compare the exact
 * sequence of change events. Geometry is read back through TrackRect and ThumbRect. Pixels come
 * from Snapshot, or from THeadlessDesktop::PixelOf on the shown form. Input comes from backend
 * mouse, key and clock calls, each followed by Pump. ConfigureAsConverter builds a 416 x 23 bar
 * around the ConverterThumb picture, and several tests depend on the geometry it yields.
 */
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "TarqTestSupport.h"
#include "controls/TarqTrkBar.h"
#include "platform/backend/HeadlessBackend.h"
#include "platform/core/ClassRegistry.h"
#include "platform/gfx/Resources.h"
#include "platform/ui/Themes.h"

namespace {

// Face and disabled-face colours of the custom thumb, used to tell which of its images a pixel
// comes from.
constexpr TColor ThumbFace = 0x0000FF;
constexpr TColor ThumbDisabled = 0x808080;

// The converter's thumb picture: three 18 x 18 images side by side (face,
// mask, disabled face), the mask leaving its left column to the background.
std::unique_ptr<TBitmap> ConverterThumb()
{
    // Left to right: face at x 0..17, mask at 18..35, disabled face at 36..53. The mask is black
    // except for its first column, x 18, which is white; the face's own column 0 is painted black.
    auto bitmap = std::make_unique<TBitmap>(54, 18);
    TCanvas* canvas = bitmap->Canvas();
    canvas->FillSolidRect(Rect(0, 0, 18, 18), ThumbFace);
    canvas->FillSolidRect(Rect(18, 0, 36, 18), clBlack);
    canvas->FillSolidRect(Rect(36, 0, 54, 18), ThumbDisabled);
    canvas->FillSolidRect(Rect(0, 0, 1, 18), clBlack);
    canvas->FillSolidRect(Rect(18, 0, 19, 18), clWhite);
    return bitmap;
}

class TarqTrackBar : public TarqUiTest {
protected:
    TarqTrackBar()
    {
        // Owner and parent are the form. The OnChange lambda reads Position inside each change, so
        // changes lists the positions in the order they were reached.
        bar = new TTarqTrackBar(form.get());
        bar->SetParent(form.get());
        bar->OnChange = [this](TObject*) { changes.push_back(bar->Position()); };
    }

    // The main window's position slider.
    void ConfigureAsConverter()
    {
        bar->SetBounds(0, 0, 416, 23);
        bar->SetMax(100);
        auto thumb = ConverterThumb();
        bar->SetCustomThumb(thumb.get());
        bar->SetTrackWidth(4);
        bar->SetTrackOffset(10);
        bar->SetTrackFrame(fsFlat);
        bar->SetTrackFrameColor(0xB99D7F);
        bar->SetTrackColor(clWhite);
        bar->SetColor(clWhite);
        bar->SetSelColor(clLime);
        bar->SetShowTicks(false);
        bar->SetShowFocusRect(false);
        // Cleared last, so the setters above, SetMax among them, leave no entries.
        changes.clear();
    }

    void ShowForm()
    {
        form->Show();
        Pump();
    }

    // Backend mouse events take screen coordinates, so client points are converted through the
    // bar.
    TPoint Screen(int32_t x, int32_t y) { return bar->ClientToScreen(Point(x, y)); }

    std::unique_ptr<TForm> form = MakeForm(500, 300);
    TTarqTrackBar* bar;
    std::vector<int32_t> changes;
};

// Over the thumb the bar shows its own cursor picture;
// elsewhere the control's standard cursor comes back.
TEST_F(TarqTrackBar, ThumbShowsTheBarsOwnCursorPicture)
{
    ConfigureAsConverter();
    ShowForm();
    auto* window = static_cast<THeadlessWindow*>(form->NativeWindow());
    auto middle = [](const TRect& r) { return Point((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2); };
    const TBitmap* horizontal = nullptr;
    // Turned upright on a shown form: once repainted (the thumb is hit where it
    // was last drawn, as the user sees it) it takes the other picture.
    for (TOrientation orientation : {orHorizontal, orVertical}) {
        SCOPED_TRACE(int(orientation));
        if (orientation == orVertical) {
            bar->SetOrientation(orVertical);
            bar->SetBounds(0, 0, 23, 250);
            Pump();
        }
        // The mouse goes to the thumb's middle, and the window's cursor image must be the bar's
        // ThumbCursor picture. The vertical picture must differ from the horizontal one saved in
        // the first pass.
        const TPoint thumb = middle(bar->ThumbRect());
        backend.MouseMove(Screen(thumb.X, thumb.Y));
        Pump();
        ASSERT_NE(window->CursorImage(), nullptr);
        EXPECT_EQ(window->CursorImage(), bar->ThumbCursor().Image.get());
        if (orientation == orHorizontal)
            horizontal = window->CursorImage();
        else
            EXPECT_NE(window->CursorImage(), horizontal);

        backend.MouseMove(Screen(300, 100)); // on the form beside the bar
        Pump();
        // Away from the bar the custom image is dropped and the arrow cursor returns.
        EXPECT_EQ(window->CursorImage(), nullptr);
        EXPECT_EQ(window->Cursor(), crArrow);
    }
}

TEST_F(TarqTrackBar, ConverterBarPlacesTrackAndThumb)
{
    ConfigureAsConverter();
    EXPECT_EQ(bar->ThumbStyle(), tsCustom);
    EXPECT_EQ(bar->TrackWidth(), 4);
    // Offset 10 and width 4 give track rows 10..13 over x 13..403, which is 390 pixels. The 18 x
    // 18 thumb starts at x 4, so its centre, 4 + 9 = 13, sits on the track's start. At position 50
    // its left edge is 4 + 390 x 50 / 100 = 199; at 100 it is 394, putting the centre at 403.
    EXPECT_EQ(bar->TrackRect(), Rect(13, 10, 403, 14));
    EXPECT_EQ(bar->ThumbRect(), Rect(4, 3, 22, 21));
    bar->SetPosition(50);
    EXPECT_EQ(bar->ThumbRect().Left, 4 + 390 * 50 / 100);
    bar->SetPosition(100);
    EXPECT_EQ(bar->ThumbRect(), Rect(394, 3, 412, 21));

    bar->SetPosition(0);
    auto image = Snapshot(*bar);
    // Rows 10 and 13 are the frame lines of the track and row 11 its white inside; column 402 is
    // the frame's right line, and 403 is already bar colour.
    const TColor ring = 0xB99D7F;
    EXPECT_EQ(PixelAt(*image, 100, 10), ring);
    EXPECT_EQ(PixelAt(*image, 100, 13), ring);
    EXPECT_EQ(PixelAt(*image, 100, 11), ColorToPixelRGB(clWhite));
    EXPECT_EQ(PixelAt(*image, 402, 12), ring);
    EXPECT_EQ(PixelAt(*image, 403, 12), ColorToPixelRGB(clWhite)); // bar colour beyond the track
    // At position 0 the thumb covers 4..21 by 3..20: both probes show the face, and the rows just
    // outside it show background.
    EXPECT_EQ(PixelAt(*image, 10, 3), ThumbFace);
    EXPECT_EQ(PixelAt(*image, 21, 20), ThumbFace);
    EXPECT_EQ(PixelAt(*image, 10, 2), ColorToPixelRGB(clWhite));
    EXPECT_EQ(PixelAt(*image, 10, 21), ColorToPixelRGB(clWhite));
    EXPECT_EQ(PixelAt(*image, 4, 8), ColorToPixelRGB(clWhite)); // masked column shows the background

    // Disabled, the thumb takes its third image and the track's inside becomes clBtnFace.
    bar->SetEnabled(false);
    image = Snapshot(*bar);
    EXPECT_EQ(PixelAt(*image, 10, 3), ThumbDisabled);
    EXPECT_EQ(PixelAt(*image, 100, 11), ColorToPixelRGB(clBtnFace));
}

TEST_F(TarqTrackBar, MovingTheThumbRepaintsWhatItUncovers)
{
    ConfigureAsConverter();
    ShowForm();
    // After the move and Update, the form shows the face at the new place, the old place at x 10
    // repainted white, and the track frame still at row 10.
    bar->SetPosition(50);
    const TRect thumb = bar->ThumbRect();
    form->Update();
    const TPoint origin = bar->ClientOriginInTop();
    EXPECT_EQ(THeadlessDesktop::PixelOf(*form, origin.X + thumb.Left + 5, origin.Y + 5), ThumbFace);
    EXPECT_EQ(THeadlessDesktop::PixelOf(*form, origin.X + 10, origin.Y + 5), ColorToPixelRGB(clWhite));
    EXPECT_EQ(THeadlessDesktop::PixelOf(*form, origin.X + 100, origin.Y + 10), 0xB99D7Fu);
}

TEST_F(TarqTrackBar, RangeRules)
{
    bar->SetMax(100);
    // Max cannot reach Min: -5 with Min 0 becomes 1. Likewise Min 100 with Max 100 becomes 99,
    // pulling Position up with it.
    bar->SetMax(-5); // not above Min
    EXPECT_EQ(bar->Max(), 1);
    bar->SetMax(100);
    bar->SetMin(100); // not below Max
    EXPECT_EQ(bar->Min(), 99);
    EXPECT_EQ(bar->Position(), 99);
    bar->SetMin(0);
    bar->SetPosition(0);
    changes.clear();

    // 150 is clamped to 100; setting 100 again, directly or through 150, is no change, so OnChange
    // fires once.
    bar->SetPosition(150);
    EXPECT_EQ(bar->Position(), 100);
    bar->SetPosition(100);
    bar->SetPosition(150);
    EXPECT_EQ(changes, (std::vector<int32_t>{100}));

    // SelStart is clamped to Min and kept at or before SelEnd, so 80 becomes 60; SelEnd is kept at
    // or after SelStart, so 30 is refused and 60 stays.
    bar->SetSelStart(-20);
    EXPECT_EQ(bar->SelStart(), 0);
    bar->SetSelEnd(60);
    bar->SetSelStart(80); // beyond the selection's end
    EXPECT_EQ(bar->SelStart(), 60);
    bar->SetSelEnd(30); // before its start
    EXPECT_EQ(bar->SelEnd(), 60);

    // Lowering Max to 50 clamps Position and both selection ends to it.
    bar->SetMax(50);
    EXPECT_EQ(bar->Position(), 50);
    EXPECT_EQ(bar->SelStart(), 50);
    EXPECT_EQ(bar->SelEnd(), 50);

    // Over the range INT_MIN..INT_MAX, asking for Max INT_MIN yields INT_MIN + 1 without overflow.
    bar->SetMin(INT_MIN);
    bar->SetMax(INT_MAX);
    bar->SetMax(INT_MIN);
    EXPECT_EQ(bar->Max(), INT_MIN + 1);
}

TEST_F(TarqTrackBar, NewRangeMovesThePositionEvenWhenChangesAreRefused)
{
    bar->SetMax(100);
    bar->SetPosition(80);
    changes.clear();
    // OnChanging refuses everything, so SetPosition(20) leaves 80. A new range still forces the
    // position inside it, to 40 and then 60, and both forced moves reach OnChange.
    bar->OnChanging = [](TObject*, int32_t, bool& allow) { allow = false; };
    bar->SetPosition(20);
    EXPECT_EQ(bar->Position(), 80);
    bar->SetMax(40);
    EXPECT_EQ(bar->Position(), 40);
    bar->SetMax(100);
    bar->SetMin(60);
    EXPECT_EQ(bar->Position(), 60);
    EXPECT_EQ(changes, (std::vector<int32_t>{40, 60}));
}

TEST_F(TarqTrackBar, TrackWidthAndThumbStyle)
{
    // Under the default style, width 2 reads back as 4; tsMixer and tsBox set 6 and 8. A tick step
    // of 0 becomes 1.
    bar->SetTrackWidth(2);
    EXPECT_EQ(bar->TrackWidth(), 4);
    bar->SetThumbStyle(tsMixer);
    EXPECT_EQ(bar->TrackWidth(), 6);
    bar->SetThumbStyle(tsBox);
    EXPECT_EQ(bar->TrackWidth(), 8);
    bar->SetTickStep(0);
    EXPECT_EQ(bar->TickStep(), 1);

    bar->SetStateFlag(csLoading, true); // a form resource keeps its own width
    bar->SetTrackWidth(5);
    bar->SetThumbStyle(tsFlat);
    // While loading, the width is kept as given and the style change leaves it alone.
    EXPECT_EQ(bar->TrackWidth(), 5);
}

TEST_F(TarqTrackBar, ThemedPointerShowsTheXPThumbButKeepsItsStyle)
{
    // Theme services are installed before construction. The new bar then reports tsPointer, while
    // its ThumbBitmap matches the XP pointer resource pixel for pixel.
    TRecordingThemeServices themes;
    SetThemeServices(&themes);
    auto* themed = new TTarqTrackBar(form.get());
    auto expected = LoadBitmapResource("TARQTRKBAR_H_XPPTR");
    EXPECT_EQ(themed->ThumbStyle(), tsPointer);
    ASSERT_EQ(themed->ThumbBitmap()->Width(), expected->Width());
    for (int32_t y = 0; y < expected->Height(); ++y)
        for (int32_t x = 0; x < expected->Width(); ++x)
            ASSERT_EQ(PixelAt(*themed->ThumbBitmap(), x, y), PixelAt(*expected, x, y)) << x << "," << y;
    SetThemeServices(nullptr);
}

TEST_F(TarqTrackBar, ClassicThumbsTakeTheSystemAndHotColours)
{
    bar->SetThumbStyle(tsBox);
    bar->SetHotTrackColor(0x00C000);
    auto plain = LoadBitmapResource("TARQTRKBAR_H_BOX");
    // The face in the middle of the box is the button face colour.
    EXPECT_EQ(PixelAt(*plain, 5, 10), 0xC0C0C0u);
    // The resource's 0xC0C0C0 face pixel becomes the system clBtnFace in the bar's thumb.
    EXPECT_EQ(PixelAt(*bar->ThumbBitmap(), 5, 10), ColorToPixelRGB(clBtnFace));

    // The flat thumb's face is the highlight one step of red away; a full
    // red must not carry over into green.
    bar->SetThumbStyle(tsFlat);
    // The face is the highlight's pixel value plus 1; where that would carry into green, as with
    // full red, it steps the other way to 0x0000FE.
    EXPECT_EQ(PixelAt(*bar->ThumbBitmap(), 4, 8), ColorToPixelRGB(clHighlight) + 1);
    bar->SetHighlightColor(clRed);
    EXPECT_EQ(PixelAt(*bar->ThumbBitmap(), 4, 8), 0x0000FEu);
    bar->SetThumbStyle(tsBox);

    // The hot image shows while the mouse is over the thumb.
    bar->SetBounds(0, 0, 200, 35);
    ShowForm();
    const TRect thumb = bar->ThumbRect();
    backend.MouseMove(Screen(thumb.Left + 5, thumb.Top + 10));
    Pump();
    const TPoint origin = bar->ClientOriginInTop();
    EXPECT_EQ(THeadlessDesktop::PixelOf(*form, origin.X + thumb.Left + 5, origin.Y + thumb.Top + 10), 0x00C000u);
}

TEST_F(TarqTrackBar, EveryThumbResourceHasItsStatesAndAMatchingMask)
{
    // Each base has a _MASK plus plain, _HOT and _DISABLED images of the mask's size, and wherever
    // the mask is white the image pixel must be 0.
    const std::vector<std::string> bases{
        "TARQTRKBAR_H_BOX",   "TARQTRKBAR_V_BOX",   "TARQTRKBAR_H_MIXER", "TARQTRKBAR_V_MIXER", "TARQTRKBAR_H_PTR",
        "TARQTRKBAR_V_PTR",   "TARQTRKBAR_WIN95",   "TARQTRKBAR_H_FLAT",  "TARQTRKBAR_V_FLAT",  "TARQTRKBAR_H_XPPTR",
        "TARQTRKBAR_V_XPPTR", "TARQTRKBAR_H_XPBOX", "TARQTRKBAR_V_XPBOX"};
    for (const std::string& base : bases) {
        auto mask = LoadBitmapResource(base + "_MASK");
        for (const char* state : {"", "_HOT", "_DISABLED"}) {
            auto image = LoadBitmapResource(base + state);
            ASSERT_EQ(image->Width(), mask->Width()) << base << state;
            ASSERT_EQ(image->Height(), mask->Height()) << base << state;
            for (int32_t y = 0; y < mask->Height(); ++y)
                for (int32_t x = 0; x < mask->Width(); ++x) {
                    if (PixelAt(*mask, x, y) == 0xFFFFFF) {
                        ASSERT_EQ(PixelAt(*image, x, y), 0u) << base << state << " " << x << "," << y;
                    }
                }
        }
    }
    // Both cursors load with a picture, and an unknown name throws EResNotFound.
    EXPECT_FALSE(LoadCursorResource("TARQTRKBAR_H_CURSOR").Image->Empty());
    EXPECT_FALSE(LoadCursorResource("TARQTRKBAR_V_CURSOR").Image->Empty());
    EXPECT_THROW(LoadBitmapResource("TARQTRKBAR_H_KNOB"), EResNotFound);

    // A vertical thumb lies across the track the other way round.
    auto horizontal = LoadBitmapResource("TARQTRKBAR_H_PTR");
    auto vertical = LoadBitmapResource("TARQTRKBAR_V_PTR");
    EXPECT_EQ(horizontal->Width(), vertical->Height());
    EXPECT_EQ(horizontal->Height(), vertical->Width());
}

TEST_F(TarqTrackBar, RefusedChangesKeepTheThumbWhileDragging)
{
    ConfigureAsConverter();
    ShowForm();
    const TRect thumb = bar->ThumbRect();
    const int32_t y = (thumb.Top + thumb.Bottom) / 2;
    // Grabbed at its centre, the thumb's centre follows the mouse along the
    // track of 390 pixels from x 13.
    backend.MouseDown(Screen(thumb.Left + 9, y));
    // 13 + 195 is half of the 390-pixel track, so the position becomes 50.
    backend.MouseMove(Screen(13 + 195, y));
    Pump();
    EXPECT_EQ(bar->Position(), 50);

    std::vector<int32_t> offered;
    bar->OnChanging = [&](TObject*, int32_t newPos, bool& allow) {
        offered.push_back(newPos);
        allow = false;
    };
    // 13 + 312 is 0.8 of the track: 80 is offered to OnChanging, refused, and the position stays
    // 50.
    backend.MouseMove(Screen(13 + 312, y));
    Pump();
    EXPECT_EQ(offered, (std::vector<int32_t>{80}));
    EXPECT_EQ(bar->Position(), 50);

    bar->OnChanging = nullptr;
    backend.MouseMove(Screen(1000, y)); // far beyond the end
    backend.MouseUp(Screen(1000, y));
    Pump();
    // Past the end the drag clamps to 100 and the release ends capture; the refused 80 never
    // reached OnChange.
    EXPECT_EQ(bar->Position(), 100);
    EXPECT_FALSE(bar->MouseCapture());
    EXPECT_EQ(changes, (std::vector<int32_t>{50, 100}));
}

TEST_F(TarqTrackBar, PressingTheTrackPagesWithRepeatUntilThePointIsPassed)
{
    ConfigureAsConverter();
    bar->SetPageSize(10);
    ShowForm();
    // The thumb's left edge lies at 4 + 3.9 * Position: the point at x 140
    // is passed once the position reaches 40.
    backend.MouseDown(Screen(140, 12));
    Pump();
    // The press pages by PageSize at once. The first repeat waits 200 ms, so 199 is not enough,
    // and later ones follow every 100 ms.
    EXPECT_EQ(changes, (std::vector<int32_t>{10}));
    backend.TestClock().AdvanceMs(199);
    Pump();
    EXPECT_EQ(changes.size(), 1u);
    backend.TestClock().AdvanceMs(1);
    Pump();
    EXPECT_EQ(changes, (std::vector<int32_t>{10, 20}));
    // Of five further steps only two page: at 30 the edge is 4 + 117 = 121, still before 140,
    // while at 40 it is 160.
    for (int i = 0; i < 5; ++i) {
        backend.TestClock().AdvanceMs(100);
        Pump();
    }
    // 30 and 40 follow; at 40 the thumb has passed the point and paging ends.
    EXPECT_EQ(changes, (std::vector<int32_t>{10, 20, 30, 40}));
    backend.MouseUp(Screen(140, 12));
    Pump();

    // Paging backwards stops at once when released.
    changes.clear();
    // From 40 the thumb lies right of x 15, so the press pages back to 30. The release comes
    // before the 200 ms delay, and no repeat follows.
    backend.MouseDown(Screen(15, 12));
    Pump();
    backend.MouseUp(Screen(15, 12));
    Pump();
    backend.TestClock().AdvanceMs(1000);
    Pump();
    EXPECT_EQ(changes, (std::vector<int32_t>{30}));
}

// The converter's preview seeks in its change handler, which can outlast the
// repeat interval: the release that waited meanwhile still ends the paging,
// so each click moves one page.
TEST_F(TarqTrackBar, AClickPagesOnceHoweverSlowTheChangeHandler)
{
    ConfigureAsConverter();
    bar->SetPageSize(10);
    ShowForm();
    // Each change advances the clock 300 ms, past the 200 ms repeat delay, yet each click still
    // gives exactly one page.
    bar->OnChange = [&](TObject*) {
        changes.push_back(bar->Position());
        backend.TestClock().AdvanceMs(300);
    };
    for (int32_t click = 0; click < 2; ++click) {
        backend.Click(Screen(300, 12));
        Pump();
        backend.TestClock().AdvanceMs(1000);
        Pump();
    }
    EXPECT_EQ(changes, (std::vector<int32_t>{10, 20}));
}

TEST_F(TarqTrackBar, Keys)
{
    struct Case {
        TOrientation orientation;
        uint16_t key;
        int32_t expected;
    };
    // With page size 5, Prior and Next move by 5, while arrows and keypad plus and minus move by
    // 1. End and Home go to Max and Min, but on a vertical bar they swap ends.
    const std::vector<Case> cases{
        {orHorizontal, VK_PRIOR, 55}, {orHorizontal, VK_NEXT, 45},  {orHorizontal, VK_END, 100},
        {orHorizontal, VK_HOME, 0},   {orVertical, VK_END, 0},      {orVertical, VK_HOME, 100},
        {orHorizontal, VK_LEFT, 49},  {orHorizontal, VK_DOWN, 49},  {orHorizontal, VK_SUBTRACT, 49},
        {orHorizontal, VK_UP, 51},    {orHorizontal, VK_RIGHT, 51}, {orHorizontal, VK_ADD, 51},
    };
    bar->SetMax(100);
    bar->SetPageSize(5);
    ShowForm();
    bar->SetFocus();
    // Every case starts from 50 in its own orientation.
    for (const Case& c : cases) {
        bar->SetOrientation(c.orientation);
        bar->SetPosition(50);
        backend.PressKey(c.key);
        Pump();
        EXPECT_EQ(bar->Position(), c.expected) << c.key;
    }
    bar->SetPosition(100);
    // Prior at Max stays at 100. DLGC_WANTARROWS makes the dialog pass arrow keys to the bar
    // instead of moving focus.
    backend.PressKey(VK_PRIOR);
    Pump();
    EXPECT_EQ(bar->Position(), 100);
    EXPECT_EQ(bar->Perform(WM_GETDLGCODE), DLGC_WANTARROWS);
}

TEST_F(TarqTrackBar, TallerThanWideTurnsVertical)
{
    // A bar taller than wide turns vertical, and one wider than tall turns horizontal again.
    bar->SetBounds(0, 0, 35, 200);
    EXPECT_EQ(bar->Orientation(), orVertical);
    bar->SetMax(100);
    // Vertically the maximum is at the top: position 100 puts the 11-pixel thumb at rows 4..14.
    bar->SetPosition(100);
    // The pointer thumb is 19 x 11 lying down; travel 200 - 11 - 8.
    EXPECT_EQ(bar->ThumbRect().Top, 4);
    EXPECT_EQ(bar->ThumbRect().Bottom, 15);
    bar->SetBounds(0, 0, 200, 35);
    EXPECT_EQ(bar->Orientation(), orHorizontal);
}

TEST_F(TarqTrackBar, OwnerDrawnTicksFollowTheStep)
{
    // Steps of 5 over 0..20 split the 192-pixel travel into 4 gaps of 48. From the first tick at 9
    // that gives 9, 57, 105, 153 and 201, each passed with its value as index.
    bar->SetBounds(0, 0, 211, 35); // pointer thumb 11 wide: travel 192
    bar->SetMax(20);
    bar->SetTickStep(5);
    bar->SetTickStyle(tkOwnerDraw);
    std::vector<std::pair<int32_t, int32_t>> ticks;
    bar->OnDrawTick = [&](TTarqTrackBar*, TCanvas*, TPoint at, int32_t index) { ticks.push_back({index, at.X}); };
    Snapshot(*bar);
    ASSERT_GE(ticks.size(), 5u);
    const std::vector<std::pair<int32_t, int32_t>> first(ticks.begin(), ticks.begin() + 5);
    EXPECT_EQ(first, (std::vector<std::pair<int32_t, int32_t>>{{0, 9}, {5, 57}, {10, 105}, {15, 153}, {20, 201}}));
}

// Bars too small for their thumb, or with the widest range, must neither
// divide by zero nor walk the whole range.
TEST_F(TarqTrackBar, DegenerateSizesAndRangesStaySafe)
{
    ShowForm();
    // 18 pixels leave no track beside the 11-pixel pointer and its margins.
    bar->SetBounds(0, 0, 18, 17);
    bar->SetTrackOffset(0);
    bar->SetMin(INT_MIN);
    bar->SetMax(INT_MAX);
    bar->SetPosition(12345);
    Snapshot(*bar);
    // The thumb keeps the pointer's 11 x 19 size and so reaches above the 17-pixel bar, rows -7 to
    // 11.
    ASSERT_EQ(bar->ThumbRect(), Rect(4, -7, 15, 12));
    backend.MouseDown(Screen(8, 5)); // on the thumb: a drag over no track
    backend.MouseMove(Screen(1, 5));
    backend.MouseUp(Screen(1, 5));
    backend.MouseDown(Screen(2, 2)); // beside it: a page
    backend.MouseUp(Screen(2, 2));
    Pump();
    // The drag over no track leaves the position alone. Only SetPosition's 12345 and the page back
    // to 12345 - 1 are recorded.
    EXPECT_EQ(changes, (std::vector<int32_t>{12345, 12345 - 1}));

    bar->SetBounds(0, 0, 300, 35);
    Snapshot(*bar);
    bar->SetPosition(INT_MAX);
    // At INT_MAX on a 300-pixel bar the thumb ends exactly at the right margin.
    EXPECT_EQ(bar->ThumbRect().Right, 300 - TTarqCustomTrackBar::Margin);
}

TEST_F(TarqTrackBar, PublishedPropertiesByName)
{
    const TClassInfo* info = GetClassInfo(bar);
    ASSERT_NE(info, nullptr);
    for (const char* name :
         {"Min",           "Max",        "Position",       "PageSize",      "SelStart",          "SelEnd",
          "Orientation",   "ThumbStyle", "PointerType",    "CustomThumb",   "TrackColor",        "TrackFrameColor",
          "SelColor",      "TickColor",  "HighlightColor", "HotTrackColor", "HotTrackColorType", "TrackOffset",
          "TrackWidth",    "TrackFrame", "ShowTicks",      "TickStep",      "TickStyle",         "Transparent",
          "ShowFocusRect", "TabOnEnter", "OnChange",       "OnChanging",    "OnDrawTick",        "OnMouseEnter",
          "OnMouseLeave"})
        EXPECT_NE(info->FindProperty(name), nullptr) << name;
    // Defaults: TabStop on and a 200 x 35 size.
    EXPECT_TRUE(bar->TabStop());
    EXPECT_EQ(bar->Width(), 200);
    EXPECT_EQ(bar->Height(), 35);
}

} // namespace

namespace {

TEST_F(TarqTrackBar, TransparentBarShowsItsParentAlsoWhereTheThumbWas)
{
    struct Case {
        bool transparent;
        TColor expected;
    };
    // The bar gets clWindow while the form shows clBtnFace. Opaque, an empty spot shows clWindow;
    // transparent, it shows the form's colour. After the move to 100, where the thumb stood at 0
    // must show the same colour.
    bar->SetColor(clWindow); // a colour of its own, unlike the form's
    for (const Case& c : {Case{false, clWindow}, Case{true, clBtnFace}}) {
        bar->SetMax(100);
        bar->SetPosition(0);
        bar->SetTransparent(c.transparent);
        ShowForm();
        const TPoint origin = bar->ClientOriginInTop();
        const TRect thumb = bar->ThumbRect();
        EXPECT_EQ(THeadlessDesktop::PixelOf(*form, origin.X + 100, origin.Y + 2), ColorToPixelRGB(c.expected));
        bar->SetPosition(100);
        Pump();
        EXPECT_EQ(THeadlessDesktop::PixelOf(*form, origin.X + thumb.Left + 5, origin.Y + thumb.Top + 1),
                  ColorToPixelRGB(c.expected))
            << c.transparent;
    }
}

TEST_F(TarqTrackBar, EnterMovesOnWithTabOnEnter)
{
    auto* next = new TTarqTrackBar(form.get());
    next->SetBounds(0, 50, 200, 35);
    next->SetParent(form.get());
    ShowForm();
    // Enter is sent both as a key press and as a typed carriage return; only with TabOnEnter does
    // focus move to the next bar.
    for (bool tabOnEnter : {false, true}) {
        bar->SetTabOnEnter(tabOnEnter);
        bar->SetFocus();
        backend.PressKey(VK_RETURN);
        backend.TypeText("\r");
        Pump();
        EXPECT_EQ(next->Focused(), tabOnEnter);
    }
}

} // namespace

namespace {

// Upwards is forward on a vertical bar.
TEST_F(TarqTrackBar, VerticalPagingGoesUpForward)
{
    bar->SetBounds(0, 0, 35, 200);
    bar->SetMax(10);
    ShowForm();
    // Starting at 0 with the thumb at the bottom, a press near the top pages forward to 1, and one
    // below the thumb at row 198 pages back to 0.
    backend.MouseDown(Screen(20, 10));
    backend.MouseUp(Screen(20, 10));
    backend.MouseDown(Screen(20, 198)); // below the thumb
    backend.MouseUp(Screen(20, 198));
    Pump();
    EXPECT_EQ(changes, (std::vector<int32_t>{1, 0}));
}

} // namespace
