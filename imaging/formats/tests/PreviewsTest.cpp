/*
 * Drives TBrelvixIO::DoPreviews against a FakeDialog that the fixture's factory hands out, so each
 * test reads back from one DialogLog what the component created, set and called. The factory and
 * the fake both write to the fixture's log, and its calls list keeps their order. Each fixture
 * starts from a 4 x 4 8-bit gray bitmap, so a test can see whether a preview turned it into 24-bit
 * colour or left it alone. A test changes the log's answers before calling DoPreviews to steer
 * what the dialog replies.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FormatsTestSupport.h"
#include "imaging/core/QkSettings.h"
#include "imaging/formats/BrelvixIO.h"
#include "imaging/formats/QkIOPreviewsDialog.h"
#include "platform/gfx/Font.h"

// Records what the component sets and calls, in order.
struct DialogLog {
    std::vector<std::string> calls;
    TIOParamsVals* params = nullptr;
    TQkBitmap* shown = nullptr;
    TQkPixelFormat shownFormat = qkNone;
    int32_t pagesHeight = 0;
    int32_t formHeight = 0;
    bool applyVisible = false;
    bool lockPreview = false;
    // The default answers let a preview run through to the modal dialog; tests clear them to reach
    // the refusing branches.
    bool pagesAnswer = true;
    bool modalOk = true;
    std::string fontName;
};

namespace {

class FakeDialog : public IQkIOPreviewsDialog {
public:
    explicit FakeDialog(DialogLog& log) : log_(log) {}
    void SetDefaultLockPreview(bool value) override { log_.lockPreview = value; }
    void SetApplyButtonVisible(bool value) override { log_.applyVisible = value; }
    void SetIOParams(TIOParamsVals* params) override { log_.params = params; }
    void SetSimplified(bool) override {}
    void SetPageControlHeight(int32_t height) override { log_.pagesHeight = height; }
    void SetFormHeight(int32_t height) override { log_.formHeight = height; }
    void SetBWByThreshold(bool) override {}
    void LocalizeCaptions(TMsgLanguage) override {}
    void SetFont(const TFont& font) override { log_.fontName = font.Name(); }
    void ShowSourceBitmap(TQkBitmap* bitmap) override
    {
        // shownFormat is set only for a non-null bitmap, so it still holds the last bitmap's
        // format after the component hands the dialog null, as the gray test's null shown pointer
        // beside its qk24RGB format bears out.
        log_.shown = bitmap;
        if (bitmap != nullptr)
            log_.shownFormat = bitmap->GetPixelFormat();
    }
    bool SelectPages(uint16_t pages) override
    {
        log_.calls.push_back("pages " + std::to_string(pages));
        return log_.pagesAnswer;
    }
    TForm* Form() override { return nullptr; }
    bool ShowModalOk() override
    {
        log_.calls.push_back("modal");
        return log_.modalOk;
    }
    void Release() override { log_.calls.push_back("release"); }

private:
    DialogLog& log_;
};

} // namespace

class Previews : public FormatsTest {
protected:
    void SetUp() override
    {
        FormatsTest::SetUp();
        // The lambda captures this fixture, so TearDown clears the factory before the log goes
        // away; each dialog made logs "create" before any other call.
        SetIOPreviewsDialogFactory([this](TComponent*) {
            log.calls.push_back("create");
            return std::make_unique<FakeDialog>(log);
        });
        io = std::make_unique<TBrelvixIO>(nullptr);
        io->Bitmap()->Allocate(4, 4, qk8g);
        io->OnIOPreview = [this](TObject*, TForm*) { log.calls.push_back("preview event"); };
    }
    void TearDown() override
    {
        io.reset();
        SetIOPreviewsDialogFactory(nullptr);
        FormatsTest::TearDown();
    }

    DialogLog log;
    std::unique_ptr<TBrelvixIO> io;
};

namespace {

TEST_F(Previews, HandledRequestShowsNoDialogAndConvertsNothing)
{
    io->OnDoPreviews = [](TObject*, bool& handled) { handled = true; };
    EXPECT_TRUE(io->DoPreviews(1));
    EXPECT_TRUE(log.calls.empty());
    EXPECT_EQ(io->Bitmap()->GetPixelFormat(), qk8g);
}

TEST_F(Previews, GrayImageIsShownAsColourAndStaysSo)
{
    TFont font;
    font.SetName("Preview Sans");
    io->SetPreviewFont(&font);
    io->SetPreviewsParams({ioppApplyButton});
    EXPECT_TRUE(io->DoPreviews(4));
    // The preview event fires after page selection and before the modal dialog, and release comes
    // last.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"create", "pages 4", "preview event", "modal", "release"}));
    EXPECT_EQ(log.shownFormat, qk24RGB);
    EXPECT_EQ(log.shown, nullptr);
    EXPECT_EQ(io->Bitmap()->GetPixelFormat(), qk24RGB);
    EXPECT_EQ(log.params, &io->Params());
    EXPECT_TRUE(log.applyVisible);
    EXPECT_FALSE(log.lockPreview);
    EXPECT_EQ(log.fontName, "Preview Sans");

    // With the modal dialog refused, DoPreviews answers false.
    log.modalOk = false;
    EXPECT_FALSE(io->DoPreviews(4));
}

// Converting 16-bit samples to 24-bit colour would lose their low bits for
// good, Cancel or not.
TEST_F(Previews, BilevelImagesAndSixteenBitSamplesAreNotConverted)
{
    for (TQkPixelFormat format : {qk1g, qk16g, qkRGB48}) {
        SCOPED_TRACE(int(format));
        io->Bitmap()->Allocate(4, 4, format);
        io->DoPreviews(1);
        EXPECT_EQ(log.shownFormat, format);
        EXPECT_EQ(io->Bitmap()->GetPixelFormat(), format);
    }
}

TEST_F(Previews, NoPageToShowAnswersFalseWithoutThePreviewEvent)
{
    log.pagesAnswer = false;
    EXPECT_FALSE(io->DoPreviews(2));
    // A refused page selection skips the preview event and the modal dialog, yet the dialog is
    // still released.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"create", "pages 2", "release"}));
}

TEST_F(Previews, SimplifiedFormHeightsFollowTheScreenResolution)
{
    const int32_t savedDpi = ScreenDpiY;
    // Both heights grow with the resolution: going from 96 to 144 DPI multiplies 122 and 360 by
    // 1.5, giving 183 and 540.
    for (auto [dpi, pages, form] : {std::tuple{96, 122, 360}, std::tuple{144, 183, 540}}) {
        ScreenDpiY = dpi;
        io->DoPreviews(1);
        EXPECT_EQ(log.pagesHeight, pages) << dpi;
        EXPECT_EQ(log.formHeight, form) << dpi;
    }
    // ScreenDpiY is shared between tests, so it is restored here to keep later tests at the
    // resolution they started with.
    ScreenDpiY = savedDpi;
}

TEST_F(Previews, WithoutADialogNothingIsShown)
{
    SetIOPreviewsDialogFactory(nullptr);
    // With no factory, no dialog is made, the call answers false and the gray bitmap stays
    // unconverted.
    EXPECT_FALSE(io->DoPreviews(1));
    EXPECT_EQ(io->Bitmap()->GetPixelFormat(), qk8g);
}

} // namespace
