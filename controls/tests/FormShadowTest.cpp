// The drop shadow of borderless forms, on the headless desktop.

#include "controls/ufrmShadowFrame.h"

#include "platform/backend/HeadlessBackend.h"
#include "platform/ui/WindowSystem.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The native windows come from the headless backend that the fixture installs, which is why the
// static_cast is used.
THeadlessWindow* NativeOf(TWinControl& top) { return static_cast<THeadlessWindow*>(top.NativeWindow()); }

// A pixel is four bytes with alpha at byte 3; the tests read byte 0 as the blue channel.
uint8_t AlphaAt(const TBitmap& bitmap, int32_t x, int32_t y) { return bitmap.ScanLine(y)[4 * x + 3]; }

class FormShadowTest : public ::testing::Test {
protected:
    // The window system must be installed before any form or shadow is created.
    FormShadowTest() { InstallWindowSystem(backend); }
    ~FormShadowTest() override
    {
        // The shadow is destroyed first, while the form it is attached to still exists, and all
        // windows are destroyed before the window system is removed.
        shadow.reset();
        form.reset();
        below.reset();
        UninstallWindowSystem();
    }

    // A shown borderless 312 x 112 form with a grey shadow.
    void ShowShadowedForm(int32_t left = 100, int32_t top = 80)
    {
        // The form is sized, made borderless and shown before the shadow attaches; the shadow gets
        // grey 0x808080 and is made visible last.
        form = std::make_unique<TForm>(nullptr);
        form->SetBorderStyle(bsNone);
        form->SetBounds(left, top, 312, 112);
        form->Show();
        shadow = std::make_unique<TFormShadow>(nullptr);
        shadow->AttachForm(form.get());
        shadow->SetShadowColor(0x808080);
        shadow->SetShadowVisible(true);
    }

    int32_t StackIndex(TWinControl& top)
    {
        const auto& stack = backend.Stack();
        // Returns the position in the backend's stacking order; a window that is not in the stack
        // gives the stack's size.
        return static_cast<int32_t>(std::find(stack.begin(), stack.end(), NativeOf(top)) - stack.begin());
    }

    // The shadow must sit one place below the form, both in the backend's stack and in the window
    // system's top-level order. The ASSERT_NE keeps formAt - 1 inside the order.
    void ExpectDirectlyBehindForm()
    {
        ASSERT_NE(nullptr, NativeOf(*shadow));
        EXPECT_TRUE(NativeOf(*shadow)->Visible());
        EXPECT_EQ(StackIndex(*form) - 1, StackIndex(*shadow));
        const auto& order = WindowSystem().TopLevelOrder();
        auto formAt = std::find(order.begin(), order.end(), form->Handle());
        ASSERT_NE(order.begin(), formAt);
        EXPECT_EQ(shadow->Handle(), *(formAt - 1));
    }

    THeadlessBackend backend;
    std::unique_ptr<TForm> below;
    std::unique_ptr<TForm> form;
    std::unique_ptr<TFormShadow> shadow;
};

TEST(ShadowBlur, PassesReadValuesAlreadyWrittenAndLeaveAlpha)
{
    // A 3 x 2 bitmap, all zero except blue 255 and alpha 9 at (1,1), blurred with radius 1.
    TBitmap bitmap(3, 2, pf32bit);
    for (int32_t y = 0; y < 2; ++y)
        std::fill(bitmap.ScanLine(y), bitmap.ScanLine(y) + 12, 0);
    uint8_t* centre = bitmap.ScanLine(1) + 4;
    centre[0] = 255;
    centre[3] = 9;
    BlurShadow(bitmap, 1);
    // (0,0): the four clamped diagonals hold (1,1) once; (1,0) reads the new
    // (0,0); (2,0) the new (1,0); the second row the new first row.
    const int expectedBlue[2][3] = {{63, 15, 67}, {83, 53, 33}};
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x) {
            EXPECT_EQ(expectedBlue[y][x], bitmap.ScanLine(y)[4 * x]) << x << "," << y;
            EXPECT_EQ(0, bitmap.ScanLine(y)[4 * x + 1]) << "green stays dark";
        }
    // The blur changes colour bytes only: alpha stays 9 at (1,1) and 0 elsewhere.
    EXPECT_EQ(9, AlphaAt(bitmap, 1, 1));
    EXPECT_EQ(0, AlphaAt(bitmap, 0, 0));
}

