/*
 * Connects the main window to a batch conversion through two classes. TMainWindowRows lets a batch
 * read and mark the list view's source rows, lock and unlock the window, and close it.
 * TMainWindowRun registers its methods under the names the form resource uses, then forwards each
 * event to one TConversionRun. That run is built on first use from the window's DIVidirovDo and
 * the rows object.
 */
#include "app/MainWindowRun.h"

#include "app/MainWindowLock.h"
#include "app/UnitQuorvid.h"
#include "controls/TarqListVw.h"
#include "engine/FFEncode.h"

namespace {

// The "Progress" column's sub-item.
constexpr int32_t ProgressSubItem = 3;

} // namespace

TMainWindowRows::TMainWindowRows(TFrmQuorvid& window) : window_(window) {}

TListItem* TMainWindowRows::Row(int32_t row)
{
    TListItems& items = *window_.ListViewFiles->Items();
    // An index outside the list gives null, and every caller then does nothing with that row.
    if (row < 0 || row >= items.Count())
        return nullptr;
    return items.Item(row);
}

int32_t TMainWindowRows::RowCount() { return window_.ListViewFiles->Items()->Count(); }

const TCusOutputOptions* TMainWindowRows::RowToConvert(int32_t row)
{
    TListItem* item = Row(row);
    // Unchecked rows are skipped, and so are rows whose settings are invalid or unsaved.
    if (!item || !item->Checked())
        return nullptr;
    const TCusOutputOptions& settings = TFrmQuorvid::RecordOf(*item);
    return settings.Valid && settings.Saved ? &settings : nullptr;
}

void TMainWindowRows::SetRowProgress(int32_t row, const std::string& text)
{
    TListItem* item = Row(row);
    if (!item)
        return;
    TStrings& subItems = *item->SubItems();
    // Rows can have fewer sub-items than the Progress column needs. A row with one sub-item gets
    // empty strings at 1, 2 and 3 before index 3 is set.
    while (subItems.Count() <= ProgressSubItem)
        subItems.Add("");
    subItems.SetStrings(ProgressSubItem, text);
    // While the window is locked the live list is hidden under the picture, so the new text must
    // be repainted into it to be seen.
    ShowRowsInStillPicture(window_);
}

void TMainWindowRows::SaveSelectedRow()
{
    TListItem* item = window_.ListViewFiles->Selected();
    if (item)
        window_.SaveFileSettings(TFrmQuorvid::RecordOf(*item));
}

// The :: reaches the free function from MainWindowLock.h; without it the call would name this
// member and recurse.
void TMainWindowRows::LockMainWindow() { ::LockMainWindow(window_); }

void TMainWindowRows::UnlockMainWindow() { ::UnlockMainWindow(window_); }

void TMainWindowRows::CloseMainWindow() { window_.Close(); }

TMainWindowRun::TMainWindowRun(TFrmQuorvid& window) : window_(window), rows_(window)
{
    // Handlers are looked up by the names in the form resource, so these strings must match the
    // resource's event names exactly.
    THandlerTable& handlers = window.Handlers();
    handlers.Bind("BtnSaveClick", this, &TMainWindowRun::BtnSaveClick);
    handlers.Bind("DIVidirovDoProgress", this, &TMainWindowRun::DIVidirovDoProgress);
    handlers.Bind("DIVidirovDoTerminate", this, &TMainWindowRun::DIVidirovDoTerminate);
    handlers.Bind("FormCloseQuery", this, &TMainWindowRun::FormCloseQuery);
}

TMainWindowRun::~TMainWindowRun() = default;

TConversionRun& TMainWindowRun::Run()
{
    // The run is built lazily because DIVidirovDo exists only after the form resource has been
    // read.
    if (!run_)
        run_ = std::make_unique<TConversionRun>(*window_.DIVidirovDo, rows_);
    return *run_;
}

void TMainWindowRun::BtnSaveClick(TObject*) { Run().Convert(); }

void TMainWindowRun::DIVidirovDoProgress(TObject* sender, PProgressInfo info) { Run().Progress(sender, info); }

void TMainWindowRun::DIVidirovDoTerminate(TObject* sender, const TTerminateInfo& info)
{
    Run().Terminate(sender, info);
}

void TMainWindowRun::FormCloseQuery(TObject* sender, bool& canClose) { Run().CloseQuery(sender, canClose); }
