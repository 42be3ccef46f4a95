/*
 * Builds a modal folder browser and refills its list view whenever a folder is shown. ShowFolder
 * reads the directory, skips names starting with '.', sorts sub-folders and accepted files
 * case-insensitively, and rebuilds the rows as "..", then folders, then files. Each row keeps its
 * kind as an integer in the item's Data pointer; RowKind reads it back and RowPath joins the
 * caption to folder_. Double-click, Backspace, the Up button, the default OK button and the folder
 * edit all lead to ShowFolder or to the subclass's Confirm. Labels are not controls: Paint draws
 * them on the form.
 */
#include "platform/ui/FileBrowserForm.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/core/Files.h"
#include "platform/core/Strings.h"
#include "platform/ui/DialogIcons.h"
#include "platform/ui/DialogTexts.h"
#include "platform/ui/Edit.h"
#include "platform/ui/FormBuilding.h"
#include "platform/ui/ListView.h"
#include "platform/ui/StdCtrls.h"

namespace {

// Rounds up to whole kilobytes: 1 and 1024 bytes both give "1 KB", 1025 gives "2 KB" and 0 gives
// "0 KB". A negative size gives an empty text.
std::string SizeText(int64_t size)
{
    if (size < 0)
        return "";
    return std::to_string((size + 1023) / 1024) + " KB";
}

} // namespace

TFileBrowserForm::TFileBrowserForm(TComponent* owner) : TForm(owner)
{
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientSize(440, 315);
    const TDialogTexts& texts = DialogTexts();
    // Stored in labels_ and drawn by Paint.
    AddLabel(texts.LookIn, Margin, 12);
    // A folder typed here and confirmed with Enter or OK is shown.
    folderEdit_ = MakeChildControl<TEdit>(this, "FolderEdit", Bounds(80, 8, 280, 21));
    upButton_ = MakeChildControl<TButton>(this, "UpButton", Bounds(366, 7, 64, 23));
    upButton_->SetCaption(texts.Up);
    upButton_->SetTabStop(false);
    upButton_->OnClick = [this](TObject*) { GoUp(); };
    fileList_ = MakeChildControl<TListView>(this, "FileList", Bounds(Margin, 38, 420, 200));
    fileList_->SetViewStyle(vsReport);
    fileList_->SetRowSelect(true);
    fileList_->SetReadOnly(true);
    fileList_->SetHideSelection(false);
    fileList_->SetColumnClick(false);
    // Folders, files and videos look different.
    auto* icons = new TCustomImageList(this);
    AddFileIcons(*icons);
    fileList_->SetSmallImages(icons);
    TListColumn* name = fileList_->Columns()->Add();
    name->SetCaption(texts.NameColumn);
    name->SetAutoSize(true);
    TListColumn* size = fileList_->Columns()->Add();
    size->SetCaption(texts.SizeColumn);
    size->SetWidth(80);
    size->SetAlignment(taRightJustify);
    fileList_->OnDblClick = [this](TObject*) { ActivateRow(SelectedRow()); };
    // Backspace in the list goes up one folder; setting key to 0 keeps the list from handling it
    // too.
    fileList_->OnKeyDown = [this](TObject*, uint16_t& key, TShiftState) {
        if (key == VK_BACK) {
            GoUp();
            key = 0;
        }
    };
    // The event also fires on deselection, so only a newly selected file row is reported.
    fileList_->OnSelectItem = [this](TObject*, TListItem* item, bool selected) {
        if (selected && RowKind(item) == rkFile)
            FileSelected(RowPath(item));
    };
    okButton_ = MakeChildControl<TButton>(this, "OkButton", Bounds(350, 246, 80, 25));
    okButton_->SetCaption(texts.OK);
    // As the default button it takes Enter from any control, and OkClick then decides by the
    // active control.
    okButton_->SetDefault(true);
    okButton_->OnClick = [this](TObject*) { OkClick(); };
    cancelButton_ = MakeChildControl<TButton>(this, "CancelButton", Bounds(350, 278, 80, 25));
    cancelButton_->SetCaption(texts.Cancel);
    cancelButton_->SetCancel(true);
    cancelButton_->SetModalResult(mrCancel);
}

void TFileBrowserForm::AddLabel(const std::string& text, int32_t x, int32_t y)
{
    // Invalidate makes Paint draw the new label.
    labels_.push_back({text, {x, y}});
    Invalidate();
}

void TFileBrowserForm::Paint()
{
    TForm::Paint();
    TCanvas& canvas = *Canvas();
    canvas.Font()->Assign(Font());
    // A clear brush draws the label text over the form background without filling a box behind it.
    canvas.Brush()->SetStyle(bsClear);
    for (const TLabelText& label : labels_)
        canvas.TextOut(label.Position.X, label.Position.Y, label.Text);
}

// ---- Rows -------------------------------------------------------------------------------

TFileBrowserForm::TRowKind TFileBrowserForm::RowKind(const TListItem* item)
{
    // The pointer holds no address, only the kind stored by AddRow.
    return static_cast<TRowKind>(reinterpret_cast<intptr_t>(item->Data()));
}