TEST(ShadowPremultiply, TableIsProductOver255)
{
    const TPremultiplyTable& table = PremultiplyTable();
    // Each entry is row * column / 255 rounded down, so 254 * 1 gives 0.
    EXPECT_EQ(0, table[0][255]);
    EXPECT_EQ(255, table[255][255]);
    EXPECT_EQ(64, table[128][128]); // 16384 div 255
    EXPECT_EQ(0, table[254][1]);
}

TEST_F(FormShadowTest, SurroundsTheFormBy16PixelsDirectlyBehindIt)
{
    ShowShadowedForm(100, 80);
    // The shadow is the form grown by 16 on each side: left 100 - 16 = 84, width 312 + 32 = 344,
    // height 112 + 32 = 144. Its bitmap and its native window have that same size.
    EXPECT_EQ(Bounds(84, 64, 344, 144), shadow->BoundsRect());
    EXPECT_EQ(344, shadow->ShadowBitmap().Width());
    EXPECT_EQ(144, shadow->ShadowBitmap().Height());
    EXPECT_EQ(Bounds(84, 64, 344, 144), NativeOf(*shadow)->Bounds());
    const TNativeWindowParams& params = NativeOf(*shadow)->Params();
    // The native window blends per pixel, never takes activation, and is a popup tool window.
    EXPECT_TRUE(params.PerPixelAlpha);
    EXPECT_TRUE(params.NoActivate);
    EXPECT_TRUE(params.ToolWindow);
    EXPECT_TRUE(params.Popup);
    ExpectDirectlyBehindForm();
}

TEST_F(FormShadowTest, IsABlurredFringeOutsideTheFormTintedWithTheColour)
{
    ShowShadowedForm();
    const TBitmap& layer = shadow->ShadowBitmap();
    const TPremultiplyTable& table = PremultiplyTable();
    for (int32_t y = 0; y < layer.Height(); ++y)
        for (int32_t x = 0; x < layer.Width(); ++x) {
            const uint8_t* p = layer.ScanLine(y) + 4 * x;
            // Every layer pixel is colour 0x80 premultiplied by its alpha, the same in all three
            // channels. Pixels under the form, x from 16 to 327 and y from 16 to 127, are clear.
            ASSERT_EQ(table[0x80][p[3]], p[0]) << x << "," << y;
            ASSERT_EQ(p[0], p[1]);
            ASSERT_EQ(p[0], p[2]);
            if (x >= 16 && x < 16 + 312 && y >= 16 && y < 16 + 112) {
                ASSERT_EQ(0, p[3]) << "under the form at " << x << "," << y;
            }
        }
    // The fringe fades out away from the form's edges.
    for (int32_t x = 15; x > 0; --x)
        EXPECT_GE(AlphaAt(layer, x, 72), AlphaAt(layer, x - 1, 72)) << x;
    // Row 72 is the form's middle (16 + 56). Alpha there is above 64 beside the form at x 15 and
    // below 8 at the outer edge at x 0. Column 172 checks the same thing from y 128, just below
    // the form, down to y 143.
    EXPECT_GT(AlphaAt(layer, 15, 72), 64);
    EXPECT_LT(AlphaAt(layer, 0, 72), 8);
    EXPECT_GT(AlphaAt(layer, 172, 16 + 112), 64);
    EXPECT_LT(AlphaAt(layer, 172, 143), 8);
    // The desktop gets plain colour with the opacity.
    WindowSystem().UpdateAllWindows();
    const TBitmap& shown = NativeOf(*shadow)->Image();
    ASSERT_EQ(344, shown.Width());
    EXPECT_EQ(AlphaAt(layer, 15, 72), AlphaAt(shown, 15, 72));
    // The desktop image keeps the layer's alpha, but its colour is un-premultiplied back to about
    // 0x80.
    EXPECT_NEAR(0x80, shown.ScanLine(72)[4 * 15], 2);
}

TEST_F(FormShadowTest, MovingRepositionsWithoutRenderingAndResizingRenders)
{
    ShowShadowedForm(100, 80);
    // An alpha of 77 at (0,0) marks the bitmap, because a new rendering would overwrite it.
    uint8_t* marker = shadow->ShadowBitmap().ScanLine(0);
    marker[3] = 77;
    form->SetBounds(300, 200, 312, 112);
    // A move by (200, 120) shifts the shadow by the same amount: 284 = 300 - 16.
    EXPECT_EQ(Bounds(284, 184, 344, 144), shadow->BoundsRect());
    EXPECT_EQ(77, AlphaAt(shadow->ShadowBitmap(), 0, 0)) << "a move must not render";
    ExpectDirectlyBehindForm();

    form->SetBounds(300, 200, 200, 100);
    // A new size does render: 200 x 100 gives 232 x 132, and the far corner is back to alpha 0.
    EXPECT_EQ(Bounds(284, 184, 232, 132), shadow->BoundsRect());
    EXPECT_EQ(0, AlphaAt(shadow->ShadowBitmap(), 0, 0));
}

