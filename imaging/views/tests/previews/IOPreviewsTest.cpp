// The preview dialog driven as a user drives it: typing, list choices,
// clicks and page changes, with fake writers where sizes matter.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "imaging/core/QkSettings.h"
#include "imaging/core/bitmap/QkPixelBlock.h"
#include "imaging/core/bitmap/QkPixels.h"
#include "imaging/formats/BrelvixIO.h"
#include "imaging/formats/QkFileFormats.h"
#include "imaging/formats/QkFormatRows.h"
#include "imaging/views/previews/QkPreviewPages.h"
#include "imaging/views/tests/previews/PreviewsTestSupport.h"
#include "platform/core/Streams.h"
#include "platform/gfx/Bitmap.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/ColorDialog.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/Panel.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/TrackBar.h"

namespace {

// Page-set flags passed to Open, SelectPages and DoPreviews. SelectPages(CurrentType) adds the bit
// of params.FileType's page to the set, as the first test below expects.
constexpr uint16_t AllPages = 1;
constexpr uint16_t CurrentType = 2;

// Collects, in the control's page order, the Name of each page whose tab is visible. Hidden pages,
// such as a simplified page's full twin, are left out, so a test can compare the shown tabs with
// an exact list.
std::vector<std::string> VisibleTabs(TPageControl& pages)
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < pages.PageCount(); ++i)
        if (pages.Pages(i)->TabVisible())
            names.push_back(pages.Pages(i)->Name());
    return names;
}

} // namespace

TEST_F(PreviewsTest, SelectPagesAddsTheCurrentTypesPageAndRefusesAnEmptyChoice)
{
    Create();
    // A file type with no page of its own makes SelectPages answer false.
    params.FileType = 6;
    EXPECT_FALSE(dialog->SelectPages(CurrentType)) << "type 6 has no page";
    params.FileType = ioPNG;
    EXPECT_TRUE(dialog->SelectPages(CurrentType));
    // PreviewPages keeps the requested flag and ORs in the page bit of the current type: 2 | 128 =
    // 130 for PNG.
    EXPECT_EQ(dialog->PreviewPages, CurrentType | 128);
    params.FileType = ioJP2;
    EXPECT_TRUE(dialog->SelectPages(CurrentType));
    // The set is rebuilt for each call, so JPEG 2000 gives 2 | 512 = 514 and the PNG bit from
    // before is not carried over.
    EXPECT_EQ(dialog->PreviewPages, CurrentType | 512);
    EXPECT_TRUE(dialog->SelectPages(0));
}

TEST_F(PreviewsTest, AnEmptyPageSetOpensWithoutPagesAndPreviewsNothing)
{
    // With no page flags, no tab shows. Pressing Preview (Button3) then leaves the size label at
    // its "---" placeholder and the result viewer empty.
    Open(0);
    EXPECT_TRUE(VisibleTabs(*dialog->PageControl1).empty());
    dialog->Button3->Click();
    EXPECT_EQ(dialog->Label18->Caption(), "---");
    EXPECT_TRUE(dialog->Brelvix2->IsImageEmpty());
}

TEST_F(PreviewsTest, AllPagesShowTheFullPagesWithTheFormatsPageActive)
{
    params.FileType = ioBMP;
    Open(AllPages);
    EXPECT_EQ(VisibleTabs(*dialog->PageControl1),
              (std::vector<std::string>{"TabSheetJPEG1", "TabSheetTIFF1", "TabSheetGIF1", "TabSheetBMP1",
                                        "TabSheetPCX1", "TabSheetPNG1", "TabSheetTGA1", "TabSheetJ20001"}));
    EXPECT_EQ(dialog->PageControl1->ActivePage(), dialog->TabSheetBMP1);
    EXPECT_TRUE(dialog->Activated);
    // The 3600 in the expected caption is 40 pixels of 3 bytes, 120 bytes a row, times 30 rows.
    EXPECT_EQ(dialog->Label40->Caption(), "3600 bytes") << "the uncompressed size: 120 bytes x 30 rows";

    // The form is dropped so the next Open builds a fresh one. The extra true opens the simplified
    // pages, where GIF's page is TabSheetGIF2 and the full TabSheetGIF1 stays hidden.
    dialog.reset();
    params.FileType = ioGIF;
    Open(AllPages, true);
    EXPECT_EQ(dialog->PageControl1->ActivePage(), dialog->TabSheetGIF2);
    EXPECT_FALSE(dialog->TabSheetGIF1->TabVisible());
}

