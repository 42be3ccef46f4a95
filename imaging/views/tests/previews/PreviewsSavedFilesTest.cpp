// What a save gives after the dialog's OK: files made by ImageMagick, loaded,
// edited in the dialog as a user edits them, saved and held against the
// source with ImageMagick's tools.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "imaging/core/bitmap/QkPixels.h"
#include "imaging/core/dialogs/QkPaletteDialog.h"
#include "imaging/formats/BrelvixIO.h"
#include "imaging/formats/QkFileFormats.h"
#include "imaging/formats/tests/OracleTestSupport.h"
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

// The file name a saved image of the format takes, by its first extension.
std::string SavedName(const std::string& folder, int32_t fileType)
{
    std::string extension = FindFileFormat(fileType)->Extensions;
    extension = extension.substr(0, extension.find(';'));
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return folder + "/saved." + extension;
}

// ImageMagick's account of a file's layout: its channels and depth.
std::string Layout(const std::string& file) { return CommandOutput("identify -format '%[channels] %z' " + file); }

class PreviewsSavedFilesTest : public PreviewsTest {
protected:
    ~PreviewsSavedFilesTest() override { std::filesystem::remove_all(folder); }

    const std::string folder = Folder();
};

// No colour list offers 48-bit colour or colour with alpha, and only the
// full TIFF page's "65536" names 16-bit gray: a list the user did not touch
// keeps the source's layout through OK, as far as the format holds it.
TEST_F(PreviewsSavedFilesTest, LayoutsWithoutAnEntryKeepTheirSamplesThroughOk)
{
    struct SavedCase {
        const char* Name;
        int32_t FileType;
        // One of the sources made below.
        const char* Source;
        bool Simplified;
        // What the user does on the page, away from its colour list.
        std::function<void()> Edit;
        // How ImageMagick compares the saved file with the source: exactly,
        // layout included, where the format holds the whole of it; else
        // within the rounding of 16-bit samples to 8, or without alpha.
        const char* Compare;
    };
    const auto typeDescription = [this] { TypeInto(*dialog->Edit5, "notes"); };
    const auto chooseZip = [this] { Choose(*dialog->ComboBox16, dialog->ComboBox16->Items()->Count() - 1); };
    const auto packPng = [this] { Choose(*dialog->ComboBox12, 9); };
    const auto compressRuns = [this] { Choose(*dialog->ComboBox6, 1); };
    const auto packPcx = [this] { Choose(*dialog->ComboBox8, 0); };
    const auto nameTarga = [this] { TypeInto(*dialog->Edit13, "job"); };
    const auto delayGif = [this] { TypeInto(*dialog->Edit12, "20"); };
    // Rounding to 8 bits moves a sample half a level, 0.2%, and ImageMagick
    // measures the distance over all samples of a pixel.
    const char* const eightBits = "-fuzz 0.4%";
    const SavedCase cases[] = {
        {"tiff rgb48", ioTIFF, "rgb48", false, typeDescription, ""},
        {"tiff rgba", ioTIFF, "rgba", false, typeDescription, ""},
        {"tiff gray16", ioTIFF, "gray16", false, typeDescription, ""},
        {"tiff rgb48 simplified, ZIP chosen", ioTIFF, "rgb48", true, chooseZip, ""},
        {"png rgb48", ioPNG, "rgb48", false, packPng, ""},
        {"png rgba", ioPNG, "rgba", false, packPng, ""},
        {"png gray16", ioPNG, "gray16", false, packPng, ""},
        {"bmp rgb48", ioBMP, "rgb48", false, compressRuns, eightBits},
        {"bmp rgba", ioBMP, "rgba", false, compressRuns, ""},
        {"bmp gray16", ioBMP, "gray16", false, compressRuns, eightBits},
        {"pcx rgb48", ioPCX, "rgb48", false, packPcx, eightBits},
        {"pcx rgba", ioPCX, "rgba", false, packPcx, "-alpha off"},
        {"pcx gray16", ioPCX, "gray16", false, packPcx, eightBits},
        {"tga rgb48", ioTGA, "rgb48", false, nameTarga, eightBits},
        {"tga rgba", ioTGA, "rgba", false, nameTarga, ""},
        {"tga gray16", ioTGA, "gray16", false, nameTarga, eightBits},
        // No colour with alpha: GIF's list has an entry for its 8 bits, and
        // GIF holds one transparent entry, no levels of alpha.
        {"gif rgb48", ioGIF, "rgb48", false, delayGif, eightBits},
        {"gif gray16", ioGIF, "gray16", false, delayGif, eightBits},
    };
    // ImageMagick's images, after their size. A vertical gradient has a
    // colour a row, which any palette holds.
    const std::pair<const char*, const char*> sources[] = {
        {"rgb48", "gradient:red-blue -depth 16"},
        {"rgba", "gradient:red-blue -alpha set -channel A -fx i/w +channel -depth 8"},
        {"gray16", "gradient:black-white -colorspace Gray -depth 16"},
    };
    for (const auto& [name, image] : sources)
        CommandOutput(std::string("convert -size 40x30 ") + image + " " + folder + "/" + name + ".tif");
    for (const SavedCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string made = folder + "/" + c.Source + ".tif";
        const std::string saved = SavedName(folder, c.FileType);
        TQkBitmap image;
        TBrelvixIO io(nullptr);
        io.SetAttachedQkBitmap(&image);
        // 16-bit samples stay 16-bit, and BMP is asked for its alpha.
        io.Params().NativePixelFormat = true;
        io.Params().BmpAlpha = true;
        io.LoadFromFile(made);
        ASSERT_FALSE(io.Aborting());
        io.Params().FileType = c.FileType;
        OpenOn(io.Params(), image, PageOfTheFileType, c.Simplified);
        c.Edit();
        EXPECT_TRUE(dialog->Button4->Enabled()) << "the edit counts as a change";
        dialog->Button1->Click();
        dialog.reset();
        io.SaveToFile(saved);
        ASSERT_FALSE(io.Aborting());
        if (std::string(c.Compare).empty()) {
            EXPECT_EQ(Layout(saved), Layout(made));
        }
        const std::string compare = std::string("compare -metric AE ") + c.Compare + " " + made + " " + saved;
        EXPECT_EQ(CommandOutput(compare + " null: 2>&1"), "0");
    }
}

