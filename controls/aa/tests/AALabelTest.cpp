// The anti-aliased label on the headless desktop.

#include "controls/aa/AACtrls.h"

#include "platform/backend/HeadlessBackend.h"
#include "platform/ui/Form.h"
#include "platform/ui/FormResources.h"
#include "platform/ui/WindowSystem.h"

#include <gtest/gtest.h>

#include "InkBox.h"

namespace {

// Counts the renders the label asks for.
class TCountingLabel : public TAALabel {
public:
    using TAALabel::TAALabel;
    // Counts calls to InvalidateDisplay. Tests set it back to 0 before a change so that they
    // measure the renders that one change asks for.
    int Rebuilds = 0;

protected:
    // Counts the call and then lets the base class do its work. Without the base call the label
    // would never render, and the repaint checks below would fail.
    void InvalidateDisplay() override
    {
        ++Rebuilds;
        TAALabel::InvalidateDisplay();
    }
};

class AALabelTest : public ::testing::Test {
protected:
    // The window system goes in before any form exists. The controls are registered so the
    // form-resource test can name TAALabel as a class. The form's 300-pixel width is what an alTop
    // label stretches to. Its green is what a transparent label lets through.
    AALabelTest()
    {
        InstallWindowSystem(backend);
        RegisterAAControls();
        form = std::make_unique<TForm>(nullptr);
        form->SetBorderStyle(bsNone);
        form->SetBounds(10, 10, 300, 200);
        form->SetColor(clGreen);
    }
    // Teardown runs in the reverse order of the constructor: the form and its controls go before
    // the window system they were built on.
    ~AALabelTest() override
    {
        form.reset();
        UninstallWindowSystem();
    }

    // A loaded label on the form, as the form reader leaves it.
    template <class T = TAALabel>
    T* MakeLabel(const std::string& caption, std::function<void(T&)> setUp = nullptr)
    {
        // Labels are created owned by the test form, so any label a test does not delete is freed
        // with the form in the destructor.
        auto* label = new T(form.get());
        // csLoading is set before any property, as the form reader does, so none of the setters
        // below renders. Loaded() then ends loading and renders once with every value in place.
        label->SetStateFlag(csLoading, true);
        label->SetParent(form.get());
        label->Font()->SetName("DejaVu Sans");
        label->Font()->SetHeight(-24);
        label->Font()->SetColor(clBlack);
        // Yellow is the background that InkBox and the pixel checks compare against.
        label->SetColor(clYellow);
        label->SetCaption(caption);
        if (setUp)
            setUp(*label);
        label->Loaded();
        return label;
    }

    // The text's size as the engine measures it with the label's effect.
    TSize TextSize(TAALabel& label)
    {
        // The 1x1 bitmap only supplies a canvas to carry the label's font. The effect and quality
        // are copied too, so the size includes what the effect adds, not just the plain glyphs.
        TBitmap scratch(1, 1);
        TAAFontEx drawer(scratch.Canvas());
        scratch.Canvas()->Font()->Assign(label.Font());
        drawer.Effect()->Assign(label.Effect()->FontEffect());
        drawer.SetQuality(label.Effect()->Quality());
        return drawer.MeasureText(label.Caption());
    }

