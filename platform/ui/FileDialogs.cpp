/*
 * Runs the open-file and folder dialogs as modal forms that live only inside Execute. Each Execute
 * copies the component's settings into the form, forwards each form event to the component's own
 * event with the component as sender, and copies the choice back only on mrOk. While Execute runs,
 * PublishForm makes Form() report the local form. A process-wide remembered folder lets a later
 * open-file dialog start where the last chosen file was.
 */
#include "platform/ui/FileDialogs.h"

#include "platform/core/Files.h"
#include "platform/ui/BrowseFolderForm.h"
#include "platform/ui/Edit.h"
#include "platform/ui/FormBuilding.h"
#include "platform/ui/OpenFileForm.h"

namespace {

// The folder of the file an open-file dialog of this process gave last.
std::string& LastOpenFolder()
{
    // A function-local static, so every TOpenDialog in the process shares one value, and it is set
    // up on first use.
    static std::string folder;
    return folder;
}

} // namespace

// Takes the first candidate that is non-empty and exists on disk. For example, with no InitialDir
// and FileName "C:\docs\a.txt", it returns "C:\docs" when that folder exists.
std::string TOpenDialog::StartFolder() const
{
    if (!initialDir_.empty() && DirectoryExists(initialDir_))
        return initialDir_;
    std::string ofFile = ExtractFileDir(fileName_);
    if (!ofFile.empty() && DirectoryExists(ofFile))
        return ofFile;
    if (!LastOpenFolder().empty() && DirectoryExists(LastOpenFolder()))
        return LastOpenFolder();
    return GetCurrentDir();
}

bool TOpenDialog::Execute()
{
    TOpenFileForm form(nullptr, ParseFileFilter(filter_), filterIndex_);
    // The returned guard must stay alive until Execute returns, because Form() reports the form
    // only while it does.
    const auto published = PublishForm(form_, &form);
    if (!title_.empty())
        form.SetCaption(title_);
    form.FolderChanged = [this] {
        if (OnFolderChange)
            OnFolderChange(this);
    };
    form.SelectionChanged = [this] {
        if (OnSelectionChange)
            OnSelectionChange(this);
    };
    form.TypeChanged = [this] {
        if (OnTypeChange)
            OnTypeChange(this);
    };
    // Only the name part of FileName goes into the edit, because the folder is shown separately.
    form.ShowFolder(StartFolder());
    form.FileNameEdit()->SetText(ExtractFileName(fileName_));
    form.OnShow = [this](TObject*) {
        if (OnShow)
            OnShow(this);
    };
    bool chosen = form.ShowModal() == mrOk;
    if (chosen) {
        fileName_ = form.ChosenFile();
        filterIndex_ = form.FilterIndex();
        // The remembered folder changes only when a file is confirmed, so a cancelled dialog
        // leaves it as it was.
        LastOpenFolder() = ExtractFileDir(fileName_);
    }
    // Fires whether or not a file was chosen.
    if (OnClose)
        OnClose(this);
    return chosen;
}

bool TFolderBrowser::Execute()
{
    TBrowseFolderForm form(nullptr, title_);
    const auto published = PublishForm(form_, &form);
    form.FolderChanged = [this] {
        if (OnFolderChange)
            OnFolderChange(this);
    };
    form.ShowFolder(!folder_.empty() && DirectoryExists(folder_) ? folder_ : GetCurrentDir());
    form.OnShow = [this](TObject*) {
        if (OnShow)
            OnShow(this);
    };
    // On cancel, Folder keeps the value it was started with.
    if (form.ShowModal() != mrOk)
        return false;
    folder_ = form.ChosenFolder();
    return true;
}

bool SelectDirectory(const std::string& caption, const std::string& root, std::string& directory)
{
    TFolderBrowser browser(nullptr);
    browser.SetTitle(caption);
    // Root is passed unchecked; Execute falls back to the current folder when it does not exist
    // either.
    browser.SetFolder(DirectoryExists(directory) ? directory : root);
    if (!browser.Execute())
        return false;
    directory = browser.Folder();
    return true;
}
