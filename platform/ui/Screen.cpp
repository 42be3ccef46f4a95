/*
 * Holds the process-wide screen. It keeps the list of open forms and the active form, and reads
 * desktop geometry from the window system when one is installed. DisableOtherForms and EnableForms
 * work as a pair: the vector that the first returns is handed to the second to undo exactly what
 * was changed.
 */
#include "platform/ui/Screen.h"

#include <algorithm>

#include "platform/ui/Form.h"

// Never destroyed: forms that the application or another static frees as the process ends leave it.
TScreen* Screen()
{
    // A function-local static, so the screen is created on the first call.
    static auto* const screen = new TScreen(nullptr);
    return screen;
}

TScreen::TScreen(TComponent* owner) : TComponent(owner) {}

// Null when no form is active.
TWinControl* TScreen::ActiveControl() const { return activeForm_ ? activeForm_->ActiveControl() : nullptr; }

void TScreen::SetCursor(TCursor value)
{
    if (cursor_ == value)
        return;
    cursor_ = value;
    // The new cursor is shown at once only while the pointer is over this system's windows;
    // otherwise nothing is applied here.
    if (WindowSystemInstalled() && WindowSystem().CursorOverWindows())
        ApplyCursorAt(GetCursorPos());
}

// Without a window system this is an empty rect, so Width and Height are 0.
TRect TScreen::DesktopRect() const { return WindowSystemInstalled() ? WindowSystem().Backend().ScreenRect() : TRect{}; }

int32_t TScreen::Width() const { return DesktopRect().Width(); }
int32_t TScreen::Height() const { return DesktopRect().Height(); }

TRect TScreen::WorkAreaRect() const { return WindowSystemInstalled() ? WindowSystem().Backend().WorkArea() : TRect{}; }

void TScreen::AddForm(TCustomForm* form) { forms_.push_back(form); }

void TScreen::RemoveForm(TCustomForm* form)
{
    // Removes every copy of the pointer, and clears the active form if it was this one.
    std::erase(forms_, form);
    if (activeForm_ == form)
        activeForm_ = nullptr;
}

// Returns only the forms it disabled itself; forms that were already disabled are left out, so
// EnableForms does not enable them.
std::vector<TCustomForm*> TScreen::DisableOtherForms(TCustomForm* except)
{
    std::vector<TCustomForm*> disabled;
    for (TCustomForm* form : forms_)
        if (form != except && form->Enabled()) {
            form->SetEnabled(false);
            disabled.push_back(form);
        }
    return disabled;
}

// Skips forms that are no longer listed, such as one removed while the others were disabled.
void TScreen::EnableForms(const std::vector<TCustomForm*>& forms)
{
    for (TCustomForm* form : forms)
        if (std::find(forms_.begin(), forms_.end(), form) != forms_.end())
            form->SetEnabled(true);
}