std::string TFileBrowserForm::RowPath(const TListItem* item) const
{
    switch (RowKind(item)) {
    case rkParent: {
        // The trailing "/" is removed first so parent_path goes one level up: "/home/a/" becomes
        // "/home/a", then "/home", and is returned as "/home/".
        std::filesystem::path parent = std::filesystem::path(ExcludeTrailingPathDelimiter(folder_)).parent_path();
        return IncludeTrailingPathDelimiter(parent.string());
    }
    case rkFolder: return folder_ + item->Caption() + "/";
    default: return folder_ + item->Caption();
    }
}

TListItem* TFileBrowserForm::SelectedRow() const { return fileList_->Selected(); }

void TFileBrowserForm::AddRow(const std::string& name, TRowKind kind, int64_t size)
{
    TListItem* item = fileList_->Items()->Add();
    item->SetCaption(name);
    item->SubItems()->Add(kind == rkFile ? SizeText(size) : "");
    item->SetData(reinterpret_cast<void*>(static_cast<intptr_t>(kind)));
    item->SetImageIndex(kind == rkFile ? FileIconFor(name) : fiFolder);
}

// ---- Folders ----------------------------------------------------------------------------

bool TFileBrowserForm::ShowFolder(const std::string& folder)
{
    // An absolute path with a trailing "/" lets a row's name be appended directly, as RowPath and
    // FileSizeOf(path + name) do.
    std::string path = IncludeTrailingPathDelimiter(ExpandFileName(folder));
    if (!DirectoryExists(path)) {
        MessageBeep();
        return false;
    }
    std::vector<std::string> folders;
    std::vector<std::pair<std::string, int64_t>> files;
    std::error_code error;
    // The error-code overload reports an unopenable folder through error, and the listing is then
    // empty.
    for (const auto& entry : std::filesystem::directory_iterator(path, error)) {
        std::string name = entry.path().filename().string();
        if (name.empty() || name[0] == '.')
            continue;
        // If the kind cannot be read, the entry counts as no folder and goes to ListsFile.
        std::error_code kindError;
        if (entry.is_directory(kindError))
            folders.push_back(name);
        else if (ListsFile(name))
            files.emplace_back(name, FileSizeOf(path + name));
    }
    auto byName = [](const std::string& a, const std::string& b) { return AnsiCompareText(a, b) < 0; };
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(files.begin(), files.end(), [&](const auto& a, const auto& b) { return byName(a.first, b.first); });

    // folder_ changes only after the listing is read, so the rows added below resolve against the
    // new folder.
    folder_ = path;
    fileList_->Items()->BeginUpdate();
    fileList_->Items()->Clear();
    // The root folder has no ".." row.
    if (path != "/")
        AddRow("..", rkParent, -1);
    for (const std::string& name : folders)
        AddRow(name, rkFolder, -1);
    for (const auto& [name, size] : files)
        AddRow(name, rkFile, size);
    fileList_->Items()->EndUpdate();
    // While the edit shows folder_ unchanged, Enter there goes past the typed-folder branch of
    // OkClick.
    folderEdit_->SetText(folder_);
    if (FolderChanged)
        FolderChanged();
    return true;
}

void TFileBrowserForm::GoUp()
{
    // Nothing happens at the root.
    if (folder_ != "/")
        ShowFolder(std::filesystem::path(ExcludeTrailingPathDelimiter(folder_)).parent_path().string());
}

void TFileBrowserForm::ActivateRow(TListItem* item)
{
    if (!item)
        return;
    if (RowKind(item) == rkFile)
        Confirm();
    else
        ShowFolder(RowPath(item));
}

// A folder typed into the folder edit is the one to show; relative to the
// folder shown, "~" for the home folder.
std::string TFileBrowserForm::TypedFolder() const
{
    std::string typed = Trim(folderEdit_->Text());
    // Only "~" and "~/…" are expanded from HOME.
    if (typed == "~" || typed.starts_with("~/"))
        typed = GetEnvironmentVariable("HOME") + typed.substr(1);
    // A relative entry is joined to the folder shown: with "/home/a/", "docs" becomes
    // "/home/a/docs".
    return !typed.empty() && typed[0] == '/' ? typed : folder_ + typed;
}

void TFileBrowserForm::FolderTyped(const std::string& folder) { ShowFolder(folder); }

// Enter on a folder row of the list opens the folder, and in the folder edit
// the folder typed there; anything else is the dialog's confirmation.
void TFileBrowserForm::OkClick()
{
    if (ActiveControl() == folderEdit_ && folderEdit_->Text() != folder_) {
        const std::string typed = TypedFolder();
        if (DirectoryExists(typed)) {
            FolderTyped(typed);
        } else {
            MessageBeep();
            // Selecting all lets the user type over the rejected entry.
            folderEdit_->SelectAll();
        }
        return;
    }
    TListItem* row = SelectedRow();
    // Enter on the ".." row opens the parent folder instead of confirming.
    if (ActiveControl() == fileList_ && row && RowKind(row) == rkParent) {
        ShowFolder(RowPath(row));
        return;
    }
    Confirm();
}
