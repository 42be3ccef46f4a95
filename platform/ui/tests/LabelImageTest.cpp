/*
 * Checks TLabel and TImage on a shown white form: label sizing, fill, alignment, accelerator
 * prefixes and focus, and mouse events, then image placement, transparency, canvas, auto-size and
 * class registration. Each test parents its controls to the fixture's form, pumps, and reads
 * pixels back through StorePixel or CountInk, where white means nothing was drawn there.
 * SolidBitmap supplies one-colour pictures, and each test holds the returned pointer for its whole
 * run while an image uses it.
 */
#include <gtest/gtest.h>

#include <functional>

#include "UiTestSupport.h"
#include "platform/core/Properties.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Canvas.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/XPManifest.h"

namespace {

// Fills the whole width by height rectangle with the brush, so every pixel starts as color.
std::unique_ptr<TBitmap> SolidBitmap(int32_t width, int32_t height, TColor color)
{
    auto bitmap = std::make_unique<TBitmap>(width, height);
    bitmap->Canvas()->Brush()->SetColor(color);
    bitmap->Canvas()->FillRect(Rect(0, 0, width, height));
    return bitmap;
}

} // namespace

class LabelImageTest : public UiTest {
protected:
    LabelImageTest()
    {
        form = MakeForm(40, 40, 200, 120);
        form->SetColor(clWhite);
        form->Show();
        Pump();
    }

    // Counts ink pixels in the half-open box [left, right) by [top, bottom); for example (10, 10,
    // 90, 30) covers exactly an 80 by 20 label placed at (10, 10).
    int32_t CountInk(int32_t left, int32_t top, int32_t right, int32_t bottom, TColor ink)
    {
        int32_t count = 0;
        for (int32_t y = top; y < bottom; ++y)
            for (int32_t x = left; x < right; ++x)
                count += StorePixel(*form, x, y) == ink;
        return count;
    }

    std::unique_ptr<TForm> form;
};

TEST_F(LabelImageTest, LabelSizesItselfToItsCaption)
{
    auto* label = new TLabel(form.get());
    label->SetParent(form.get());
    label->SetCaption("Wide caption");
    // AutoSize starts on, so the label equals its text extent; once it is off, a longer caption
    // keeps the width that "W" gave.
    const TSize extent = label->TextExtent();
    EXPECT_GT(extent.cx, 0);
    EXPECT_EQ(label->Width(), extent.cx);
    EXPECT_EQ(label->Height(), extent.cy);
    const int32_t wide = label->Width();
    label->SetCaption("W");
    EXPECT_LT(label->Width(), wide);
    label->SetAutoSize(false);
    label->SetCaption("Wide caption again");
    EXPECT_LT(label->Width(), wide);
}

TEST_F(LabelImageTest, LabelFillsWithItsColourUnlessTransparent)
{
    auto* label = new TLabel(form.get());
    label->SetParent(form.get());
    label->SetAutoSize(false);
    label->SetBounds(10, 10, 80, 20);
    label->SetColor(clYellow);
    label->Font()->SetColor(clRed);
    label->SetCaption("Text");
    Pump();
    // (85, 25) lies in the label's bottom-right corner, clear of the short caption: yellow while
    // opaque, the form's white once transparent, with red text both times.
    EXPECT_EQ(StorePixel(*form, 85, 25), clYellow);
    EXPECT_GT(CountInk(10, 10, 90, 30, clRed), 0);

    label->SetTransparent(true);
    Pump();
    EXPECT_EQ(StorePixel(*form, 85, 25), clWhite);
    EXPECT_GT(CountInk(10, 10, 90, 30, clRed), 0);
}

