// The I/O parameters preview dialog: each of its eleven pages in English
// on a two-colour picture, the TIFF page in simplified Chinese and in
// German, and the dialog in Farsi.

#include <array>
#include <memory>

#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/metadata/QkIOParams.h"
#include "imaging/formats/QkFileFormats.h"
#include "imaging/views/BrelvixView.h"
#include "imaging/views/previews/IOPreviews.h"
#include "platform/backend/Gallery.h"
#include "platform/ui/PageControl.h"

namespace {

constexpr int32_t PictureWidth = 160;
constexpr int32_t PictureHeight = 120;
constexpr TColor PictureColour = RGB(200, 40, 40);
constexpr TColor StripeColour = RGB(240, 220, 60);
// The middle of the source view, which shows the picture fitted.
constexpr TPoint SourceMiddle{6 + 191 / 2, 17 + 135 / 2};
// Empty dialog face right of the pages, under the buttons.
constexpr TPoint EmptyFace{470, 300};
constexpr TPoint OkButtonFace{430, 18};
constexpr int32_t SimplifiedPagesHeight = 122;
constexpr int32_t SimplifiedFormHeight = 360;
constexpr uint16_t CurrentTypePage = 2;

// The picture: red with a yellow band across its lower quarter.
TQkBitmap& Picture()
{
    static TQkBitmap picture(PictureWidth, PictureHeight, qk24RGB);
    for (int32_t y = 0; y < PictureHeight; ++y) {
        const TColor colour = y >= PictureHeight * 3 / 4 ? StripeColour : PictureColour;
        uint8_t* row = picture.GetScanline(y);
        for (int32_t x = 0; x < PictureWidth; ++x) {
            row[3 * x] = GetBValue(colour);
            row[3 * x + 1] = GetGValue(colour);
            row[3 * x + 2] = GetRValue(colour);
        }
    }
    return picture;
}

// The parameters a page's dialog edits, freed with the dialog.
class TPageParams : public TComponent {
public:
    using TComponent::TComponent;
    TIOParamsVals Params{nullptr};
};

// The dialog, prepared as the input/output component prepares it.
std::unique_ptr<TCustomForm> CreatePreviews(int32_t fileType, bool simplified, TMsgLanguage language)
{
    std::unique_ptr<TfIOPreviews> form(CreateForm<TfIOPreviews>(nullptr));
    TIOParamsVals& params = (new TPageParams(form.get()))->Params;
    params.FileType = fileType;
    form->IOParams = &params;
    form->Simplified = simplified;
    // The component shrinks the simplified form the same way.
    if (simplified) {
        form->PageControl1->SetHeight(SimplifiedPagesHeight);
        form->SetHeight(SimplifiedFormHeight);
    }
    form->LocalizeCaptions(language);
    form->SetPosition(poDesigned);
    form->Brelvix1->AttachBitmap(&Picture());
    form->Brelvix2->ResetImage();
    form->SelectPages(CurrentTypePage);
    return form;
}

struct TPreviewPage {
    const char* Name;
    int32_t FileType;
    bool Simplified;
    TMsgLanguage Language;
};

constexpr std::array<TPreviewPage, 14> PreviewPages{{
    {"view-iopreviews-jpeg", ioJPEG, false, msEnglish},
    {"view-iopreviews-jpeg-simple", ioJPEG, true, msEnglish},
    {"view-iopreviews-tiff", ioTIFF, false, msEnglish},
    {"view-iopreviews-tiff-simple", ioTIFF, true, msEnglish},
    {"view-iopreviews-gif", ioGIF, false, msEnglish},
    {"view-iopreviews-gif-simple", ioGIF, true, msEnglish},
    {"view-iopreviews-bmp", ioBMP, false, msEnglish},
    {"view-iopreviews-pcx", ioPCX, false, msEnglish},
    {"view-iopreviews-png", ioPNG, false, msEnglish},
    {"view-iopreviews-tga", ioTGA, false, msEnglish},
    {"view-iopreviews-jpeg2000", ioJ2K, false, msEnglish},
    {"view-iopreviews-tiff-zh", ioTIFF, false, msChinese},
    {"view-iopreviews-tiff-de", ioTIFF, false, msGerman},
    {"view-dialog-fa", ioPNG, false, msFarsi},
}};

bool RegisterPreviewPages()
{
    for (const TPreviewPage& page : PreviewPages)
        RegisterGalleryPage({
            page.Name,
            [page] { return CreatePreviews(page.FileType, page.Simplified, page.Language); },
            {{SourceMiddle, PictureColour}, {EmptyFace, clBtnFace}, {OkButtonFace, clBtnFace}},
        });
    return true;
}

const bool ioPreviewPagesRegistered = RegisterPreviewPages();

} // namespace
