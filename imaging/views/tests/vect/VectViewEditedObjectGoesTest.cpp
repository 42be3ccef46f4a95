// However the object being edited in place goes (cleared, loaded over,
// undone, assigned over), its edit ends first, with the text as typed: the
// editor goes, and a click, a focus change and a new object in the freed
// handle meet no trace of it.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "imaging/core/BrelvixProc.h"
#include "imaging/views/tests/vect/VectViewTestSupport.h"
#include "imaging/views/textedit/QkEdit.h"
#include "imaging/views/textedit/QkTextControl.h"
#include "platform/core/Streams.h"

namespace edited_object_goes {

class VectViewEditedObjectGoes : public VectViewTest {
protected:
    VectViewEditedObjectGoes()
    {
        view->SetVectInteract({viSelectObjects});
        view->HitSettings().HitTolerance = 2;
        view->ObjUndoLimit = 10;
        view->GetProcessor().SetUndoLimit(10);
        other = new TQkEdit(form.get());
        other->SetParent(form.get());
        other->SetBounds(420, 10, 60, 20);
    }
    // A text or a memo over (100, 100)-(250, 160) reading `text`.
    int32_t AddWriting(TQkVObjKind kind, const std::string& text)
    {
        TQkVObject record = Shaped(kind, 100, 100, 250, 160);
        record.Text = text;
        return view->AddObjectRecord(record);
    }
    TWinControl& EditorOf(int32_t hobj)
    {
        return Record(hobj).Kind == qkvkText ? static_cast<TWinControl&>(view->TextEditor())
                                             : static_cast<TWinControl&>(view->MemoEditor());
    }
    // Edits the object and types into it; returns what the editor holds.
    std::string EditAndType(int32_t hobj)
    {
        view->StartTextEdit(hobj);
        Focus(EditorOf(hobj));
        Type("QW");
        return Record(hobj).Kind == qkvkText ? view->TextEditor().Text() : view->MemoEditor().Text();
    }
    // The object set as it is now, for a load to bring back.
    void Keep(TMemoryStream& stream)
    {
        view->SaveObjectsToStream(stream);
        stream.SetPosition(0);
    }

    TQkEdit* other = nullptr;
};

TEST_F(VectViewEditedObjectGoes, EachWayEndsTheEditFirstAndLeavesNothingOfIt)
{
    const auto fromAnotherView = [this](const std::function<void(TBrelvixVect&)>& take) {
        auto* source = new TBrelvixVect(form.get());
        source->SetBounds(0, 0, 400, 300);
        source->GetLegacyBitmap()->SetSize(300, 200);
        take(*source);
        delete source;
    };
    const std::vector<std::pair<std::string, std::function<void(TMemoryStream&)>>> ways = {
        {"cleared", [this](TMemoryStream&) { view->RemoveAllObjects(); }},
        {"its set cleared directly", [this](TMemoryStream&) { view->Objects().RemoveAllObjects(); }},
        {"loaded over", [this](TMemoryStream& before) { ASSERT_TRUE(view->LoadObjectsFromStream(before)); }},
        {"loaded over with layers",
         [&](TMemoryStream&) {
             fromAnotherView([this](TBrelvixVect& source) {
                 TMemoryStream all;
                 source.SaveAllToStream(all, -1);
                 all.SetPosition(0);
                 ASSERT_TRUE(view->LoadAllFromStream(all));
             });
         }},
        {"undone away", [this](TMemoryStream&) { view->GetProcessor().Undo(true); }},
        {"assigned over",
         [&](TMemoryStream&) { fromAnotherView([this](TBrelvixVect& source) { view->Assign(&source); }); }},
        {"assigned nothing", [this](TMemoryStream&) { view->Assign(nullptr); }},
    };
    for (const auto& [way, go] : ways)
        for (const TQkVObjKind kind : {qkvkText, qkvkMemo}) {
            SCOPED_TRACE(way + (kind == qkvkText ? ", a text" : ", a memo"));
            view->RemoveAllObjects();
            TMemoryStream before;
            Keep(before);
            view->GetProcessor().SaveUndo(qkuObject);
            const int32_t edited = AddWriting(kind, "gamma");
            int32_t deactivations = 0;
            view->OnDeactivateTextEdit = [&](TObject*) { ++deactivations; };
            ASSERT_NE(EditAndType(edited), "gamma");

            go(before);
            view->OnDeactivateTextEdit = nullptr;
            EXPECT_FALSE(view->IsEditing());
            EXPECT_EQ(deactivations, 1);
            EXPECT_FALSE(view->TextEditor().Visible());
            EXPECT_FALSE(view->MemoEditor().Visible());

            ClickImage(150, 130);
            Focus(*other);
            Focus(*view);
            const int32_t fresh = AddWriting(kind, "fresh object");
            ASSERT_EQ(fresh, edited) << "the new object takes the freed handle";
            view->SelectObjectAndNotify(fresh);
            Press(VK_RETURN);
            Press(VK_ESCAPE);
            EXPECT_EQ(Record(fresh).Text, "fresh object");
            EXPECT_FALSE(view->IsEditing());
        }
}

// The clear's snapshot holds the text as typed, and an edit that changed
// nothing takes its own snapshot back before the clear's is taken. A load
// (an undo among them) takes no snapshot back: the one it reads may be the
// edit's own.
TEST_F(VectViewEditedObjectGoes, TheUndoStepsKeepWhatWasTypedAndLoseNoOtherStep)
{
    view->ObjAutoUndo = true;
    const int32_t text = AddWriting(qkvkText, "gamma");
    const std::string typed = EditAndType(text);
    view->RemoveAllObjects();
    ASSERT_NE(view->LastObjUndo(), nullptr);
    auto* reader = new TBrelvixVect(form.get());
    view->LastObjUndo()->SetPosition(0);
    ASSERT_TRUE(reader->LoadObjectsFromStream(*view->LastObjUndo()));
    EXPECT_EQ(reader->GetObjectRecord(text)->Text, typed);
    delete reader;

    for (const TQkVUndoMode mode : {qkumSeparated, qkumShared}) {
        SCOPED_TRACE(testing::Message() << "undo mode " << int(mode));
        view->ObjUndoMode = mode;
        view->ClearObjUndo();
        view->GetProcessor().ClearUndoStack();
        view->RemoveAllObjects();
        view->SelectObjectAndNotify(AddWriting(qkvkText, "gamma"));
        const auto steps = [&] {
            return mode == qkumSeparated ? view->ObjUndoCount() : view->GetProcessor().GetUndoCount();
        };
        const int32_t atStart = steps();
        Focus(*view);
        Press(VK_F2);
        ASSERT_TRUE(view->IsEditing());
        ASSERT_EQ(steps(), atStart + 1) << "F2 takes a snapshot";
        view->RemoveAllObjects();
        EXPECT_EQ(steps(), atStart + 1) << "the edit's snapshot went, the clear's came";

        view->SelectObjectAndNotify(AddWriting(qkvkText, "gamma"));
        Focus(*view);
        Press(VK_F2);
        ASSERT_TRUE(view->IsEditing());
        const int32_t withEdit = steps();
        if (mode == qkumShared) {
            view->GetProcessor().Undo(false);
        } else {
            view->LastObjUndo()->SetPosition(0);
            ASSERT_TRUE(view->LoadObjectsFromStream(*view->LastObjUndo()));
        }
        EXPECT_FALSE(view->IsEditing());
        EXPECT_EQ(steps(), withEdit) << "the undo read a snapshot and took none away";
    }
}

} // namespace edited_object_goes