TEST_F(LabelImageTest, LabelAlignmentMovesTheText)
{
    auto* label = new TLabel(form.get());
    label->SetParent(form.get());
    label->SetAutoSize(false);
    label->SetTransparent(true);
    label->SetBounds(0, 0, 200, 20);
    label->Font()->SetColor(clBlack);
    label->SetCaption("ab");
    Pump();
    // The test relies on "ab" fitting in 40 pixels of the 200-wide label, so each alignment puts
    // all its ink in its own strip: 0 to 39, 160 to 199, or reaching 80 to 119.
    EXPECT_GT(CountInk(0, 0, 40, 20, clBlack), 0);
    label->SetAlignment(taRightJustify);
    Pump();
    EXPECT_EQ(CountInk(0, 0, 40, 20, clBlack), 0);
    EXPECT_GT(CountInk(160, 0, 200, 20, clBlack), 0);
    label->SetAlignment(taCenter);
    Pump();
    EXPECT_GT(CountInk(80, 0, 120, 20, clBlack), 0);
}

TEST_F(LabelImageTest, LabelShowsAmpersandsWhenAccelCharsAreOff)
{
    auto* label = new TLabel(form.get());
    label->SetParent(form.get());
    label->SetCaption("a&&b");
    // With prefixes shown, "&&" draws as one "&"; with them off, both draw and the auto-sized
    // width grows.
    const int32_t withPrefix = label->Width();
    label->SetShowAccelChar(false);
    EXPECT_GT(label->Width(), withPrefix);
}

// A label's accelerator gives the keyboard to the control it names, unless
// the label is disabled or shows its "&" as it stands; once that control is
// freed the accelerator does nothing.
TEST_F(LabelImageTest, ALabelsAcceleratorFocusesItsControl)
{
    auto* first = new TEdit(form.get());
    first->SetParent(form.get());
    auto* named = new TEdit(form.get());
    named->SetParent(form.get());
    named->SetTop(40);
    auto* label = new TLabel(form.get());
    label->SetParent(form.get());
    label->SetCaption("&Name:");
    label->SetFocusControl(named);
    const struct {
        const char* What;
        std::function<void()> Set;
        bool Focused;
    } cases[] = {
        {"the accelerator", [] {}, true},
        {"a disabled label", [&] { label->SetEnabled(false); }, false},
        {"the & shown as it stands", [&] { label->SetShowAccelChar(false); }, false},
    };
    for (const auto& c : cases) {
        // Each case starts from an enabled label showing prefixes and with focus on first, so no
        // case inherits the previous one's change or focus.
        label->SetEnabled(true);
        label->SetShowAccelChar(true);
        Focus(*first);
        c.Set();
        Press('N', {VK_MENU});
        EXPECT_EQ(named->Focused(), c.Focused) << c.What;
    }
    label->SetEnabled(true);
    label->SetShowAccelChar(true);
    Focus(*first);
    // Deleting named must clear the label's FocusControl, leaving Alt+N with nothing to focus.
    delete named;
    EXPECT_EQ(label->FocusControl(), nullptr);
    Press('N', {VK_MENU});
    EXPECT_TRUE(first->Focused()) << "a freed control is forgotten";
}

TEST_F(LabelImageTest, LabelRaisesClickAndMouseEvents)
{
    auto* label = new TLabel(form.get());
    label->SetParent(form.get());
    label->SetAutoSize(false);
    label->SetBounds(10, 10, 50, 20);
    label->SetCursor(crHandPoint);
    std::vector<std::string> events;
    label->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int32_t x, int32_t y) {
        events.push_back("down " + std::to_string(x) + "," + std::to_string(y));
    };
    label->OnClick = [&](TObject*) { events.push_back("click"); };
    // The form's client origin is at screen (40, 40) and the label at (10, 10) in it, so screen
    // (55, 52) is label point (5, 2); the mouse-down must be reported before the click.
    backend.Click(Point(40 + 15, 40 + 12));
    Pump();
    EXPECT_EQ(events, (std::vector<std::string>{"down 5,2", "click"}));
}

