/*
 * Registers, under their class names, the published properties and events of edits, combo boxes,
 * list views and their columns, the check box, and the open, colour and font dialogs, then hands
 * over to the common-control registrations. Each group is a builder chain: RegisterClass names a
 * class and its base, each Property or Enum binds a getter and usually a setter and is mostly
 * followed by its Default, and Event binds a handler member. RegisterStandardControls is the one
 * entry point; it runs the whole sequence once per process, starting with RegisterUiClasses.
 */
#include "platform/ui/StandardControlsRegistration.h"

#include "platform/core/ClassRegistry.h"
#include "platform/gfx/ImageList.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/ColorDialog.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/CommonControlsRegistration.h"
#include "platform/ui/Edit.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/FontDialog.h"
#include "platform/ui/ListView.h"

namespace {

// Shared by the BorderStyle of TCustomEdit and of TCustomListView, so both offer the same two
// identifiers.
const TEnumInfo EditBorderStyleInfo{"TBorderStyle", {"bsNone", "bsSingle"}};
// Shared by the CharCase properties of the edit and the combo box.
const TEnumInfo CharCaseInfo{"TEditCharCase", {"ecNormal", "ecUpperCase", "ecLowerCase"}};
// The five identifiers for the combo box Style, whose default csDropDown is the first.
const TEnumInfo ComboStyleInfo{"TComboBoxStyle",
                               {"csDropDown", "csSimple", "csDropDownList", "csOwnerDrawFixed", "csOwnerDrawVariable"}};
// Used only by the list view's ViewStyle, whose default vsIcon is the first of the four.
const TEnumInfo ViewStyleInfo{"TViewStyle", {"vsIcon", "vsSmallIcon", "vsList", "vsReport"}};

// Only TCustomEdit carries properties here. TabStop and Text are bound through TWinControl and
// TControl accessors, but their defaults are declared in this chain.
void RegisterEdits()
{
    RegisterClass<TCustomEdit, TWinControl>("TCustomEdit")
        .Property("AutoSelect", &TCustomEdit::AutoSelect, &TCustomEdit::SetAutoSelect)
        .Default(true)
        .Enum("BorderStyle", &TCustomEdit::BorderStyle, &TCustomEdit::SetBorderStyle, EditBorderStyleInfo)
        .Default(bsSingle)
        .Enum("CharCase", &TCustomEdit::CharCase, &TCustomEdit::SetCharCase, CharCaseInfo)
        .Default(ecNormal)
        .Property("Ctl3D", &TCustomEdit::Ctl3D, &TCustomEdit::SetCtl3D)
        .Default(true)
        .Property("HideSelection", &TCustomEdit::HideSelection, &TCustomEdit::SetHideSelection)
        .Default(true)
        .Property("MaxLength", &TCustomEdit::MaxLength, &TCustomEdit::SetMaxLength)
        .Default(0)
        .Property("ReadOnly", &TCustomEdit::ReadOnly, &TCustomEdit::SetReadOnly)
        .Default(false)
        .Property("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop)
        .Default(true)
        .Property("Text", &TControl::Text, &TControl::SetText)
        .Default(std::string())
        .Event("OnChange", &TCustomEdit::OnChange);
    // TCustomMaskEdit and TEdit add nothing of their own; each is registered after the class it
    // names as base.
    RegisterClass<TCustomMaskEdit, TCustomEdit>("TCustomMaskEdit");
    RegisterClass<TEdit, TCustomMaskEdit>("TEdit");
}

// TCustomComboBox gets the full property set and five events; TComboBox is then registered on it
// with nothing of its own.
void RegisterComboBoxes()
{
    // ItemHeight declares no Default. Items is registered with a getter alone, so no setter is
    // bound for it.
    RegisterClass<TCustomComboBox, TWinControl>("TCustomComboBox")
        .Property("AutoCloseUp", &TCustomComboBox::AutoCloseUp, &TCustomComboBox::SetAutoCloseUp)
        .Default(false)
        .Property("AutoDropDown", &TCustomComboBox::AutoDropDown, &TCustomComboBox::SetAutoDropDown)
        .Default(false)
        .Enum("CharCase", &TCustomComboBox::CharCase, &TCustomComboBox::SetCharCase, CharCaseInfo)
        .Default(ecNormal)
        .Property("Ctl3D", &TCustomComboBox::Ctl3D, &TCustomComboBox::SetCtl3D)
        .Default(true)
        .Property("DropDownCount", &TCustomComboBox::DropDownCount, &TCustomComboBox::SetDropDownCount)
        .Default(8)
        .Property("ItemHeight", &TCustomComboBox::ItemHeight, &TCustomComboBox::SetItemHeight)
        .Property("Items", &TCustomComboBox::Items)
        .Property("ItemIndex", &TCustomComboBox::ItemIndex, &TCustomComboBox::SetItemIndex)
        .Default(-1)
        .Property("MaxLength", &TCustomComboBox::MaxLength, &TCustomComboBox::SetMaxLength)
        .Default(0)
        .Property("Sorted", &TCustomComboBox::Sorted, &TCustomComboBox::SetSorted)
        .Default(false)
        .Enum("Style", &TCustomComboBox::Style, &TCustomComboBox::SetStyle, ComboStyleInfo)
        .Default(csDropDown)
        .Property("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop)
        .Default(true)
        .Property("Text", &TControl::Text, &TControl::SetText)
        .Default(std::string())
        .Event("OnChange", &TCustomComboBox::OnChange)
        .Event("OnCloseUp", &TCustomComboBox::OnCloseUp)
        .Event("OnDrawItem", &TCustomComboBox::OnDrawItem)
        .Event("OnDropDown", &TCustomComboBox::OnDropDown)
        .Event("OnSelect", &TCustomComboBox::OnSelect);
    RegisterClass<TComboBox, TCustomComboBox>("TComboBox");
}

// TListColumn, a TCollectionItem, is registered before the list view, whose Columns property
// returns a TCollection.
void RegisterListViews()
{
    RegisterClass<TListColumn, TCollectionItem>("TListColumn")
        .Enum("Alignment", &TListColumn::Alignment, &TListColumn::SetAlignment, AlignmentInfo())
        .Default(taLeftJustify)
        .Property("AutoSize", &TListColumn::AutoSize, &TListColumn::SetAutoSize)
        .Default(false)
        .Property("Caption", &TListColumn::Caption, &TListColumn::SetCaption)
        .Default(std::string())
        .Property("ImageIndex", &TListColumn::ImageIndex, &TListColumn::SetImageIndex)
        .Default(-1)
        .Property("Width", &TListColumn::Width, &TListColumn::SetWidth)
        .Default(50);
    // Columns goes through a lambda that converts view.Columns() to TCollection*, with no setter;
    // SmallImages declares no Default. BorderStyle reuses the edit's table and defaults to
    // bsSingle.
    RegisterClass<TCustomListView, TWinControl>("TCustomListView")
        .Enum("BorderStyle", &TCustomListView::BorderStyle, &TCustomListView::SetBorderStyle, EditBorderStyleInfo)
        .Default(bsSingle)
        .Property("Checkboxes", &TCustomListView::Checkboxes, &TCustomListView::SetCheckboxes)
        .Default(false)
        .Property("Columns", [](TCustomListView& view) -> TCollection* { return view.Columns(); })
        .Property("ColumnClick", &TCustomListView::ColumnClick, &TCustomListView::SetColumnClick)
        .Default(true)
        .Property("HideSelection", &TCustomListView::HideSelection, &TCustomListView::SetHideSelection)
        .Default(true)
        .Property("ReadOnly", &TCustomListView::ReadOnly, &TCustomListView::SetReadOnly)
        .Default(false)
        .Property("RowSelect", &TCustomListView::RowSelect, &TCustomListView::SetRowSelect)
        .Default(false)
        .Property("ShowColumnHeaders", &TCustomListView::ShowColumnHeaders, &TCustomListView::SetShowColumnHeaders)
        .Default(true)
        .Property("SmallImages", &TCustomListView::SmallImages, &TCustomListView::SetSmallImages)
        .Property("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop)
        .Default(true)
        .Enum("ViewStyle", &TCustomListView::ViewStyle, &TCustomListView::SetViewStyle, ViewStyleInfo)
        .Default(vsIcon)
        .Event("OnChange", &TCustomListView::OnChange)
        .Event("OnChanging", &TCustomListView::OnChanging)
        .Event("OnColumnClick", &TCustomListView::OnColumnClick)
        .Event("OnCompare", &TCustomListView::OnCompare)
        .Event("OnCustomDrawItem", &TCustomListView::OnCustomDrawItem)
        .Event("OnDeletion", &TCustomListView::OnDeletion)
        .Event("OnSelectItem", &TCustomListView::OnSelectItem);
    RegisterClass<TListView, TCustomListView>("TListView");
}

// Registered directly on TCustomControl, with no intermediate class. Alignment takes its
// identifiers from LeftRightInfo rather than AlignmentInfo and defaults to taRightJustify.
void RegisterCheckBoxes()
{
    RegisterClass<TCheckBox, TCustomControl>("TCheckBox")
        .Enum("Alignment", &TCheckBox::Alignment, &TCheckBox::SetAlignment, LeftRightInfo())
        .Default(taRightJustify)
        .Property("AllowGrayed", &TCheckBox::AllowGrayed, &TCheckBox::SetAllowGrayed)
        .Default(false)
        // State says it all; Checked is read from older resources.
        .Property("Checked", &TCheckBox::Checked, &TCheckBox::SetChecked)
        .Stored(false)
        .Enum("State", &TCheckBox::State, &TCheckBox::SetState, CheckBoxStateInfo())
        .Default(cbUnchecked)
        .Property("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop)
        .Default(true);
}

// The three dialogs derive from TComponent, not TWinControl. TOpenDialog's FilterIndex defaults to
// 1 and its string properties default to empty; TFontDialog exposes Font only through a getter
// lambda, so no setter is bound.
void RegisterDialogs()
{
    RegisterClass<TOpenDialog, TComponent>("TOpenDialog")
        .Property("FileName", &TOpenDialog::FileName, &TOpenDialog::SetFileName)
        .Default(std::string())
        .Property("Filter", &TOpenDialog::Filter, &TOpenDialog::SetFilter)
        .Default(std::string())
        .Property("FilterIndex", &TOpenDialog::FilterIndex, &TOpenDialog::SetFilterIndex)
        .Default(1)
        .Property("InitialDir", &TOpenDialog::InitialDir, &TOpenDialog::SetInitialDir)
        .Default(std::string())
        .Property("Title", &TOpenDialog::Title, &TOpenDialog::SetTitle)
        .Default(std::string())
        .Event("OnClose", &TOpenDialog::OnClose)
        .Event("OnFolderChange", &TOpenDialog::OnFolderChange)
        .Event("OnSelectionChange", &TOpenDialog::OnSelectionChange)
        .Event("OnShow", &TOpenDialog::OnShow)
        .Event("OnTypeChange", &TOpenDialog::OnTypeChange);
    // Color passes through ColorGetter and ColorSetter instead of bare member pointers; its
    // default is wrapped in ColorProp, and Idents attaches the table from ColorIdents.
    RegisterClass<TColorDialog, TComponent>("TColorDialog")
        .Property("Color", ColorGetter(&TColorDialog::Color), ColorSetter(&TColorDialog::SetColor))
        .Default(ColorProp(clBlack))
        .Idents(ColorIdents())
        .Event("OnClose", &TColorDialog::OnClose)
        .Event("OnShow", &TColorDialog::OnShow);
    RegisterClass<TFontDialog, TComponent>("TFontDialog")
        .Property("Font", [](TFontDialog& d) { return d.Font(); })
        .Event("OnClose", &TFontDialog::OnClose)
        .Event("OnShow", &TFontDialog::OnShow);
}

} // namespace

// The lambda initialises the function-local static on the first call only, and later calls return
// at once. C++ makes concurrent first calls wait for the one running initialiser; if a
// registration throws, the static stays uninitialised and the next call runs the whole sequence
// again.
void RegisterStandardControls()
{
    static const bool registered = [] {
        // Runs before the groups here, which name TWinControl, TComponent, TCustomControl and
        // TCollectionItem as bases that this file never registers.
        RegisterUiClasses();
        RegisterEdits();
        RegisterComboBoxes();
        RegisterListViews();
        RegisterCheckBoxes();
        RegisterDialogs();
        RegisterCommonControls();
        return true;
    }();
    (void)registered;
}
