#include "imaging/views/previews/QkIOPreviewsFactory.h"

#include <memory>

#include "imaging/formats/QkIOPreviewsDialog.h"
#include "imaging/views/BrelvixView.h"
#include "imaging/views/previews/IOPreviews.h"
#include "platform/gfx/Font.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/StdCtrls.h"

namespace {

// The dialog as the component drives it. The form belongs to the
// component that asked for it, which frees it when Release has not.
class TIOPreviewsDialog : public IQkIOPreviewsDialog {
public:
    explicit TIOPreviewsDialog(TComponent* owner) : form_(CreateForm<TfIOPreviews>(owner)) {}

    void SetDefaultLockPreview(bool value) override { form_->DefaultLockPreview = value; }
    void SetApplyButtonVisible(bool value) override { form_->Button4->SetVisible(value); }
    void SetIOParams(TIOParamsVals* params) override { form_->IOParams = params; }
    void SetSimplified(bool value) override { form_->Simplified = value; }
    void SetPageControlHeight(int32_t height) override { form_->PageControl1->SetHeight(height); }
    void SetFormHeight(int32_t height) override { form_->SetHeight(height); }
    void SetBWByThreshold(bool value) override { form_->BWByThreshold = value; }
    void LocalizeCaptions(TMsgLanguage language) override { form_->LocalizeCaptions(language); }
    void SetFont(const TFont& font) override { form_->Font()->Assign(&font); }
    void ShowSourceBitmap(TQkBitmap* bitmap) override
    {
        form_->Brelvix1->AttachBitmap(bitmap);
        if (bitmap == nullptr)
            return;
        form_->Brelvix1->Update();
        form_->Brelvix1->Invalidate();
        form_->Brelvix2->ResetImage();
    }
    bool SelectPages(uint16_t pages) override { return form_->SelectPages(pages); }
    TForm* Form() override { return form_; }
    bool ShowModalOk() override { return form_->ShowModal() == mrOk; }
    // The leaving form gives up its name at once, so that the owner can
    // make the next dialog before this one is freed.
    void Release() override
    {
        form_->SetName("");
        form_->Release();
    }

private:
    TfIOPreviews* form_;
};

} // namespace

void RegisterIOPreviewsDialog()
{
    SetIOPreviewsDialogFactory([](TComponent* owner) -> std::unique_ptr<IQkIOPreviewsDialog> {
        return std::make_unique<TIOPreviewsDialog>(owner);
    });
}

void UnregisterIOPreviewsDialog() { SetIOPreviewsDialogFactory(nullptr); }