TEST_F(PreviewsTest, JpegQualityTextIsReadWithItsDefaultAndHeldToTheTrackBar)
{
    params.FileType = ioJPEG;
    params.JpegQuality = 80;
    Open(CurrentType);
    struct Case {
        const char* Typed;
        int32_t Quality;
        const char* Shown;
    };
    // Letters read as 50, which the edit then shows.
    const Case cases[] = {{"x", 50, "50"}, {"150", 100, "100"}, {"7", 7, "7"}};
    // TypeInto runs the edit's change handler as typing does. The working quality, the track bar
    // and the edit's text must then agree, and 150 is held to the track bar's top of 100.
    for (const Case& c : cases) {
        TypeInto(*dialog->Edit22, c.Typed);
        EXPECT_EQ(dialog->Working.JpegQuality, c.Quality) << c.Typed;
        EXPECT_EQ(dialog->TrackBar13->Position(), c.Quality) << c.Typed;
        EXPECT_EQ(dialog->Edit22->Text(), c.Shown) << c.Typed;
    }
    // Apply (Button4) is enabled because the quality now differs from the loaded 80.
    EXPECT_TRUE(dialog->Button4->Enabled());
}

TEST_F(PreviewsTest, Jpeg2000RateTextMovesTheTrackBarWithinItsRange)
{
    params.FileType = ioJ2K;
    params.J2000Rate = 0.5;
    Open(CurrentType);
    struct Case {
        const char* Typed;
        double Rate;
        int32_t Position;
        const char* Shown;
    };
    // The rate is typed in thousandths: 250 gives 0.25 and 9 gives 0.009. 2000 is held to 1000, a
    // rate of 1.0, and the edit is rewritten. The second 2000 is typed over the "1000" the first
    // one left. Unreadable text leaves the rate and position as they were and the edit as typed.
    const Case cases[] = {{"250", 0.25, 250, "250"},
                          {"9", 0.009, 9, "9"},
                          {"2000", 1.0, 1000, "1000"},
                          {"2000", 1.0, 1000, "1000"},
                          {"x", 1.0, 1000, "x"}};
    for (const Case& c : cases) {
        TypeInto(*dialog->Edit15, c.Typed);
        EXPECT_DOUBLE_EQ(dialog->Working.J2000Rate, c.Rate) << c.Typed;
        EXPECT_EQ(dialog->TrackBar1->Position(), c.Position) << c.Typed;
        EXPECT_EQ(dialog->Edit15->Text(), c.Shown) << c.Typed;
    }
}

TEST_F(PreviewsTest, OkWritesThePagesFieldsWithItsFileType)
{
    params.FileType = ioBMP;
    params.SamplesPerPixel = 1;
    params.BitsPerSample = 1;
    Open(CurrentType);
    // Entry 4 of the BMP colour list writes 3 samples of 8 bits, as the checks after OK show.
    Choose(*dialog->ComboBox7, 4); // "16M (32bit)"
    Choose(*dialog->ComboBox6, 1);
    // FileType is cleared before OK, so the check below shows that OK writes the page's own file
    // type instead of keeping a stale one.
    params.FileType = 0;
    dialog->Button1->Click();
    EXPECT_EQ(params.FileType, ioBMP);
    EXPECT_EQ(params.SamplesPerPixel, 3);
    EXPECT_EQ(params.BitsPerSample, 8);
    EXPECT_EQ(params.BmpCompression, 1);
    EXPECT_EQ(dialog->ModalResult(), mrOk);
}

