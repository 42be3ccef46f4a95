/*
 * Tests the progress window TFrmPress and the free functions that drive it through the global
 * `FrmPress` pointer. The tests cover the window's shape, shadow, fonts and button faces when
 * created. They check that progress and completion updates do nothing while no window exists, and
 * that a new window can then take over. They also check that a completed window closes from the
 * keyboard and that no button looks different when focused. Each test creates and shows the window
 * itself, and the fixture closes whatever is left.
 */
#include "app/FrmPress.h"

#include <gtest/gtest.h>

#include "app/Messages.h"
#include "app/UnitQuorvid.h"
#include "app/tests/AppTestSupport.h"
#include "controls/TarqBmpBtn.h"
#include "controls/TarqProgressBar.h"
#include "controls/ufrmShadowFrame.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Canvas.h"
#include "platform/ui/Label.h"

namespace {

class FrmPressTest : public AppUiTest {
protected:
    // Closes any progress window a test left in `FrmPress` and pumps messages, so the next test
    // starts with no window.
    ~FrmPressTest() override
    {
        CloseProgressWindow();
        Pump();
    }
};

// Compares the sizes first, then every pixel through the canvases, and returns false at the first
// difference; the tests use it for button faces and for buttons painted into bitmaps.
bool SamePixels(TBitmap& a, TBitmap& b)
{
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return false;
    for (int32_t y = 0; y < a.Height(); ++y)
        for (int32_t x = 0; x < a.Width(); ++x)
            if (a.Canvas()->Pixels(x, y) != b.Canvas()->Pixels(x, y))
                return false;
    return true;
}

TEST_F(FrmPressTest, CreatedWithItsShapeShadowFontsAndButtonFaces)
{
    TFrmPress* window = CreateForm<TFrmPress>(nullptr);
    // The window has no owner, so the unique_ptr deletes it at the end of the test.
    std::unique_ptr<TFrmPress> owner(window);
    EXPECT_EQ(window->ClientWidth(), 312);
    EXPECT_EQ(window->ClientHeight(), 112);
    EXPECT_EQ(window->FormStyle(), fsStayOnTop);
    // The window is shaped: (100, 50) lies inside the region, but the corner (0, 0) and x = 313,
    // just past the 312-wide client area, do not.
    ASSERT_TRUE(window->WindowRgn().has_value());
    EXPECT_TRUE(window->WindowRgn()->Contains(100, 50));
    EXPECT_FALSE(window->WindowRgn()->Contains(0, 0));
    EXPECT_FALSE(window->WindowRgn()->Contains(313, 50));
    ASSERT_NE(window->Shadow(), nullptr);
    EXPECT_EQ(window->Shadow()->Form(), window);
    EXPECT_EQ(window->Shadow()->ShadowColor(), static_cast<TColor>(0x808080));

    EXPECT_EQ(window->Font()->Name(), LanguageFontName);
    EXPECT_EQ(window->Font()->Size(), 9);
    for (TTarqBmpButton* button : {window->BtnPause, window->BtnCancel}) {
        EXPECT_EQ(button->Font()->Name(), LanguageFontName);
        EXPECT_EQ(button->Font()->Size(), 9);
        EXPECT_FALSE(button->Font()->Style().Contains(fsBold));
    }
    EXPECT_EQ(window->BtnPause->Caption(), "Pause");
    EXPECT_FALSE(window->BtnCancel->Enabled());
    // Pause and Cancel share the same face in the up, hot and disabled states.
    EXPECT_TRUE(SamePixels(*window->BtnPause->Bitmaps()->Up(), *window->BtnCancel->Bitmaps()->Up()));
    EXPECT_TRUE(SamePixels(*window->BtnPause->Bitmaps()->Hot(), *window->BtnCancel->Bitmaps()->Hot()));
    EXPECT_TRUE(SamePixels(*window->BtnPause->Bitmaps()->Disabled(), *window->BtnCancel->Bitmaps()->Disabled()));
}

TEST_F(FrmPressTest, UpdatesNeedAWindowAndTheNextRunGetsANewOne)
{
    // With `FrmPress` null these calls create no window and leave it null.
    UpdateProgress(50, "a.mp4", "25FPS");
    SetProgressPercent(50);
    ShowProgressDone(1);
    EXPECT_EQ(FrmPress, nullptr);

    FrmPress = CreateForm<TFrmPress>(Application());
    ShowProgressDone(2);
    EXPECT_EQ(FrmPress->LabelOutPut->Caption(), "Completed all the tasks. (2 Error)");
    EXPECT_EQ(FrmPress->LabelOutPut->Left(), 30);
    EXPECT_EQ(FrmPress->LabelOutPut->Top(), 54);
    // A value of 140 shows as 100 on the total bar, and the label moves from (30, 54) to (77, 41).
    UpdateProgress(140, "b.mp4", "7FPS");
    EXPECT_EQ(FrmPress->LabelOutPut->Left(), 77);
    EXPECT_EQ(FrmPress->LabelOutPut->Top(), 41);
    EXPECT_TRUE(FrmPress->LabelSpeedTitle->Visible());
    EXPECT_EQ(FrmPress->LabelSpeed->Caption(), "7FPS");
    EXPECT_EQ(FrmPress->ProgressBarTotal->Percent(), 100);

    CloseProgressWindow();
    EXPECT_EQ(FrmPress, nullptr);
    Pump();
}

// Once the batch is complete, the button that closes the window has the
// keyboard, also where Pause had it before it hid, and also when the window
// comes back to the front after another took the keyboard: Enter and Space
// press it and Escape closes the window, as in a message box.
TEST_F(FrmPressTest, CompleteTheWindowClosesByEnterSpaceOrEscape)
{
    // Each of the six key and front-window combinations gets a new window.
    for (const bool otherWindowInFront : {false, true}) {
        for (const uint16_t key : {VK_RETURN, VK_SPACE, VK_ESCAPE}) {
            SCOPED_TRACE(testing::Message() << "key " << key << (otherWindowInFront ? ", other window in front" : ""));
            FrmPress = CreateForm<TFrmPress>(Application());
            FrmPress->Show();
            Pump();
            // Clicking Pause gives it the keyboard, so completion has to move the focus away from
            // a button that is about to hide.
            backend.Click(FrmPress->BtnPause->ClientToScreen({10, 10}));
            Pump();
            ASSERT_TRUE(FrmPress->BtnPause->Focused());
            TForm other(nullptr);
            if (otherWindowInFront) {
                // The other window is placed 400 pixels to the right, so it takes the keyboard
                // without covering the progress window.
                other.SetBounds(FrmPress->Left() + 400, FrmPress->Top(), 100, 100);
                other.Show();
                Pump();
            }
            ShowProgressDone(0);
            // Clicking the label brings the progress window back to the front without pressing any
            // button.
            backend.Click(FrmPress->LabelOutPut->ClientToScreen({5, 5}));
            Pump();
            ASSERT_TRUE(FrmPress->BtnCancel->Focused());
            backend.PressKey(key);
            Pump();
            EXPECT_EQ(FrmPress, nullptr);
            // Closes any window still left if the key did not close it, so the next round starts
            // clean.
            CloseProgressWindow();
            Pump();
        }
    }
}

// Neither window shows on its buttons where the keyboard is: a locked main
// window's still picture kept a focus rectangle on Convert, pressed last.
TEST_F(FrmPressTest, NoButtonOfEitherWindowShowsTheKeyboard)
{
    // For each focusable bitmap button, it paints the button without focus and then with focus,
    // and expects identical pixels.
    const auto expectSameLookFocused = [this](TForm& window) {
        for (int32_t i = 0; i < window.ComponentCount(); ++i) {
            auto* button = dynamic_cast<TTarqBmpButton*>(window.Components(i));
            if (!button || !button->CanFocus())
                continue;
            SCOPED_TRACE(button->Name());
            // Clearing the active control makes sure the first picture is taken without focus.
            window.SetActiveControl(nullptr);
            Pump();
            TBitmap unfocused(button->Width(), button->Height(), pf24bit);
            button->PaintTo(*unfocused.Canvas(), 0, 0);
            button->SetFocus();
            Pump();
            ASSERT_TRUE(button->Focused());
            TBitmap focused(button->Width(), button->Height(), pf24bit);
            button->PaintTo(*focused.Canvas(), 0, 0);
            EXPECT_TRUE(SamePixels(unfocused, focused));
        }
    };
    std::unique_ptr<TFrmQuorvid> main(CreateMainWindow());
    main->Show();
    Pump();
    expectSameLookFocused(*main);
    FrmPress = CreateForm<TFrmPress>(Application());
    FrmPress->Show();
    Pump();
    expectSameLookFocused(*FrmPress); // Pause
    // Completion hides Pause, so the second pass checks the button that closes the window.
    ShowProgressDone(0);
    expectSameLookFocused(*FrmPress); // Ok
}

} // namespace