TEST_F(LabelImageTest, ImageDrawsItsPictureAtTheCornerCentredOrStretched)
{
    auto* image = new TImage(form.get());
    image->SetParent(form.get());
    image->SetBounds(0, 0, 100, 100);
    auto picture = SolidBitmap(20, 10, clBlue);
    image->Picture()->SetGraphic(picture.get());
    Pump();
    // Unscaled at the top-left, the 20 by 10 picture ends at pixel (19, 9), and (20, 9) is the
    // first pixel past it.
    EXPECT_EQ(image->DestRect(), Rect(0, 0, 20, 10));
    EXPECT_EQ(StorePixel(*form, 19, 9), clBlue);
    EXPECT_EQ(StorePixel(*form, 20, 9), clWhite);

    image->SetCenter(true);
    Pump();
    // Centred in 100 by 100: left (100 - 20) / 2 = 40, top (100 - 10) / 2 = 45.
    EXPECT_EQ(image->DestRect(), Rect(40, 45, 60, 55));
    EXPECT_EQ(StorePixel(*form, 0, 0), clWhite);
    EXPECT_EQ(StorePixel(*form, 40, 45), clBlue);

    // Center stays on, so Stretch must override it and fill all of 100 by 100, ending at pixel 99.
    image->SetStretch(true);
    Pump();
    EXPECT_EQ(image->DestRect(), Rect(0, 0, 100, 100));
    EXPECT_EQ(StorePixel(*form, 99, 99), clBlue);
    EXPECT_EQ(StorePixel(*form, 100, 99), clWhite);
}

TEST_F(LabelImageTest, ImageTransparentLeavesOutThePictureColour)
{
    auto* image = new TImage(form.get());
    image->SetParent(form.get());
    image->SetBounds(0, 0, 20, 10);
    auto picture = SolidBitmap(20, 10, clBlue);
    // The bottom-left pixel, blue, names the transparent colour.
    picture->Canvas()->Brush()->SetColor(clRed);
    picture->Canvas()->FillRect(Rect(0, 0, 5, 5));
    image->Picture()->SetGraphic(picture.get());
    image->SetTransparent(true);
    Pump();
    EXPECT_TRUE(image->Picture()->Graphic()->Transparent());
    // The red corner still shows, while the blue rest is left out and the form's white shows
    // through at (15, 8).
    EXPECT_EQ(StorePixel(*form, 2, 2), clRed);
    EXPECT_EQ(StorePixel(*form, 15, 8), clWhite);
}

TEST_F(LabelImageTest, ImageCanvasDrawsIntoABitmapOfTheControlsSize)
{
    auto* image = new TImage(form.get());
    image->SetParent(form.get());
    image->SetBounds(0, 0, 30, 20);
    // Asking for the canvas alone gives the image a bitmap of its 30 by 20 size; the test
    // invalidates before pumping so the green fill reaches the form.
    TCanvas* canvas = image->Canvas();
    EXPECT_EQ(image->Picture()->Width(), 30);
    EXPECT_EQ(image->Picture()->Height(), 20);
    canvas->Brush()->SetColor(clGreen);
    canvas->FillRect(Rect(0, 0, 30, 20));
    image->Invalidate();
    Pump();
    EXPECT_EQ(StorePixel(*form, 29, 19), clGreen);
}

TEST_F(LabelImageTest, ImageAutoSizeTakesThePictureSize)
{
    auto* image = new TImage(form.get());
    image->SetParent(form.get());
    image->SetAutoSize(true);
    auto picture = SolidBitmap(33, 17, clBlue);
    image->Picture()->SetGraphic(picture.get());
    // The size follows the graphic at once, with no Pump in between.
    EXPECT_EQ(image->Width(), 33);
    EXPECT_EQ(image->Height(), 17);
}

TEST_F(LabelImageTest, ClassesAreRegisteredForResources)
{
    TXPManifest manifest(nullptr);
    for (const char* name : {"TLabel", "TImage", "TXPManifest"})
        EXPECT_NE(GetClass(name), nullptr) << name;
    auto* label = new TLabel(form.get());
    // The text values must parse into the enum and bool read back below; FocusControl need only
    // have property info.
    SetPropText(*label, "Alignment", "taCenter");
    SetPropText(*label, "Transparent", "True");
    EXPECT_EQ(label->Alignment(), taCenter);
    EXPECT_TRUE(label->Transparent());
    EXPECT_NE(GetPropInfo(*label, "FocusControl"), nullptr);
    auto* image = new TImage(form.get());
    SetPropText(*image, "Stretch", "True");
    EXPECT_TRUE(image->Stretch());
}