TEST_F(PreviewsTest, TiffPhotometricAndColourListsFollowEachOther)
{
    params.FileType = ioTIFF;
    params.TiffPhotometric = 2;
    Open(CurrentType);
    // A loaded photometric of 2 shows as the 16M colour entry.
    ASSERT_EQ(dialog->ComboBox4->Text(), "16M");
    Choose(*dialog->ComboBox4, 0); // B/W
    // The lists drive each other: B/W sets photometric index 1 and 16 colours set index 3.
    // Photometric index 0 sets colours to 256, and CMYK (index 5) sets 16M.
    EXPECT_EQ(dialog->ComboBox3->ItemIndex(), 1);
    Choose(*dialog->ComboBox4, 1); // "16"
    EXPECT_EQ(dialog->ComboBox3->ItemIndex(), 3);
    Choose(*dialog->ComboBox3, 0);
    EXPECT_EQ(dialog->ComboBox4->Text(), "256");
    Choose(*dialog->ComboBox3, 5); // CMYK, whatever the colours show
    EXPECT_EQ(dialog->ComboBox4->Text(), "16M");
    Choose(*dialog->ComboBox4, 2);
    EXPECT_EQ(dialog->ComboBox3->ItemIndex(), 3) << "256 colours turn CMYK into a palette";
    // CMYK is chosen again so OK writes 4 samples of 8 bits and photometric 5, along with the
    // document name typed into Edit4.
    Choose(*dialog->ComboBox3, 5);
    TypeInto(*dialog->Edit4, "scan");
    dialog->Button1->Click();
    EXPECT_EQ(params.SamplesPerPixel, 4);
    EXPECT_EQ(params.BitsPerSample, 8);
    EXPECT_EQ(params.TiffPhotometric, 5);
    EXPECT_EQ(params.TiffDocumentName, "scan");
    EXPECT_EQ(params.FileType, ioTIFF);
}

// The keyboard starts on the page control's tabs and Tab goes on into the
// page; Enter presses OK from there.
TEST_F(PreviewsTest, TheFirstControlHasTheKeyboardWhenTheDialogOpens)
{
    params.FileType = ioTIFF;
    Open(CurrentType);
    EXPECT_TRUE(dialog->PageControl1->Focused());
    // Press goes through the test backend, so focus moves in the form's own tab order.
    Press(VK_TAB);
    EXPECT_TRUE(dialog->ComboBox2->Focused());
    Press(VK_RETURN);
    EXPECT_EQ(dialog->ModalResult(), mrOk);
}

TEST_F(PreviewsTest, SimplifiedTiffFaxChoosesTwoColoursAndMoreColoursDropTheFaxCompression)
{
    params.FileType = ioTIFF;
    // The simplified pages are opened in Chinese. Their TIFF page is TabSheetTIFF2, and the lists
    // below are that page's own.
    Open(CurrentType, true, msChinese);
    ASSERT_EQ(dialog->PageControl1->ActivePage(), dialog->TabSheetTIFF2);
    // Entry 4 of the simplified compression list is G4FAX. It forces the two-colour entry and
    // photometric 1.
    Choose(*dialog->ComboBox16, 4);
    EXPECT_EQ(dialog->ComboBox16->Text(), "G4FAX");
    EXPECT_EQ(dialog->ComboBox17->Text(), "2");
    EXPECT_EQ(dialog->Working.TiffPhotometric, 1);
    // Colour entry 2 cannot use a fax compression, so compression falls back to UNCOMPRESSED (0)
    // with 8 bits a sample.
    Choose(*dialog->ComboBox17, 2);
    EXPECT_EQ(dialog->ComboBox16->Text(), "UNCOMPRESSED");
    EXPECT_EQ(dialog->Working.TiffCompression, 0);
    EXPECT_EQ(dialog->Working.BitsPerSample, 8);
    // JPEG compression forces the 16777216-colour entry and photometric 6.
    Choose(*dialog->ComboBox16, 6); // JPEG
    EXPECT_EQ(dialog->ComboBox17->Text(), "16777216");
    EXPECT_EQ(dialog->Working.TiffPhotometric, 6);
}

TEST_F(PreviewsTest, WithoutTheLzwEncoderAStoredLzwShowsAsPackBits)
{
    // The LZW encoder hook is global. It is saved, cleared only while Open fills the lists, and
    // restored before any check can fail, so later tests keep it.
    const TTiffLzwEncoder hook = TiffLzwEncoderHook;
    TiffLzwEncoderHook = nullptr;
    params.FileType = ioTIFF;
    params.TiffCompression = 5;
    Open(CurrentType);
    TiffLzwEncoderHook = hook;
    // Without LZW the list has 8 entries, and the stored 5 lands on PACKBITS, matching
    // TiffCompressionToIndex(5, false) == 6.
    EXPECT_EQ(dialog->ComboBox2->Items()->Count(), 8);
    EXPECT_EQ(dialog->ComboBox2->Text(), "PACKBITS");
}