// The shadow is a top-level window of its own, a margin larger each way than the form: a form asked
// to grow past the largest top-level window stays small enough for its shadow to fit, also one
// that was that large before the shadow came.
TEST_F(FormShadowTest, HoldsTheFormSoThatItsShadowFitsTheLargestWindow)
{
    constexpr int32_t largest = TWinControl::MaxTopLevelExtent;
    ShowShadowedForm(0, 0);
    for (const int32_t asked : {largest, 100000}) {
        form->SetBounds(0, 0, asked, 40);
        // Asking for largest or more leaves the form at largest - 32, so the shadow, 16 wider on
        // each side, is exactly largest.
        EXPECT_EQ(largest - 32, form->Width()) << asked;
        EXPECT_EQ(largest, shadow->ShadowBitmap().Width()) << asked;
        EXPECT_EQ(largest, shadow->Width()) << asked;
    }
    // While detached, the form grows to largest unchecked; attaching again shrinks it.
    shadow->AttachForm(nullptr);
    form->SetBounds(0, 0, 40, largest);
    ASSERT_EQ(largest, form->Height());
    shadow->AttachForm(form.get());
    EXPECT_EQ(largest - 32, form->Height());
    EXPECT_EQ(largest, shadow->ShadowBitmap().Height());
}

TEST_F(FormShadowTest, ColourChangeOnlyReTints)
{
    ShowShadowedForm();
    uint8_t* marker = shadow->ShadowBitmap().ScanLine(0);
    marker[3] = 200; // not what the blur gives: a re-render would lose it
    shadow->SetShadowColor(clRed);
    // Only the colour bytes change. Red 255 premultiplied by alpha 200 gives 200, blue and green
    // are 0, and the alpha is untouched.
    EXPECT_EQ(200, marker[3]);
    EXPECT_EQ(200, marker[2]);
    EXPECT_EQ(0, marker[1]);
    EXPECT_EQ(0, marker[0]);
    EXPECT_EQ(static_cast<uint32_t>(clRed), shadow->ShadowColor());
}

TEST_F(FormShadowTest, HidesWhileMinimisedOrMaximisedAndComesBack)
{
    ShowShadowedForm();
    for (TWindowState state : {wsMinimized, wsMaximized}) {
        // Minimised and maximised each hide the shadow and its native window. Back in the normal
        // state, the shadow shows again, stacked directly behind the form.
        form->SetWindowState(state);
        EXPECT_FALSE(shadow->Visible()) << state;
        EXPECT_FALSE(NativeOf(*shadow)->Visible()) << state;
        form->SetWindowState(wsNormal);
        EXPECT_TRUE(shadow->Visible());
        ExpectDirectlyBehindForm();
    }
    shadow->SetShadowVisible(false);
    EXPECT_FALSE(NativeOf(*shadow)->Visible());
    // Once the shadow is switched off, moving the form does not bring it back.
    form->SetBounds(120, 90, 312, 112);
    EXPECT_FALSE(shadow->Visible());
}

TEST_F(FormShadowTest, TakesTheFormsConstantAlpha)
{
    ShowShadowedForm();
    // Constant alpha is 255 while the form has no alpha blending, and it follows the form's 128
    // afterwards.
    EXPECT_EQ(255, shadow->BlendFunction().SourceConstantAlpha);
    form->SetAlphaBlend(true);
    form->SetAlphaBlendValue(128);
    shadow->SetShadowColor(clBlack);
    EXPECT_EQ(128, shadow->BlendFunction().SourceConstantAlpha);
    WindowSystem().UpdateAllWindows();
    const uint8_t layerAlpha = AlphaAt(shadow->ShadowBitmap(), 15, 72);
    // The desktop alpha is the layer alpha scaled by the constant alpha, as found in the
    // premultiply table.
    EXPECT_EQ(PremultiplyTable()[layerAlpha][128], AlphaAt(NativeOf(*shadow)->Image(), 15, 72));
}

TEST_F(FormShadowTest, ClicksPassThroughToTheWindowBelow)
{
    below = std::make_unique<TForm>(nullptr);
    below->SetBorderStyle(bsNone);
    below->SetBounds(0, 0, 600, 400);
    below->Show();
    ShowShadowedForm(100, 80);
    // The shadow answers hit tests as transparent. So (90, 70), inside the shadow's margin that
    // starts at (84, 64) but outside the form, reaches the form below.
    EXPECT_EQ(HTTRANSPARENT, shadow->Perform(WM_NCHITTEST, 0, 0));
    EXPECT_EQ(below.get(), TopLevelAt({90, 70})) << "inside the shadow, outside the form";
    EXPECT_EQ(form.get(), TopLevelAt({150, 100}));
}