// What shows of "rgba:" bytes: a hidden pixel's colour does not.
std::string Shown(std::string rgba)
{
    for (size_t i = 0; i + 3 < rgba.size(); i += 4)
        if (rgba[i + 3] == 0)
            rgba.replace(i, 3, 3, '\0');
    return rgba;
}

// Every entry of every page's colour list, picked for an image with alpha:
// the preview shows the file the save writes, its alpha as far as the file
// keeps it. "B/W" (the simplified TIFF page's "2") saves black and white: one
// bit a pixel has no room for alpha.
TEST_F(PreviewsSavedFilesTest, EveryColourEntryPreviewsTheFileItSaves)
{
    struct TColourListCase {
        const char* Name;
        int32_t FileType;
        bool Simplified;
        TComboBox* TfIOPreviews::*List;
        std::vector<int32_t> Entries;
    };
    const TColourListCase cases[] = {
        {"tiff", ioTIFF, false, &TfIOPreviews::ComboBox4, {0, 1, 2, 3, 4}},
        {"tiff simplified", ioTIFF, true, &TfIOPreviews::ComboBox17, {0, 1, 2, 3}},
        {"gif", ioGIF, false, &TfIOPreviews::ComboBox5, {0, 3, 7}},
        {"gif simplified", ioGIF, true, &TfIOPreviews::ComboBox18, {0, 7}},
        {"bmp", ioBMP, false, &TfIOPreviews::ComboBox7, {0, 1, 2, 3, 4}},
        {"pcx", ioPCX, false, &TfIOPreviews::ComboBox9, {0, 1, 2, 3}},
        {"png", ioPNG, false, &TfIOPreviews::ComboBox10, {0, 1, 2}},
        {"tga", ioTGA, false, &TfIOPreviews::ComboBox14, {0, 1, 2}},
    };
    const std::string made = folder + "/rgba.png";
    CommandOutput("convert -size 40x30 gradient:red-blue -alpha set -channel A -fx i/w +channel PNG32:" + made);
    for (const TColourListCase& c : cases)
        for (int32_t entry : c.Entries) {
            SCOPED_TRACE(std::string(c.Name) + " entry " + std::to_string(entry));
            const std::string saved = SavedName(folder, c.FileType);
            TQkBitmap image;
            TBrelvixIO io(nullptr);
            io.SetAttachedQkBitmap(&image);
            io.LoadFromFile(made);
            ASSERT_TRUE(image.HasAlphaChannel());
            io.Params().FileType = c.FileType;
            OpenOn(io.Params(), image, PageOfTheFileType, c.Simplified);
            Check(*dialog->chkLockPreview);
            Choose(*((*dialog).*c.List), entry);
            const std::string preview = RgbBytes(*dialog->Brelvix2->GetImageBitmap(), true);
            dialog->Button1->Click();
            dialog.reset();
            io.SaveToFile(saved);
            ASSERT_FALSE(io.Aborting());
            // ImageMagick shows a one-bit PCX file's black as white and its
            // white as black; netpbm agrees with the file.
            const std::string read =
                c.FileType == ioPCX ? "pcxtoppm " + saved + " | convert - " : "convert " + saved + " ";
            // 16-bit gray is narrowed to 8 bits a level apart.
            EXPECT_LE(LargestDifference(Shown(preview), Shown(CommandOutput(read + "-depth 8 rgba:-"))), 1);
            if (c.FileType == ioPNG && entry == 1) {
                // The palette keeps the levels of alpha, as far as 256
                // entries go.
                EXPECT_EQ(CommandOutput("identify -format %[type] " + saved), "PaletteAlpha");
                const std::string error =
                    CommandOutput("compare -metric RMSE " + made + " " + saved + " null: 2>&1 || true");
                EXPECT_LT(std::stod(error.substr(error.find('(') + 1)), 0.02) << error;
            }
            if (entry == 0) {
                const std::string colours = CommandOutput(read + "-unique-colors -depth 8 rgba:- | xxd -p -c 4");
                EXPECT_TRUE(colours == "000000ff\nffffffff\n" || colours == "ffffffff\n000000ff\n") << colours;
            }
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

// Two colours stay themselves at one bit, and the transparent one hides as
// soon as Transparent is ticked: the result is the GIF the save writes,
// where a reduction of the source to two colours showed black and white
// without transparency.
TEST_F(PreviewsSavedFilesTest, TheGifResultIsTheImageTheSaveWrites)
{
    TQkBitmap picture(40, 30, qk24RGB);
    const TRGBPixel red{0, 0, 200}, yellow{60, 220, 240};
    for (int32_t y = 0; y < picture.GetHeight(); ++y) {
        auto* row = reinterpret_cast<TRGBPixel*>(picture.GetScanline(y));
        std::fill(row, row + picture.GetWidth(), y < 20 ? red : yellow);
    }
    TBrelvixIO io(nullptr);
    io.SetAttachedQkBitmap(&picture);
    io.Params().FileType = ioGIF;
    io.Params().BitsPerSample = 8;
    io.Params().GifTranspColor = yellow;
    OpenOn(io.Params(), picture, PageOfTheFileType);
    Check(*dialog->chkLockPreview);
    Choose(*dialog->ComboBox5, 0);
    Check(*dialog->CheckBox4);
    TBrelvixIO result(nullptr);
    result.SetAttachedQkBitmap(dialog->Brelvix2->GetImageBitmap());
    result.SaveToFile(folder + "/result.png");
    dialog->Button1->Click();
    io.SaveToFile(folder + "/saved.gif");
    ASSERT_FALSE(io.Aborting());
    EXPECT_EQ(CommandOutput("identify -format %k " + folder + "/saved.gif"), "2");
    // The saved file first: ImageMagick compares the alpha of the first.
    EXPECT_EQ(CommandOutput("compare -metric AE " + folder + "/saved.gif " + folder + "/result.png null: 2>&1"), "0");
}

} // namespace previews_saved