TEST_F(PreviewsTest, CaptionsComeFromTheWordTable)
{
    Create(false, msPolish);
    EXPECT_EQ(FindControlCaption("Label66"), "Rate:") << "Polish falls back to English";
    // The dialog title is word 37 of the table in the chosen language.
    EXPECT_EQ(dialog->Caption(), GetLanguageWord(37, msPolish));
    // Create() with no arguments rebuilds the form, replacing the Polish one; the captions checked
    // next are English.
    Create();
    EXPECT_EQ(FindControlCaption("CheckBox6"), "Interlaced");
    EXPECT_EQ(FindControlCaption("CheckBox5"), "Interlaced:");
    EXPECT_EQ(FindControlCaption("GroupBox5"), " Advanced ");
    EXPECT_EQ(FindControlCaption("Label16"), "of");
    EXPECT_EQ(dialog->CancelCaption, "&Cancel");
    EXPECT_EQ(FindControlCaption("TabSheetJPEG1"), "JPEG") << "tabs keep the form's texts";
}

// A Farsi locale gives the dialog its Farsi captions through msSystem.
TEST_F(PreviewsTest, TheSystemLanguageCaptionsTheDialog)
{
    // LANG is saved and the locale variables that outrank it are unset. The library's static state
    // is then torn down and rebuilt, so msSystem is resolved again from the Farsi locale.
    const char* saved = std::getenv("LANG");
    const std::string savedLang = saved != nullptr ? saved : "";
    for (const char* name : {"LC_ALL", "LC_MESSAGES"})
        unsetenv(name);
    setenv("LANG", "fa_IR.UTF-8", 1);
    LibraryStaticFinal();
    LibraryStaticInit();
    Create(false, msSystem);
    EXPECT_EQ(dialog->Caption(), GetLanguageWord(37, msFarsi));
    EXPECT_EQ(FindControlCaption("Button2"), GetLanguageWord(4, msFarsi));
    // LANG is restored, or unset if it was absent, so later tests see the locale they started
    // with.
    if (saved != nullptr)
        setenv("LANG", savedLang.c_str(), 1);
    else
        unsetenv("LANG");
}

TEST_F(PreviewsTest, ApplyWritesAndStaysOpenAndCancelWritesNothingMore)
{
    params.FileType = ioPNG;
    Open(CurrentType);
    // Apply starts disabled because nothing differs from params yet.
    EXPECT_FALSE(dialog->Button4->Enabled());
    Choose(*dialog->ComboBox12, 9);
    EXPECT_TRUE(dialog->Button4->Enabled());
    // params is changed behind the dialog, so the next check shows that Apply wrote the working
    // value 9.
    params.PngCompression = 0;
    // ClickAt clicks through the backend at a point inside the button, as a user's click lands.
    ClickAt(*dialog->Button4, 10, 10);
    EXPECT_EQ(params.PngCompression, 9);
    EXPECT_FALSE(dialog->Button4->Enabled());
    EXPECT_TRUE(dialog->Visible());
    // This filter change is never applied, so Cancel leaves PngFilter at 0.
    Choose(*dialog->ComboBox11, 2);
    ClickAt(*dialog->Button2, 10, 10);
    EXPECT_EQ(params.PngFilter, 0);
    EXPECT_EQ(params.PngCompression, 9) << "what Apply wrote stays";
    EXPECT_EQ(dialog->ModalResult(), mrCancel);
}

TEST_F(PreviewsTest, SwitchingPagesDropsTheUnappliedEditsOfThePageLeft)
{
    params.FileType = ioPCX;
    Open(AllPages);
    // PCX colour entry 0 sets 1 bit in the working copy. Leaving the page and coming back reloads
    // it from params: 8 bits and "16M".
    Choose(*dialog->ComboBox9, 0);
    EXPECT_EQ(dialog->Working.BitsPerSample, 1);
    ASSERT_TRUE(dialog->PageControl1->SelectPage(dialog->TabSheetBMP1));
    ASSERT_TRUE(dialog->PageControl1->SelectPage(dialog->TabSheetPCX1));
    EXPECT_EQ(dialog->Working.BitsPerSample, 8);
    EXPECT_EQ(dialog->ComboBox9->Text(), "16M");
}

