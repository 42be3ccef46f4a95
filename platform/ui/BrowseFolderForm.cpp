/*
 * Folder-only browser built on the file browser form: ListsFile refuses every file, so only
 * folders are listed. Confirming answers the selected folder row, or the shown folder when none is
 * selected. A typed folder is shown and answered at once. Both paths go through Choose, which
 * stores the answer and closes the modal form with mrOk.
 */
#include "platform/ui/BrowseFolderForm.h"

#include "platform/core/Files.h"
#include "platform/ui/DialogTexts.h"
#include "platform/ui/ListView.h"
#include "platform/ui/StdCtrls.h"

TBrowseFolderForm::TBrowseFolderForm(TComponent* owner, const std::string& title) : TFileBrowserForm(owner)
{
    SetCaption(DialogTexts().BrowseForFolder);
    if (!title.empty())
        AddLabel(title, Margin, 252);
    // Cancel takes OK's row, and OK moves to its left with an 8-pixel gap.
    CancelButton()->SetTop(OkButton()->Top());
    OkButton()->SetLeft(CancelButton()->Left() - OkButton()->Width() - 8);
    SetClientHeight(285);
    SetActiveControl(FileList());
}

void TBrowseFolderForm::Confirm()
{
    TListItem* row = SelectedRow();
    Choose(row && RowKind(row) == rkFolder ? RowPath(row) : Folder());
}

// A typed folder is the answer at once, as the desktop's own folder choosers
// take it.
void TBrowseFolderForm::FolderTyped(const std::string& folder)
{
    ShowFolder(folder);
    Choose(Folder());
}

void TBrowseFolderForm::Choose(const std::string& folder)
{
    // "/stuff/" becomes "/stuff", but the root "/" stays as it is, since stripping it would leave
    // an empty path.
    chosenFolder_ = folder == "/" ? folder : ExcludeTrailingPathDelimiter(folder);
    SetModalResult(mrOk);
}
