/*
 * Keeps a glyph button's Checked in step with its action without firing Click. Changes from the
 * action arrive through SetCheckedWithoutClick, which raises clicksDisabled_ while SetChecked
 * runs, and Click does nothing while the flag is up. CheckedStored keeps Checked out of the stream
 * while a linked action drives it.
 */
#include "controls/TarqRadChk.h"

#include "platform/core/ScopeExit.h"

bool TTarqCheckedActionLink::IsCheckedLinked() const
{
    // Counts as linked only when the base link says so and the button's value already equals the
    // action's.
    return TWinControlActionLink::IsCheckedLinked() && client_.Checked() == CustomAction()->Checked();
}

void TTarqCheckedActionLink::SetChecked(bool value)
{
    if (IsCheckedLinked())
        client_.SetCheckedWithoutClick(value);
}

void TTarqCustomGlyphButton::SetCheckedWithoutClick(bool value)
{
    clicksDisabled_ = true;
    // The scope guard lowers the flag even if SetChecked throws.
    const TScopeExit enableClicks([&] { clicksDisabled_ = false; });
    SetChecked(value);
}

void TTarqCustomGlyphButton::Click()
{
    if (!clicksDisabled_)
        TTarqCustomButton::Click();
}

bool TTarqCustomGlyphButton::CheckedStored() const
{
    const auto* link = dynamic_cast<const TTarqCheckedActionLink*>(ActionLink());
    return !link || !link->IsCheckedLinked();
}

std::unique_ptr<TControlActionLink> TTarqCustomGlyphButton::CreateActionLink()
{
    return std::make_unique<TTarqCheckedActionLink>(*this);
}

void TTarqCustomGlyphButton::ActionChange(TBasicAction* action, bool checkDefaults)
{
    TTarqCustomButton::ActionChange(action, checkDefaults);
    auto* custom = dynamic_cast<TCustomAction*>(action);
    // When defaults are being checked and the button is already checked, the action's value is not
    // applied.
    if (custom && !(checkDefaults && Checked()))
        SetCheckedWithoutClick(custom->Checked());
}