TEST_F(PreviewsTest, PickingAColourKeepsTheEditsMadeBefore)
{
    params.FileType = ioPNG;
    Open(CurrentType);
    Choose(*dialog->ComboBox12, 3);
    // The colour dialog closes with Escape; the form is activated again.
    int32_t pickerShown = 0;
    dialog->ColorDialog1->OnShow = [&pickerShown](TObject*) { ++pickerShown; };
    // The click and the Escape are queued on the backend and handled in Pump. The Panel1 click
    // opens ColorDialog1 modally, and Escape closes it.
    backend.Click(At(*dialog->Panel1, 20, 10));
    backend.PressKey(VK_ESCAPE);
    Pump();
    EXPECT_EQ(pickerShown, 1);
    EXPECT_TRUE(dialog->Active());
    // The compression chosen before the picker outlives the picker's closing and the form's
    // reactivation, and OK then writes it.
    EXPECT_EQ(dialog->ComboBox12->ItemIndex(), 3);
    EXPECT_EQ(dialog->Working.PngCompression, 3);
    dialog->Button1->Click();
    EXPECT_EQ(params.PngCompression, 3);
}

TEST_F(PreviewsTest, CompressedSizesAreTheBytesTheWritersWrote)
{
    struct Case {
        int32_t FileType;
        // A pointer to the dialog's label that shows this format's compressed size, read through
        // (*dialog).*c.Size.
        TLabel* TfIOPreviews::*Size;
        int64_t Bytes;
    };
    const Case cases[] = {{ioBMP, &TfIOPreviews::Label42, 1234},
                          {ioPCX, &TfIOPreviews::Label48, 77},
                          {ioTIFF, &TfIOPreviews::Label18, 4096},
                          {ioPNG, &TfIOPreviews::Label53, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.FileType);
        // The format row's writer is swapped for a lambda that writes exactly Bytes bytes, so the
        // shown size must equal Bytes. The real writer is put back at the end of each case.
        TQkFormatRow& row = FormatRow(c.FileType);
        const TQkFormatWriter real = row.Write;
        int32_t calls = 0;
        row.Write = [&calls, bytes = c.Bytes](TQkWriteRequest& request) {
            ++calls;
            std::vector<uint8_t> data(static_cast<size_t>(bytes), 1);
            request.Stream.WriteBuffer(data.data(), bytes);
        };
        params.FileType = c.FileType;
        Open(CurrentType);
        EXPECT_EQ(calls, 1) << "the first preview runs at set-up";
        EXPECT_EQ(((*dialog).*c.Size)->Caption(), std::to_string(c.Bytes) + " bytes");
        // With no writer, Preview shows "---" and the result is the source copied at its 40-pixel
        // width.
        row.Write = nullptr;
        dialog->Button3->Click();
        EXPECT_EQ(((*dialog).*c.Size)->Caption(), "---") << "a format not built";
        EXPECT_EQ(dialog->Brelvix2->GetImageBitmap()->GetWidth(), 40) << "the result is a plain copy";
        row.Write = real;
    }
}

TEST_F(PreviewsTest, LockPreviewRecomputesOnEveryChange)
{
    params.FileType = ioGIF;
    params.BitsPerSample = 8;
    Open(CurrentType);
    // The caption is kept to tell whether a later change ran a new preview.
    const std::string first = dialog->Label30->Caption();
    Choose(*dialog->ComboBox5, 0);
    EXPECT_EQ(dialog->Label30->Caption(), first) << "unlocked, only Preview recomputes";
    // Locking disables Preview (Button3) and recomputes at once. From then on each list choice
    // reruns it: entry 0 gives a 2-colour map and entry 3 a 16-colour one.
    Check(*dialog->chkLockPreview);
    EXPECT_FALSE(dialog->Button3->Enabled());
    EXPECT_NE(dialog->Label30->Caption(), first);
    TQkBitmap* result = dialog->Brelvix2->GetImageBitmap();
    EXPECT_EQ(dialog->Brelvix2->GetIO().Params().ColorMapCount, 2);
    EXPECT_EQ(result->GetWidth(), 40);
    Choose(*dialog->ComboBox5, 3);
    EXPECT_EQ(dialog->Brelvix2->GetIO().Params().ColorMapCount, 16);
}

