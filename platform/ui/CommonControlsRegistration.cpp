/*
 * Describes the published properties and events of several common controls to the class registry.
 * Each RegisterClass<T, Base>(name) call names a class and its base; the chained Property, Enum
 * and Event calls each add an entry, and Default, Stored and Idents modify the entry just before
 * them. The groups run through RegisterCommonControls, which registers the UI classes first and
 * then the page, range and container groups, and does this only once.
 */
#include "platform/ui/CommonControlsRegistration.h"

#include "platform/core/ClassRegistry.h"
#include "platform/ui/GroupBox.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/Panel.h"
#include "platform/ui/ProgressBar.h"
#include "platform/ui/TrackBar.h"
#include "platform/ui/UpDown.h"

namespace {

void RegisterPages()
{
    // Stored(false) applies to PageControl and PageIndex separately, so neither value is written
    // out.
    RegisterClass<TTabSheet, TWinControl>("TTabSheet")
        // A sheet joins the page control whose block holds it.
        .Property("PageControl", &TTabSheet::PageControl, &TTabSheet::SetPageControl)
        .Stored(false)
        .Property("PageIndex", &TTabSheet::PageIndex, &TTabSheet::SetPageIndex)
        .Stored(false)
        .Property("TabVisible", &TTabSheet::TabVisible, &TTabSheet::SetTabVisible)
        .Default(true);
    // TabStop is registered again here through the TWinControl accessors, with a default of true
    // for this class.
    RegisterClass<TPageControl, TWinControl>("TPageControl")
        .Property("ActivePage", &TPageControl::ActivePage, &TPageControl::SetActivePage)
        .Property("HotTrack", &TPageControl::HotTrack, &TPageControl::SetHotTrack)
        .Default(false)
        .Property("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop)
        .Default(true)
        .Event("OnChange", &TPageControl::OnChange)
        .Event("OnChanging", &TPageControl::OnChanging);
}

void RegisterRanges()
{
    // Each Default gives the value recorded for the property just added, such as Max 10 and
    // PageSize 2 for a track bar.
    RegisterClass<TTrackBar, TWinControl>("TTrackBar")
        .Property("Frequency", &TTrackBar::Frequency, &TTrackBar::SetFrequency)
        .Default(1)
        .Property("LineSize", &TTrackBar::LineSize, &TTrackBar::SetLineSize)
        .Default(1)
        .Property("Max", &TTrackBar::Max, &TTrackBar::SetMax)
        .Default(10)
        .Property("Min", &TTrackBar::Min, &TTrackBar::SetMin)
        .Default(0)
        .Property("PageSize", &TTrackBar::PageSize, &TTrackBar::SetPageSize)
        .Default(2)
        .Property("Position", &TTrackBar::Position, &TTrackBar::SetPosition)
        .Default(0)
        .Property("ThumbLength", &TTrackBar::ThumbLength, &TTrackBar::SetThumbLength)
        .Default(20)
        .Property("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop)
        .Default(true)
        .Event("OnChange", &TTrackBar::OnChange);
    RegisterClass<TUpDown, TWinControl>("TUpDown")
        .Property("Associate", &TUpDown::Associate, &TUpDown::SetAssociate)
        .Property("Increment", &TUpDown::Increment, &TUpDown::SetIncrement)
        .Default(1)
        .Property("Max", &TUpDown::Max, &TUpDown::SetMax)
        .Default(100)
        .Property("Min", &TUpDown::Min, &TUpDown::SetMin)
        .Default(0)
        .Property("Position", &TUpDown::Position, &TUpDown::SetPosition)
        .Default(0)
        .Property("Thousands", &TUpDown::Thousands, &TUpDown::SetThousands)
        .Default(true)
        .Event("OnChanging", &TUpDown::OnChanging)
        .Event("OnClick", &TUpDown::OnClick);
    RegisterClass<TProgressBar, TWinControl>("TProgressBar")
        .Property("Max", &TProgressBar::Max, &TProgressBar::SetMax)
        .Default(100)
        .Property("Min", &TProgressBar::Min, &TProgressBar::SetMin)
        .Default(0)
        .Property("Position", &TProgressBar::Position, &TProgressBar::SetPosition)
        .Default(0);
}

// Lists the TBevelCut identifiers shared by BevelInner and BevelOuter.
const TEnumInfo BevelCutInfo{"TBevelCut", {"bvNone", "bvLowered", "bvRaised", "bvSpace"}};

void RegisterContainers()
{
    RegisterClass<TGroupBox, TCustomControl>("TGroupBox")
        .Property("ParentBackground", &TWinControl::ParentBackground, &TWinControl::SetParentBackground)
        .Default(true);
    // Color goes through ColorGetter and ColorSetter wrappers. Idents(ColorIdents()) lets colours
    // be named, and the default is clBtnFace wrapped in ColorProp.
    RegisterClass<TCustomPanel, TCustomControl>("TCustomPanel")
        .Enum("Alignment", &TCustomPanel::Alignment, &TCustomPanel::SetAlignment, AlignmentInfo())
        .Default(taCenter)
        .Enum("BevelInner", &TCustomPanel::BevelInner, &TCustomPanel::SetBevelInner, BevelCutInfo)
        .Default(bvNone)
        .Enum("BevelOuter", &TCustomPanel::BevelOuter, &TCustomPanel::SetBevelOuter, BevelCutInfo)
        .Default(bvRaised)
        .Property("BevelWidth", &TCustomPanel::BevelWidth, &TCustomPanel::SetBevelWidth)
        .Default(1)
        .Property("Color", ColorGetter(&TControl::Color), ColorSetter(&TControl::SetColor))
        .Default(ColorProp(clBtnFace))
        .Idents(ColorIdents())
        .Property("ParentBackground", &TWinControl::ParentBackground, &TWinControl::SetParentBackground)
        .Default(true)
        .Property("ParentColor", &TControl::ParentColor, &TControl::SetParentColor)
        .Default(false);
    // TPanel adds no entries of its own; it names TCustomPanel as its base.
    RegisterClass<TPanel, TCustomPanel>("TPanel");
}

} // namespace

void RegisterCommonControls()
{
    // A function-local static runs the lambda only on the first call, and C++ makes that first
    // initialisation thread-safe. If the lambda throws, a later call tries again.
    static const bool registered = [] {
        RegisterUiClasses();
        RegisterPages();
        RegisterRanges();
        RegisterContainers();
        return true;
    }();
    (void)registered;
}
