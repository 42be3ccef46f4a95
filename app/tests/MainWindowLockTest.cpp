#include "app/MainWindowLock.h"

#include <gtest/gtest.h>

#include "app/MainWindowRun.h"
#include "app/Messages.h"
#include "app/UnitQuorvid.h"
#include "app/tests/AppTestSupport.h"
#include "controls/TarqBmpBtn.h"
#include "controls/TarqListVw.h"
#include "controls/TarqPanel.h"
#include "controls/aa/AACtrls.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"

namespace {

class MainWindowLockTest : public AppUiTest {
protected:
    MainWindowLockTest()
    {
        form.reset(CreateMainWindow());
        form->Show();
        Pump();
    }

    std::unique_ptr<TBitmap> FaceNow()
    {
        auto bitmap =
            std::make_unique<TBitmap>(form->PanelFace->ClientWidth(), form->PanelFace->ClientHeight(), pf24bit);
        form->PanelFace->PaintTo(*bitmap->Canvas(), 0, 0);
        return bitmap;
    }

    std::unique_ptr<TFrmQuorvid> form;
};

TEST_F(MainWindowLockTest, StillPictureCoversThePanelsUntilUnlocked)
{
    const std::unique_ptr<TBitmap> before = FaceNow();
    LockMainWindow(*form);
    auto* lock = dynamic_cast<TImage*>(form->FindComponent("ImageLock"));
    ASSERT_NE(lock, nullptr);
    EXPECT_TRUE(lock->Visible());
    EXPECT_EQ(lock->BoundsRect(), Rect(0, 0, 834, 476));
    EXPECT_FALSE(form->PanelSource->Visible());
    EXPECT_FALSE(form->PanelOutput->Visible());
    EXPECT_FALSE(form->LabelLanguage->Enabled());
    EXPECT_FALSE(form->ImageLanguage->Enabled());

    TBitmap* picture = lock->Picture()->Bitmap();
    ASSERT_EQ(picture->Width(), before->Width());
    ASSERT_EQ(picture->Height(), before->Height());
    int32_t differences = 0;
    for (int32_t y = 0; y < picture->Height(); y += 7)
        for (int32_t x = 0; x < picture->Width(); x += 7)
            differences += picture->Canvas()->Pixels(x, y) != before->Canvas()->Pixels(x, y);
    EXPECT_EQ(differences, 0);
    // What the locked face shows is that picture.
    const std::unique_ptr<TBitmap> locked = FaceNow();
    EXPECT_EQ(locked->Canvas()->Pixels(200, 300), before->Canvas()->Pixels(200, 300));

    UnlockMainWindow(*form);
    EXPECT_FALSE(lock->Visible());
    EXPECT_TRUE(form->PanelSource->Visible());
    EXPECT_TRUE(form->PanelOutput->Visible());
    EXPECT_TRUE(form->LabelLanguage->Enabled());
    EXPECT_TRUE(form->ImageLanguage->Enabled());
}

// Each progress report reaches the row's "Progress" cell in the still picture
// as the live list would show it; the cell stayed empty until the batch was
// over and its window closed.
TEST_F(MainWindowLockTest, TheStillPictureShowsEachRowsProgress)
{
    form->ListViewFiles->Items()->Add()->SetCaption("clip.mp4");
    Pump();
    TMainWindowRows rows(*form);
    LockMainWindow(*form);
    const std::unique_ptr<TBitmap> before = FaceNow();
    rows.SetRowProgress(0, "42%");
    Pump();
    const std::unique_ptr<TBitmap> during = FaceNow();
    UnlockMainWindow(*form);
    Pump();
    const std::unique_ptr<TBitmap> live = FaceNow();

    const TTarqListView& list = *form->ListViewFiles;
    const TPoint origin = form->PanelSource->ClientToParent({list.Left(), list.Top()}, form->PanelFace);
    int32_t changed = 0;
    int32_t unlike = 0;
    for (int32_t y = origin.Y; y < origin.Y + list.Height(); ++y)
        for (int32_t x = origin.X; x < origin.X + list.Width(); ++x) {
            const TColor shown = during->Canvas()->Pixels(x, y);
            changed += shown != before->Canvas()->Pixels(x, y);
            unlike += shown != live->Canvas()->Pixels(x, y);
        }
    EXPECT_GT(changed, 0) << "the percentage does not show";
    EXPECT_EQ(unlike, 0) << "the still picture shows the list otherwise than the list itself";
}

// Convert, pressed last, had the keyboard when the window locked. A click on the
// still picture, with the progress window in front, gives the window the
// keyboard again: no key, accelerator or click reaches Convert or any other
// button behind the picture, or the batch would run once more.
TEST_F(MainWindowLockTest, NoControlOfTheLockedWindowActsOnTheMouseOrTheKeys)
{
    // A language file may give Convert an accelerator.
    form->BtnSave->SetCaption("&Convert");
    std::vector<std::string> presses;
    for (int32_t i = 0; i < form->ComponentCount(); ++i)
        if (auto* button = dynamic_cast<TTarqBmpButton*>(form->Components(i));
            button && form->PanelFace->ContainsControl(button))
            button->OnClick = [&presses](TObject* sender) {
                presses.push_back(static_cast<TComponent*>(sender)->Name());
            };
    const TPoint convert = form->BtnSave->ClientToScreen({10, 10});
    backend.Click(convert);
    Pump();
    ASSERT_EQ(presses, std::vector<std::string>{"BtnSave"});
    ASSERT_TRUE(form->BtnSave->Focused());

    LockMainWindow(*form);
    TForm progress(nullptr);
    progress.SetBorderStyle(bsNone);
    progress.SetBounds(form->Left() + 500, form->Top() + 300, 312, 112);
    progress.Show();
    Pump();
    ASSERT_EQ(Screen()->ActiveForm(), &progress);
    backend.Click(form->PanelFace->ClientToScreen({100, 300}));
    Pump();
    ASSERT_EQ(Screen()->ActiveForm(), form.get());
    for (const uint16_t key : {VK_RETURN, VK_SPACE}) {
        backend.PressKey(key);
        Pump();
    }
    backend.KeyDown(VK_MENU);
    backend.PressKey('C');
    backend.KeyUp(VK_MENU);
    backend.Click(convert);
    Pump();
    EXPECT_EQ(presses.size(), 1u);

    // Unlocked, the accelerator presses Convert again.
    UnlockMainWindow(*form);
    backend.KeyDown(VK_MENU);
    backend.PressKey('C');
    backend.KeyUp(VK_MENU);
    Pump();
    EXPECT_EQ(presses, (std::vector<std::string>{"BtnSave", "BtnSave"}));
}

} // namespace