namespace {

// Refuses even one row of a 24-bit copy of the test image.
class TRefusingAllocator : public IQkPixelAllocator {
public:
    // Blocks over 16 bytes fail, so any 40-pixel row buffer (120 bytes at 3 a pixel) is refused
    // while small allocations succeed.
    void* Allocate(size_t size) override { return size > 16 ? nullptr : std::calloc(1, size); }
    void Free(void* block) override { std::free(block); }
};

} // namespace

TEST_F(PreviewsTest, AResultThatCannotBeCopiedLeavesTheDialogEditable)
{
    params.FileType = ioBMP;
    Open(CurrentType);
    TRefusingAllocator refusing;
    // The file fallback is turned off so the refused allocation fails outright. Both globals are
    // restored right after the preview, before any check.
    FileFallbackOnMemoryFailure = false;
    SetPixelAllocator(&refusing);
    dialog->Brelvix2->ResetImage();
    dialog->Button3->Click();
    SetPixelAllocator(nullptr);
    FileFallbackOnMemoryFailure = true;
    EXPECT_EQ(dialog->Caption(), "Result can not be shown but parameters may be entered");
    // After the failed copy the size label still fills, and OK still writes the BMP fields chosen
    // afterwards.
    EXPECT_NE(dialog->Label42->Caption(), "---") << "the size is still measured";
    Choose(*dialog->ComboBox7, 0);
    Choose(*dialog->ComboBox6, 1);
    dialog->Button1->Click();
    EXPECT_EQ(params.BitsPerSample, 1);
    EXPECT_EQ(params.BmpCompression, 1);
}

// The compressed size the active page shows.
std::string CompressedSizeShown(TfIOPreviews& dialog)
{
    // Looks up the AllPreviewPages entry whose sheet is the active page and returns that page's
    // compressed-size caption. If no listed page is active, it returns "---", the dialog's own
    // placeholder.
    for (const TQkPreviewPageInfo& info : AllPreviewPages())
        if (dialog.*info.Sheet == dialog.PageControl1->ActivePage())
            return (dialog.*info.CompressedValue)->Caption();
    return "---";
}

TEST_F(PreviewsTest, EveryRealWriterPreviews)
{
    for (int32_t fileType : {ioJPEG, ioTIFF, ioGIF, ioBMP, ioPCX, ioPNG, ioTGA, ioJ2K}) {
        SCOPED_TRACE(fileType);
        params.FileType = fileType;
        Open(CurrentType);
        const std::string size = CompressedSizeShown(*dialog);
        ASSERT_NE(size, "---");
        // std::stoll reads the leading count of "<n> bytes"; each real writer must produce at
        // least one byte at Open.
        EXPECT_GT(std::stoll(size), 0) << size;
        EXPECT_EQ(dialog->Brelvix2->GetImageBitmap()->GetWidth(), 40);
        EXPECT_EQ(dialog->Brelvix2->GetImageBitmap()->GetHeight(), 30);
    }
}

// Every page previews by saving the user's image; the saves that make
// 24-bit colour of deeper samples (JPEG, PCX, Targa, JPEG 2000) work on a
// copy, so browsing the pages and cancelling leaves the image as it was.
TEST_F(PreviewsTest, PreviewsLeaveAnImageOfSixteenBitSamplesAsItWas)
{
    for (TQkPixelFormat format : {qk16g, qkRGB48}) {
        SCOPED_TRACE(int(format));
        // Each byte gets i*7+y truncated to 8 bits, so a change anywhere in a row is caught by the
        // memcmp below.
        TQkBitmap deep(40, 30, format);
        for (int32_t y = 0; y < deep.GetHeight(); ++y) {
            uint8_t* row = deep.GetScanline(y);
            for (int32_t i = 0; i < deep.GetRowLen(); ++i)
                row[i] = static_cast<uint8_t>(i * 7 + y);
        }
        TQkBitmap before;
        before.Assign(&deep);
        params.FileType = ioTIFF;
        OpenOn(params, deep, AllPages);
        // Every visible page is selected and previewed, then Cancel is pressed. The source's pixel
        // format and every row must be unchanged.
        for (int32_t i = 0; i < dialog->PageControl1->PageCount(); ++i) {
            TTabSheet* sheet = dialog->PageControl1->Pages(i);
            if (sheet->TabVisible() && dialog->PageControl1->SelectPage(sheet))
                dialog->Button3->Click();
        }
        dialog->Button2->Click();
        ASSERT_EQ(deep.GetPixelFormat(), format);
        for (int32_t y = 0; y < deep.GetHeight(); ++y)
            EXPECT_EQ(std::memcmp(deep.GetScanline(y), before.GetScanline(y), size_t(deep.GetRowLen())), 0) << y;
    }
}

