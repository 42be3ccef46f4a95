// In-place editing: a one-line edit over a text object, the text control
// over a memo. The object shows only its outline while its editor is up.

#include <algorithm>

#include "imaging/views/textedit/QkEdit.h"
#include "imaging/views/textedit/QkTextControl.h"
#include "imaging/views/vect/BrelvixVect.h"
#include "imaging/views/vect/QkVMemoContent.h"
#include "imaging/views/vect/QkVTextFont.h"
#include "imaging/views/vect/VectGesture.h"
#include "platform/gfx/Canvas.h"
#include "platform/gfx/Font.h"

namespace {

bool EditableInPlace(const TQkVObject* record)
{
    return record && record->TextEditable && (record->Kind == qkvkText || record->Kind == qkvkMemo);
}

} // namespace

void TBrelvixVect::CreateTextEditors()
{
    textEdit_ = new TQkEdit(this);
    textEdit_->SetVisible(false);
    textEdit_->SetBorderStyle(bsNone);
    textEdit_->OnKeyDown = [this](TObject*, uint16_t& key, TShiftState shift) { TextEditKeyDown(key, shift); };
    textEdit_->OnChange = [this](TObject*) { TextEditChange(); };
    memoEdit_ = new TQkTextControl(this);
    memoEdit_->SetVisible(false);
    memoEdit_->OnKeyDown = [this](TObject*, uint16_t& key, TShiftState shift) { MemoEditKeyDown(key, shift); };
}

bool TBrelvixVect::IsEditing() const { return gesture_->Edited >= 0; }

int32_t TBrelvixVect::EditedObject() const { return gesture_->Edited; }

void TBrelvixVect::StartTextEdit(int32_t hobj) { BeginTextEdit(hobj, false); }

bool TBrelvixVect::EndEditSurvives()
{
    const std::weak_ptr<bool> alive = Lifetime();
    if (IsEditing())
        EndTextEdit();
    return !alive.expired();
}

void TBrelvixVect::StartEditGesture(int32_t hobj)
{
    // An edit under way ends first: its own snapshot is the newest until
    // then.
    if (!EditableInPlace(GetObjectRecord(hobj)) || !EndEditSurvives())
        return;
    const std::weak_ptr<bool> alive = Lifetime();
    changed_ = false;
    SaveUndoAuto();
    if (!alive.expired())
        BeginTextEdit(hobj, snapshotTaken_);
}

void TBrelvixVect::BeginTextEdit(int32_t hobj, bool hasSnapshot)
{
    // Ending the edit before, the focus change and the layout pass run
    // handlers that may destroy the view, or add objects, which moves the
    // records.
    if (!EditableInPlace(GetObjectRecord(hobj)) || !EndEditSurvives())
        return;
    TQkVObject* record = GetObjectRecord(hobj);
    if (!EditableInPlace(record))
        return;
    const std::weak_ptr<bool> alive = Lifetime();
    TVectGesture& g = *gesture_;
    g.Edited = hobj;
    g.TextBeforeEdit = record->Text.value_or(std::string());
    g.EditHasSnapshot = hasSnapshot;
    g.BeforeEdit = TEditedContent::Of(*record);
    painter_.EditedObject = hobj;
    if (record->Kind == qkvkText) {
        textEdit_->SetParent(this);
        PlaceTextEditor();
        textEdit_->SetText(g.TextBeforeEdit);
        textEdit_->Show();
        if (textEdit_->CanFocus())
            textEdit_->SetFocus();
    } else {
        memoEdit_->SetParent(this);
        memoEdit_->SetBackgroundSource([this] { return BackBuffer().GetVclBitmap(); });
        PlaceTextEditor();
        memoEdit_->SetContent(MemoContentOf(*record));
        memoEdit_->Show();
        if (memoEdit_->CanFocus())
            memoEdit_->SetFocus();
    }
    if (alive.expired())
        return;
    Update();
    if (!alive.expired() && OnActivateTextEdit)
        OnActivateTextEdit(this);
}

// The editor covers the object's box on the screen, in its font and colours.
void TBrelvixVect::PlaceTextEditor()
{
    TQkVObject* record = IsEditing() ? GetObjectRecord(gesture_->Edited) : nullptr;
    if (!record)
        return;
    const TRect box = MappedBox(*record);
    const int32_t left = std::min(box.Left, box.Right), top = std::min(box.Top, box.Bottom);
    const int32_t width = std::abs(box.Right - box.Left), height = std::abs(box.Bottom - box.Top);
    const double zoom = ZoomY() / 100;
    if (record->Kind == qkvkMemo) {
        StyleMemoControl(*memoEdit_, *record, zoom, false);
        memoEdit_->SetBounds(left, top, width + 1, height + 1);
        return;
    }
    SelectObjectFont(*textEdit_->Font(), *record, zoom, height, 0);
    textEdit_->SetColor(record->BrushStyle == bsSolid ? record->BrushColor : Background());
    textEdit_->SetBounds(left, top, width, height);
}

void TBrelvixVect::Update()
{
    const std::weak_ptr<bool> alive = Lifetime();
    TBrelvixView::Update();
    if (!alive.expired() && IsEditing())
        PlaceTextEditor();
}

