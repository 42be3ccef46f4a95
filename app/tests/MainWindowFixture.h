/*
 * Creates the main window on the headless backend for each test and releases it through the
 * fixture. Profile changes go through the combo box's change handler, and Choose picks list
 * entries by their exact text.
 */
#pragma once
// The main window on the headless backend, made as the program makes it.

#include <memory>
#include <string>

#include "app/Messages.h"
#include "app/UnitQuorvid.h"
#include "app/tests/AppTestSupport.h"
#include "controls/TarqCmboBx.h"

class MainWindowTest : public AppUiTest {
protected:
    MainWindowTest() { form.reset(CreateMainWindow()); }

    void ChooseProfile(int32_t row)
    {
        form->ComboBoxFormat->SetItemIndex(row);
        // The handler is called directly, since setting the index alone does not run it.
        form->ComboBoxFormatChange(form->ComboBoxFormat);
    }

    static void Choose(TTarqComboBox& list, const std::string& text)
    {
        const int32_t index = list.Items()->IndexOf(text);
        // If the text is missing, this fatal assertion ends only Choose, not the test body.
        ASSERT_GE(index, 0) << text;
        list.SetItemIndex(index);
    }

    std::unique_ptr<TFrmQuorvid> form;
};