    THeadlessBackend backend;
    std::unique_ptr<TForm> form;
};

TEST_F(AALabelTest, AutoSizeFitsTheTextShadowAndBorder)
{
    TAALabel* label = MakeLabel<TAALabel>("Title", [](TAALabel& l) {
        l.Effect()->SetTransparent(true);
        l.Effect()->FontEffect()->Shadow()->SetEnabled(true);
    });
    // This drawer gets no effect, so it measures the bare text. The label comes out 2 pixels wider
    // and taller than this because of its enabled shadow.
    TAAFontEx plain(nullptr);
    TBitmap scratch(1, 1);
    plain.SetCanvas(scratch.Canvas());
    scratch.Canvas()->Font()->Assign(label->Font());
    const TSize text = plain.MeasureText("Title");
    // Sized before its first paint, which then covers the whole text.
    EXPECT_EQ(text.cx + 2, label->Width());
    EXPECT_EQ(text.cy + 2, label->Height());

    // A border of 3 is added on each side. For a 60x28 text the label goes from 62x30 to 68x36.
    label->SetBorder(3);
    EXPECT_EQ(text.cx + 2 + 6, label->Width());
    EXPECT_EQ(text.cy + 2 + 6, label->Height());
}

TEST_F(AALabelTest, AlignedLabelFollowsTheTextOnlyAcross)
{
    // alTop stretches the label to the form's 300-pixel width. Only the height still follows the
    // measured text, and the rendered bitmap spans the full width.
    TAALabel* label = MakeLabel<TAALabel>("Source", [](TAALabel& l) { l.SetAlign(alTop); });
    EXPECT_EQ(300, label->Width());
    EXPECT_EQ(TextSize(*label).cy, label->Height());
    EXPECT_EQ(300, label->Bitmap()->Width());
}

TEST_F(AALabelTest, AlignmentAndLayoutPlaceTheText)
{
    // Renders a fixed 150x39 label with a 2-pixel border and returns the box of its non-yellow
    // pixels. Each label is deleted before the next one is made.
    auto inkOf = [&](TAlignment alignment, TTextLayout layout) {
        TAALabel* label = MakeLabel<TAALabel>("Output", [&](TAALabel& l) {
            l.SetAutoSize(false);
            l.SetBounds(0, 0, 150, 39);
            l.SetBorder(2);
            l.Effect()->SetAlignment(alignment);
            l.Effect()->SetLayout(layout);
        });
        EXPECT_EQ(39, label->Height());
        TRect ink = InkBox(*label->Bitmap(), clYellow);
        delete label;
        return ink;
    };
    // The probe uses the default settings only to learn the text's size.
    TAALabel* probe = MakeLabel<TAALabel>("Output");
    const TSize text = TextSize(*probe);
    delete probe;
    // The top-left case puts the text box at (2,2) inside the border. Every other case must give
    // the same ink box shifted by (X-2, Y-2). For example, with an 80x28 text, right/bottom gives
    // X=68 and Y=9, a shift of 66,7. Centre/top gives X=35, a shift of 33,0. Left/centre gives
    // Y=(39-28)/2=5.
    const TRect topLeft = inkOf(taLeftJustify, tlTop);
    struct TCase {
        TAlignment Alignment;
        TTextLayout Layout;
        int32_t X, Y; // where the text's box starts
    };
    const TCase cases[] = {
        {taLeftJustify, tlCenter, 2, (39 - text.cy) / 2},
        {taRightJustify, tlBottom, 150 - 2 - text.cx, 39 - 2 - text.cy},
        {taCenter, tlTop, (150 - text.cx) / 2, 2},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(OffsetRect(topLeft, c.X - 2, c.Y - 2), inkOf(c.Alignment, c.Layout))
            << c.Alignment << "/" << c.Layout;
}

TEST_F(AALabelTest, BackgroundPictureIsCentredOverTheColourUnderTheText)
{
    // In a 60x40 label, bmCenter places the 4x4 picture at ((60-4)/2, (40-4)/2) = (28,18). It
    // therefore covers x 28..31 and y 18..21, which the four pixel checks probe from inside and
    // outside.
    TBitmap picture(4, 4, pf24bit);
    picture.Canvas()->FillSolidRect(Rect(0, 0, 4, 4), clBlue);
    TAALabel* label = MakeLabel<TAALabel>("A", [&](TAALabel& l) {
        l.SetAutoSize(false);
        l.SetBounds(0, 0, 60, 40);
        TPicture background;
        background.SetGraphic(&picture);
        l.Effect()->SetBackGround(&background);
        l.Effect()->SetBackGroundMode(bmCenter);
    });
    TCanvas& image = *label->Bitmap()->Canvas();
    EXPECT_EQ(clBlue, image.Pixels(28, 18));
    EXPECT_EQ(clBlue, image.Pixels(31, 21));
    EXPECT_EQ(clYellow, image.Pixels(27, 18));
    EXPECT_EQ(clYellow, image.Pixels(59, 39));
    const TRect ink = InkBox(*label->Bitmap(), clYellow);
    EXPECT_LT(ink.Left, 10) << "the text at the top left, over the background";
    // Only the first 20 columns are scanned. That leaves out the blue square, whose red channel is
    // also 0, so a low red value can come only from the black text.
    int darkest = 255;
    for (int32_t y = 0; y < 40; ++y)
        for (int32_t x = 0; x < 20; ++x)
            darkest = std::min<int>(darkest, GetRValue(image.Pixels(x, y)));
    EXPECT_LT(darkest, 8) << "black text";
}

TEST_F(AALabelTest, NothingRendersBeforeLoadingEndsAndEachChangeRendersOnce)
{
    // Built by hand rather than with MakeLabel, so that the setters made during loading can be
    // shown to render nothing.
    auto* label = new TCountingLabel(form.get());
    label->SetStateFlag(csLoading, true);
    label->SetParent(form.get());
    label->SetCaption("Source");
    label->Effect()->FontEffect()->Shadow()->SetEnabled(true);
    label->SetBorder(1);
    EXPECT_EQ(0, label->Rebuilds);
    label->Loaded();
    const int afterLoading = label->Rebuilds;
    EXPECT_GE(afterLoading, 1);

    // After the first full paint nothing is pending. Any later paint request can then only come
    // from the shadow change.
    form->Show();
    WindowSystem().UpdateAllWindows();
    EXPECT_FALSE(form->NeedsPaint());
    label->Rebuilds = 0;
    label->Effect()->FontEffect()->Shadow()->SetAlpha(40);
    EXPECT_EQ(1, label->Rebuilds);
    EXPECT_TRUE(form->NeedsPaint()) << "the label is repainted";
    // Setting the same alpha again asks for no further render.
    label->Effect()->FontEffect()->Shadow()->SetAlpha(40);
    EXPECT_EQ(1, label->Rebuilds);
}

TEST_F(AALabelTest, CodeCreatedLabelRendersAtItsFirstPaint)
{
    // Without csLoading, setting the caption still renders nothing. The render, and with it the
    // label's width, waits for the first paint.
    auto* label = new TCountingLabel(form.get());
    label->SetParent(form.get());
    label->SetCaption("Hi");
    EXPECT_EQ(0, label->Rebuilds);
    form->Show();
    WindowSystem().UpdateAllWindows();
    EXPECT_GE(label->Rebuilds, 1);
    EXPECT_GT(label->Width(), 0);
}

TEST_F(AALabelTest, OpaqueAndTransparentLabelsReachTheWindow)
{
    // The bottom-left pixel of the label is below the text. It shows the label's yellow when
    // opaque and the form's green when transparent. Deleting the label and hiding the form gives
    // the second pass a clean window.
    for (bool transparent : {false, true}) {
        TAALabel* label = MakeLabel<TAALabel>("W", [&](TAALabel& l) {
            l.SetLeft(20);
            l.SetTop(30);
            l.Effect()->SetTransparent(transparent);
            l.Font()->SetColor(clWhite);
        });
        form->Show();
        WindowSystem().UpdateAllWindows();
        TBitmap& store = *form->BackingStore();
        const TColor background = transparent ? clGreen : clYellow;
        EXPECT_EQ(background, store.Canvas()->Pixels(20, 30 + label->Height() - 1));
        bool white = false; // full coverage blends to within a step of white
        for (int32_t y = 30; y < 30 + label->Height(); ++y)
            for (int32_t x = 20; x < 20 + label->Width(); ++x) {
                const TColor c = store.Canvas()->Pixels(x, y);
                white |= GetRValue(c) > 245 && GetBValue(c) > 245;
            }
        EXPECT_TRUE(white) << (transparent ? "transparent" : "opaque");
        // The pixel just outside the label's top-left corner stays the form's colour in both
        // passes.
        EXPECT_EQ(clGreen, store.Canvas()->Pixels(19, 29));
        delete label;
        form->Hide();
    }
}

TEST_F(AALabelTest, MouseEnterAndLeaveAreReported)
{
    TAALabel* label = MakeLabel<TAALabel>("Link");
    std::vector<std::string> events;
    label->OnMouseEnter = [&](TObject*) { events.push_back("enter"); };
    label->OnMouseLeave = [&](TObject*) { events.push_back("leave"); };
    // Perform delivers the messages directly, so the order of the handlers' calls is tested
    // without moving a pointer.
    label->Perform(CM_MOUSEENTER);
    label->Perform(CM_MOUSELEAVE);
    EXPECT_EQ((std::vector<std::string>{"enter", "leave"}), events);
}

TEST_F(AALabelTest, ReadsItsPublishedPropertiesFromAFormResource)
{
    // A separate root form stands in for the form the reader fills.
    auto root = std::make_unique<TForm>(nullptr);
    ReadComponentText(root.get(), R"(object FrmTest: TForm
  object LabelTitle: TAALabel
    Left = 29
    Top = 10
    Caption = 'Converter'
    Font.Color = clWhite
    Font.Height = -16
    Font.Name = 'Tahoma'
    Font.Style = [fsBold]
    ParentEffect.ParentFont = False
    Effect.Transparent = True
    Effect.Quality = aqHigh
    Effect.FontEffect.Shadow.Enabled = True
    Effect.FontEffect.Gradual.Enabled = True
    Effect.FontEffect.Gradual.Style = gsBottomToTop
    Effect.FontEffect.Gradual.StartColor = 15838023
  end
end
)",
                      nullptr);
    auto* label = dynamic_cast<TAALabel*>(root->FindComponent("LabelTitle"));
    ASSERT_NE(nullptr, label);
    EXPECT_EQ("Converter", label->Caption());
    EXPECT_TRUE(label->Effect()->Transparent());
    EXPECT_EQ(aqHigh, label->Effect()->Quality());
    EXPECT_TRUE(label->Effect()->FontEffect()->Shadow()->Enabled());
    EXPECT_EQ(gsBottomToTop, label->Effect()->FontEffect()->Gradual()->Style());
    // The resource gives the start colour in decimal, and this check gives the same number in hex.
    EXPECT_EQ(0x00F1AB47u, label->Effect()->FontEffect()->Gradual()->StartColor());
    EXPECT_FALSE(label->ParentFont());
    // AutoSize is not in the resource, so this checks its default.
    EXPECT_TRUE(label->AutoSize());

    // Writing the form back shows that only non-default values are streamed: the changed quality
    // appears, and the default alignment does not.
    const std::string written = WriteComponentText(root.get(), nullptr);
    EXPECT_NE(std::string::npos, written.find("Effect.Quality = aqHigh")) << written;
    EXPECT_EQ(std::string::npos, written.find("Effect.Alignment")) << "defaults are not written";
}

TEST_F(AALabelTest, AssigningAnotherLabelsEffectCopiesValuesAndKeepsTheLabel)
{
    TAALabel* source = MakeLabel<TAALabel>("One", [](TAALabel& l) {
        l.Effect()->SetQuality(aqHigh);
        l.Effect()->SetAlignment(taCenter);
        l.Effect()->FontEffect()->SetAngle(30);
    });
    TAALabel* target = MakeLabel<TAALabel>("Two");
    // The source is deleted before any check. The values must therefore have been copied, and the
    // effect must still point back at the target label.
    target->SetEffect(source->Effect());
    delete source;
    EXPECT_EQ(target, target->Effect()->Label());
    EXPECT_EQ(aqHigh, target->Effect()->Quality());
    EXPECT_EQ(taCenter, target->Effect()->Alignment());
    EXPECT_EQ(30, target->Effect()->FontEffect()->Angle());
    // A change made after the copy still reaches the target's own drawer.
    target->Effect()->SetQuality(aqLow);
    EXPECT_EQ(aqLow, target->Drawer()->Quality());
}

} // namespace
