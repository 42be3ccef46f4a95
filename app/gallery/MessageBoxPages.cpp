// The program's message boxes about converting, the open-file dialog of Add
// and the output folder's browser, in the start language.

#include <vector>

#include "GallerySupport.h"
#include "app/Messages.h"
#include "platform/backend/Gallery.h"
#include "platform/ui/BrowseFolderForm.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FileMasks.h"
#include "platform/ui/OpenFileForm.h"

namespace {

// `text` and `caption` are message globals, read once the language is loaded.
std::unique_ptr<TCustomForm> Box(const std::string& text, const std::string& caption, TMsgDlgType type,
                                 TMsgDlgButtons buttons = {mbOK})
{
    // Loading comes first because the reference parameters are only read after this call, so they
    // pick up the start language's texts.
    UseStartLanguageTexts();
    // Yes becomes the default button whenever the buttons include it, otherwise OK: the cancel
    // box's {mbYes, mbNo} defaults to Yes, and every other box to OK.
    return CreateMessageDialog(text, caption, type, buttons, buttons.Contains(mbYes) ? mbYes : mbOK);
}

std::unique_ptr<TCustomForm> TwoRefusedRows()
{
    UseStartLanguageTexts();
    // Two rows, each a loaded message prefix followed by a made-up detail and ended by CR LF.
    const std::string text = MS_ErrorOpen + " /videos/missing.avi: No such file or directory\r\n" + MS_ErrorCvt +
        " Unknown encoder 'libopencore_amrnb'\r\n";
    return CreateMessageDialog(text, MS_Error, mtWarning, {mbOK}, mbOK);
}

std::unique_ptr<TCustomForm> OpenDialog()
{
    UseStartLanguageTexts();
    // The filter string holds name and mask pairs split by '|': "Video" with two masks, then "All
    // files".
    auto form = std::make_unique<TOpenFileForm>(nullptr, ParseFileFilter("Video|*.mp4;*.avi|All files|*"), 1);
    // The listing comes from the folder the build names.
    form->ShowFolder(GALLERY_OPEN_DIALOG_FOLDER);
    return form;
}

std::unique_ptr<TCustomForm> FolderBrowser()
{
    UseStartLanguageTexts();
    auto form = std::make_unique<TBrowseFolderForm>(nullptr, "");
    form->ShowFolder(GALLERY_OPEN_DIALOG_FOLDER);
    return form;
}

// Every box shows its face colour at the top-left corner.
const std::vector<TGallerySentinel> BoxFace{{{5, 5}, clBtnFace}};

// The lambda runs once during static initialisation and registers seven pages; the stored true
// only makes that call happen.
const bool messageBoxPagesRegistered = [] {
    RegisterGalleryPage({"app-msg-nofile", [] { return Box(MS_InfoNoFile, MS_Info, mtInformation); }, BoxFace});
    RegisterGalleryPage({"app-msg-wait", [] { return Box(MS_InfoWait, MS_Info, mtInformation); }, BoxFace});
    RegisterGalleryPage({"app-msg-errors", TwoRefusedRows, BoxFace});
    RegisterGalleryPage({"app-msg-cancel",
                         [] {
                             // A Yes/No confirmation, so Box makes Yes its default.
                             return Box(MS_InfoCancelTask, MS_Info, mtConfirmation, {mbYes, mbNo});
                         },
                         BoxFace});
    RegisterGalleryPage({"app-msg-lib", [] { return Box(MS_ErrorLib, MS_Error, mtError); }, BoxFace});
    RegisterGalleryPage({"app-open-dialog", OpenDialog, BoxFace});
    RegisterGalleryPage({"app-browse-folder", FolderBrowser, BoxFace});
    return true;
}();

} // namespace
