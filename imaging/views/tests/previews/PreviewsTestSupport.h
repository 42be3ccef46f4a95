#pragma once
// A preview dialog on a small colour image, on the headless desktop with
// the imaging library, the views and the word table started.

#include <memory>

#include "imaging/core/QkStartup.h"
#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/metadata/QkIOParams.h"
#include "imaging/formats/BrelvixIOStartup.h"
#include "imaging/views/BrelvixView.h"
#include "imaging/views/BrelvixViewStartup.h"
#include "imaging/views/previews/IOPreviews.h"
#include "imaging/views/words/QkLanguageWords.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Edit.h"
#include "platform/ui/tests/UiTestSupport.h"

class PreviewsTest : public UiTest {
protected:
    PreviewsTest()
    {
        InstallBrelvixIOStartup();
        InstallBrelvixViewStartup();
        InstallLanguageWords();
        LibraryStaticInit();
        // A ramp in red and green over a blue that steps every ten rows.
        for (int32_t y = 0; y < source.GetHeight(); ++y) {
            uint8_t* row = source.GetScanline(y);
            for (int32_t x = 0; x < source.GetWidth(); ++x) {
                row[3 * x] = static_cast<uint8_t>(y / 10 * 80);
                row[3 * x + 1] = static_cast<uint8_t>(x * 6);
                row[3 * x + 2] = static_cast<uint8_t>(255 - x * 6);
            }
        }
    }
    ~PreviewsTest() override
    {
        dialog.reset();
        LibraryStaticFinal();
    }

    // Created, prepared as the component does, and shown (which sets it up).
    void Open(uint16_t pages, bool simplified = false, TMsgLanguage language = msEnglish)
    {
        OpenOn(params, source, pages, simplified, language);
    }
    // The same on other parameters and image.
    void OpenOn(TIOParamsVals& on, TQkBitmap& image, uint16_t pages, bool simplified = false,
                TMsgLanguage language = msEnglish)
    {
        CreateOn(on, image, simplified, language);
        ASSERT_TRUE(dialog->SelectPages(pages));
        dialog->Show();
        Pump();
    }
    void Create(bool simplified = false, TMsgLanguage language = msEnglish)
    {
        CreateOn(params, source, simplified, language);
    }
    void CreateOn(TIOParamsVals& on, TQkBitmap& image, bool simplified, TMsgLanguage language)
    {
        dialog.reset(CreateForm<TfIOPreviews>(nullptr));
        dialog->IOParams = &on;
        dialog->Simplified = simplified;
        dialog->LocalizeCaptions(language);
        dialog->Brelvix1->AttachBitmap(&image);
        dialog->Brelvix2->ResetImage();
    }

    // The user picks entry `index` of a list (one selection, by keyboard).
    void Choose(TComboBox& list, int32_t index)
    {
        Focus(list);
        list.SetItemIndex(index == 0 ? 1 : index - 1);
        Press(index == 0 ? VK_UP : VK_DOWN);
    }
    // The user replaces an edit's text by typing.
    void TypeInto(TEdit& edit, const std::string& text)
    {
        Focus(edit);
        edit.SelectAll();
        Type(text);
    }
    std::string FindControlCaption(const char* name)
    {
        auto* control = dynamic_cast<TControl*>(dialog->FindComponent(name));
        return control != nullptr ? control->Caption() : "(missing)";
    }
    void Check(TControl& box) { ClickAt(box, 6, box.Height() / 2); }

    TQkBitmap source{40, 30, qk24RGB};
    TIOParamsVals params{nullptr};
    std::unique_ptr<TfIOPreviews> dialog;
};