// An auto-sized text grows with what is typed.
void TBrelvixVect::TextEditChange()
{
    TQkVObject* record = IsEditing() ? GetObjectRecord(gesture_->Edited) : nullptr;
    if (!record || !record->TextAutoSize)
        return;
    TCanvas& canvas = *Canvas();
    canvas.Font()->Assign(textEdit_->Font());
    const int32_t width = canvas.TextWidth(textEdit_->Text());
    textEdit_->SetWidth(width);
    record->X2 = ScreenToBitmapX(BitmapToScreenX(record->X1) + width + canvas.TextWidth("M"));
    Update();
}

// False, with the key used up, when the handler destroyed the view and its
// editor with it: the window layer must not pass the key on to the editor.
bool TBrelvixVect::FireTextKeyDown(TWinControl& editor, uint16_t& key, TShiftState shift)
{
    if (!OnTextKeyDown)
        return true;
    const std::weak_ptr<bool> alive = Lifetime();
    OnTextKeyDown(&editor, key, shift);
    if (!alive.expired())
        return true;
    key = 0;
    return false;
}

void TBrelvixVect::TextEditKeyDown(uint16_t& key, TShiftState shift)
{
    if (!FireTextKeyDown(*textEdit_, key, shift))
        return;
    if (key == VK_RETURN) {
        key = 0;
        const std::weak_ptr<bool> alive = Lifetime();
        ResetInteraction();
        if (!alive.expired())
            DoVectorialChanged();
    } else if (key == VK_ESCAPE) {
        key = 0;
        textEdit_->SetText(gesture_->TextBeforeEdit);
        ResetInteraction();
    }
}

void TBrelvixVect::MemoEditKeyDown(uint16_t& key, TShiftState shift)
{
    if (!FireTextKeyDown(*memoEdit_, key, shift))
        return;
    if (key == VK_ESCAPE) {
        key = 0;
        ResetInteraction();
    }
}

void TBrelvixVect::TakeEditorText(TQkVObject& record, bool ending)
{
    if (record.Kind == qkvkText) {
        record.Text = textEdit_->Text();
        return;
    }
    TQkTextContent content = ending ? memoEdit_->TakeContent() : memoEdit_->Content();
    record.Text = content.Text;
    if (!record.CharRuns)
        record.CharRuns.emplace();
    GiveMemoContentBack(record, std::move(content));
}

void TBrelvixVect::KeepTypedText()
{
    if (TQkVObject* record = IsEditing() ? GetObjectRecord(gesture_->Edited) : nullptr)
        TakeEditorText(*record, false);
}

void TBrelvixVect::EndTextEdit()
{
    TVectGesture& g = *gesture_;
    TQkVObject* record = IsEditing() ? GetObjectRecord(g.Edited) : nullptr;
    g.Edited = -1;
    painter_.EditedObject = -1;
    if (!record)
        return;
    // An auto-sized object ends on the pixel under the end of its text.
    if (record->Kind == qkvkMemo && record->TextAutoSize && !destroying_)
        record->Y2 = ScreenToBitmapY(BitmapToScreenY(record->Y1) + memoEdit_->ClientHeight());
    TakeEditorText(*record, true);
    if (record->Kind == qkvkText) {
        if (record->TextAutoSize && !destroying_) {
            Canvas()->Font()->Assign(textEdit_->Font());
            record->X2 = ScreenToBitmapX(BitmapToScreenX(record->X1) + Canvas()->TextWidth(*record->Text));
        }
        textEdit_->Hide();
    } else {
        memoEdit_->Hide();
    }
    // An edit that changed nothing takes back the snapshot it began with.
    const bool useless = g.EditHasSnapshot && ObjAutoUndo && TEditedContent::Of(*record) == g.BeforeEdit;
    g.EditHasSnapshot = false;
    // The handlers, the focus change's included, may destroy the view.
    const std::weak_ptr<bool> alive = Lifetime();
    if (OnDeactivateTextEdit)
        OnDeactivateTextEdit(this);
    if (alive.expired() || destroying_)
        return;
    if (useless)
        DropSnapshot();
    if (CanFocus())
        SetFocus();
    if (!alive.expired())
        DoVectorialChanged();
}

TNotifyEvent TBrelvixVect::OnTextEditCursorMoved() const { return memoEdit_->OnCaretMove; }

void TBrelvixVect::SetOnTextEditCursorMoved(TNotifyEvent handler) { memoEdit_->OnCaretMove = std::move(handler); }

// The view hands its focus on to a visible editor, and a new size ends what
// the mouse was doing.
void TBrelvixVect::Dispatch(TMessage& message)
{
    const std::weak_ptr<bool> alive = Lifetime();
    TBrelvixView::Dispatch(message);
    if (alive.expired())
        return;
    switch (message.Msg) {
    case WM_GETDLGCODE: message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS; break;
    case WM_SIZE:
        ResetInteraction();
        Update();
        break;
    case WM_SETFOCUS:
        if (IsEditing()) {
            TWinControl* editor = GetObjectRecord(gesture_->Edited)->Kind == qkvkText
                ? static_cast<TWinControl*>(textEdit_)
                : static_cast<TWinControl*>(memoEdit_);
            if (editor->Visible() && editor->CanFocus())
                editor->SetFocus();
        }
        Invalidate();
        break;
    case WM_KILLFOCUS: Invalidate(); break;
    default: break;
    }
}