TEST_F(FormShadowTest, ColourBeforeAnyFormIsKeptForTheFirstRendering)
{
    shadow = std::make_unique<TFormShadow>(nullptr);
    // Setting colour and visibility with no form attached leaves the bitmap empty; both settings
    // are kept for the first rendering at attach.
    shadow->SetShadowColor(clBlue);
    shadow->SetShadowVisible(true);
    EXPECT_TRUE(shadow->ShadowBitmap().Empty());
    form = std::make_unique<TForm>(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetBounds(50, 50, 100, 60);
    form->Show();
    shadow->AttachForm(form.get());
    // Pixel (15, 40) is in the fringe just left of the form, on a row beside it (16 + 24). Full
    // blue premultiplied equals the alpha, and red stays 0.
    const uint8_t* fringe = shadow->ShadowBitmap().ScanLine(40) + 4 * 15;
    ASSERT_GT(fringe[3], 0);
    EXPECT_EQ(fringe[3], fringe[0]); // blue, premultiplied
    EXPECT_EQ(0, fringe[2]);
}

TEST_F(FormShadowTest, DetachingRestoresTheFormsWindowProcedureAndAFreedFormIsForgotten)
{
    ShowShadowedForm();
    // After detaching, a change to the form must not render, so the alpha 5 marker stays.
    shadow->AttachForm(nullptr);
    uint8_t* marker = shadow->ShadowBitmap().ScanLine(0);
    marker[3] = 5;
    form->SetBounds(10, 10, 100, 100);
    EXPECT_EQ(5, marker[3]) << "no longer hooked";

    shadow->AttachForm(form.get());
    // Freeing the attached form clears the shadow's form and hides the shadow; a later colour
    // change must not reach the freed form.
    form.reset();
    EXPECT_EQ(nullptr, shadow->Form());
    EXPECT_FALSE(shadow->Visible());
    shadow->SetShadowColor(clRed);
}

TEST_F(FormShadowTest, ComplexRegionShapesTheShadow)
{
    ShowShadowedForm();
    EXPECT_EQ(0, AlphaAt(shadow->ShadowBitmap(), 16, 16)) << "the rectangle's corner is under the form";
    // A rounded region with 40-pixel corners leaves form pixel (1, 1), which is layer (17, 17),
    // outside the form's shape, so the shadow shows there. The form's centre at (172, 72) stays
    // clear.
    form->SetWindowRgn(TRegion::RoundRect(0, 0, 313, 113, 40, 40));
    form->SetBounds(form->Left(), form->Top(), 312, 113); // a new size renders again
    EXPECT_GT(AlphaAt(shadow->ShadowBitmap(), 17, 17), 0) << "the rounded corner lets the shadow through";
    EXPECT_EQ(0, AlphaAt(shadow->ShadowBitmap(), 16 + 156, 16 + 56));
}

TEST_F(FormShadowTest, TransparentHolesKeepTheirShadow)
{
    form = std::make_unique<TForm>(nullptr);
    form->SetBorderStyle(bsNone);
    // The form's colour equals its transparent colour, so its whole client area is a hole and
    // every layer pixel, the fringe included, is clear.
    form->SetBounds(100, 80, 120, 80);
    form->SetColor(clFuchsia);
    form->SetTransparentColorValue(clFuchsia);
    form->SetTransparentColor(true);
    form->Show();
    shadow = std::make_unique<TFormShadow>(nullptr);
    shadow->AttachForm(form.get());
    shadow->SetShadowVisible(true);
    // The whole client area is a hole: nothing casts a shadow.
    const TBitmap& layer = shadow->ShadowBitmap();
    for (int32_t y = 0; y < layer.Height(); ++y)
        for (int32_t x = 0; x < layer.Width(); ++x)
            ASSERT_EQ(0, AlphaAt(layer, x, y)) << x << "," << y;

    // Another transparent colour renders again: now the form is opaque.
    form->SetTransparentColorValue(clLime);
    // Another render runs after the transparent colour changes. (15, 50) in the fringe gets alpha,
    // and (60, 50) under the now opaque form stays 0.
    shadow->RefreshFormPosition();
    EXPECT_GT(AlphaAt(layer, 15, 50), 0);
    EXPECT_EQ(0, AlphaAt(layer, 60, 50));
}

} // namespace
