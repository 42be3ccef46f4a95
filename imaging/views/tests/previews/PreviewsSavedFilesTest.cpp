// What a save gives after the dialog's OK: files made by ImageMagick, loaded,
// edited in the dialog as a user edits them, saved and held against the
// source with libtiff's and ImageMagick's tools.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "imaging/core/bitmap/QkPixels.h"
#include "imaging/core/dialogs/QkPaletteDialog.h"
#include "imaging/formats/BrelvixIO.h"
#include "imaging/formats/QkFileFormats.h"
#include "imaging/views/tests/previews/PreviewsTestSupport.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/Panel.h"
#include "platform/ui/Screen.h"
#include "platform/ui/StdCtrls.h"
#include "testing/Commands.h"

// Unity builds join this file with the other preview tests: a named
// namespace keeps its helpers apart from theirs.
namespace previews_saved {

constexpr uint16_t PageOfTheFileType = 2;

std::string Folder()
{
    const std::string folder = std::string(TEST_BINARY_DIR) + "/previews-saved-" + std::to_string(getpid());
    std::filesystem::create_directories(folder);
    return folder;
}

// The layout lines of tiffinfo: depth, samples, photometric and extra samples.
std::string TiffLayout(const std::string& file)
{
    return CommandOutput("tiffinfo " + file + " 2>/dev/null | grep -E 'Bits/Sample|Samples/Pixel|Photometric|Extra'");
}

class PreviewsSavedFilesTest : public PreviewsTest {
protected:
    ~PreviewsSavedFilesTest() override { std::filesystem::remove_all(folder); }

    const std::string folder = Folder();
};

// The colour list offers none of these layouts, and a 16-bit gray shows as
// "65536": a list the user did not touch keeps the layout through OK.
TEST_F(PreviewsSavedFilesTest, TiffLayoutsWithoutAnEntryKeepTheirSamplesThroughOk)
{
    struct TiffCase {
        const char* Name;
        // ImageMagick's image, after its size.
        const char* Image;
        bool Simplified;
        // What the user does on the page.
        std::function<void()> Edit;
    };
    const auto typeDescription = [this] { TypeInto(*dialog->Edit5, "notes"); };
    const TiffCase cases[] = {
        {"rgb48", "gradient:red-blue -depth 16", false, typeDescription},
        {"rgba", "gradient:red-blue -alpha set -channel A -fx i/w +channel -depth 8", false, typeDescription},
        {"gray16", "gradient:black-white -colorspace Gray -depth 16", false, typeDescription},
        {"rgb48 simplified, ZIP chosen", "gradient:red-blue -depth 16", true,
         [this] { Choose(*dialog->ComboBox16, dialog->ComboBox16->Items()->Count() - 1); }},
    };
    for (const TiffCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string made = folder + "/made.tif", saved = folder + "/saved.tif";
        CommandOutput(std::string("convert -size 40x30 ") + c.Image + " " + made);
        TQkBitmap image;
        TBrelvixIO io(nullptr);
        io.SetAttachedQkBitmap(&image);
        // 16-bit samples stay 16-bit.
        io.Params().NativePixelFormat = true;
        io.LoadFromFile(made);
        ASSERT_FALSE(io.Aborting());
        OpenOn(io.Params(), image, PageOfTheFileType, c.Simplified);
        c.Edit();
        EXPECT_TRUE(dialog->Button4->Enabled()) << "the edit counts as a change";
        dialog->Button1->Click();
        dialog.reset();
        io.SaveToFile(saved);
        EXPECT_EQ(TiffLayout(saved), TiffLayout(made));
        EXPECT_EQ(CommandOutput("compare -metric AE " + made + " " + saved + " null: 2>&1"), "0");
    }
}

// 256 colours become 2 without a preview: the transparent colour is picked
// from the two a save writes, so the white picked is what turns transparent
// (the 256-colour palette's second entry would have made the black parts
// transparent).
TEST_F(PreviewsSavedFilesTest, TheGifPickerOffersThePaletteTheSaveWrites)
{
    TBrelvixIO io(nullptr);
    io.SetAttachedQkBitmap(&source);
    io.Params().FileType = ioGIF;
    io.Params().BitsPerSample = 8;
    OpenOn(io.Params(), source, PageOfTheFileType);
    Choose(*dialog->ComboBox5, 0);
    Check(*dialog->CheckBox4);
    // The picker runs modally: its input waits until it is on the screen.
    dialog->OnDeactivate = [this](TObject*) {
        for (int32_t i = 0; i < Screen()->FormCount(); ++i)
            if (auto* picker = dynamic_cast<TBrelvixPaletteDialog*>(Screen()->Forms(i))) {
                const TRect white = TBrelvixPaletteDialog::CellRect(1);
                backend.MouseMove(picker->ClientToScreen({white.Left + 7, white.Top + 7}));
                backend.PressKey(VK_RETURN);
            }
    };
    ClickAt(*dialog->Panel3, 20, 10);
    dialog->OnDeactivate = nullptr;
    EXPECT_EQ(RGBPixelToColor(dialog->Working.GifTranspColor), clWhite);
    dialog->Button1->Click();
    const std::string saved = folder + "/saved.gif";
    io.SaveToFile(saved);
    ASSERT_FALSE(io.Aborting());
    // The hidden pixels are the white ones, and some of each show.
    CommandOutput("convert " + saved + " -alpha extract -negate " + folder + "/hidden.pgm");
    CommandOutput("convert " + saved + " -alpha off -colorspace Gray " + folder + "/white.pgm");
    EXPECT_EQ(CommandOutput("compare -metric AE " + folder + "/hidden.pgm " + folder + "/white.pgm null: 2>&1"), "0");
    const double white = std::stod(CommandOutput("identify -format %[fx:mean] " + folder + "/white.pgm"));
    EXPECT_GT(white, 0.1);
    EXPECT_LT(white, 0.9);
}

} // namespace previews_saved