TEST_F(PreviewsTest, DoPreviewsShowsTheDialogAndAnswersTrueOnOk)
{
    // DoPreviews shows the dialog modally. Each key is queued before the call so the modal loop
    // reads it.
    TBrelvixIO io(nullptr);
    io.Params().FileType = ioPCX;
    io.SetAttachedQkBitmap(&source);
    int32_t shown = 0;
    io.OnIOPreview = [&shown](TObject*, TForm*) { ++shown; };
    // Enter presses the default button, OK; Escape cancels.
    backend.PressKey(VK_RETURN);
    EXPECT_TRUE(io.DoPreviews(CurrentType));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(io.Params().FileType, ioPCX);
    backend.PressKey(VK_ESCAPE);
    EXPECT_FALSE(io.DoPreviews(CurrentType));
    io.Params().FileType = 6;
    // A type with no page answers false without showing the dialog, so shown stays at 2 after
    // three calls.
    EXPECT_FALSE(io.DoPreviews(CurrentType));
    EXPECT_EQ(shown, 2);
}

TEST_F(PreviewsTest, TheBackgroundSettingPaintsTheDialogsPicture)
{
    for (uint8_t style : {0, 1, 2}) {
        SCOPED_TRACE(int(style));
        // DialogsBackgroundStyle is global: it is set before each Open and put back to 0 after the
        // loop. The resize and Pump make the form repaint Image1.
        DialogsBackgroundStyle = style;
        Open(AllPages);
        dialog->SetBounds(dialog->Left(), dialog->Top(), dialog->Width() + 8, dialog->Height());
        Pump();
        const TBitmap& picture = *dialog->Image1->Picture()->Bitmap();
        if (style == 0) {
            EXPECT_TRUE(picture.Empty());
            continue;
        }
        EXPECT_EQ(picture.Width(), dialog->Image1->Width());
        EXPECT_EQ(picture.Height(), dialog->Image1->Height());
    }
    DialogsBackgroundStyle = 0;
}

TEST_F(PreviewsTest, TheResultFollowsTheSourcesZoomAndOrigin)
{
    params.FileType = ioPNG;
    Open(CurrentType);
    // Zooming and scrolling the source viewer (Brelvix1) must carry over to the result viewer
    // (Brelvix2) once messages are pumped.
    dialog->Brelvix1->ChangeZoom(400);
    dialog->Brelvix1->SetViewXY(30, 20);
    Pump();
    EXPECT_DOUBLE_EQ(dialog->Brelvix2->ZoomX(), 400);
    EXPECT_EQ(dialog->Brelvix2->ViewX(), dialog->Brelvix1->ViewX());
    EXPECT_EQ(dialog->Brelvix2->ViewY(), dialog->Brelvix1->ViewY());
}

TEST_F(PreviewsTest, TheGifColourPickerShowsTheResultsPaletteAndKeepsThePanelColourWhenCancelled)
{
    params.FileType = ioGIF;
    params.BitsPerSample = 4;
    params.GifBackground = TRGBPixel{10, 20, 30};
    Open(CurrentType);
    // The result's palette is freed, so the palette shown in the picker must come from a new
    // preview: 16 entries for the 4 loaded bits.
    dialog->Brelvix2->GetIO().Params().FreeColorMap();
    backend.Click(At(*dialog->Panel4, 20, 10));
    backend.PressKey(VK_ESCAPE);
    Pump();
    EXPECT_EQ(dialog->Brelvix2->GetIO().Params().ColorMapCount, 16) << "the preview made the palette first";
    // Escape cancels the picker, so the working background keeps its loaded colour.
    const TRGBPixel kept = dialog->Working.GifBackground;
    EXPECT_EQ(RGBPixelToColor(kept), RGBPixelToColor(TRGBPixel{10, 20, 30}));
    EXPECT_TRUE(dialog->Button4->Enabled());
    // Panel3 is enabled only while the Transparent box, CheckBox4, is ticked.
    EXPECT_FALSE(dialog->Panel3->Enabled()) << "not transparent";
    Check(*dialog->CheckBox4);
    EXPECT_TRUE(dialog->Panel3->Enabled());
}
