// Any handler that the vector view runs from the mouse or the keys may
// destroy the view, and so may an object of the application's own class
// that the view passes the mouse and the keys to. The input that ran it then
// ends without touching what was the view: under AddressSanitizer any such
// access fails the case.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "imaging/views/tests/DestroyedByAHandlerSupport.h"
#include "imaging/views/tests/vect/VectViewTestSupport.h"
#include "imaging/views/textedit/QkTextControl.h"
#include "imaging/views/vect/QkVUserObject.h"
#include "platform/core/Streams.h"

namespace {

// An application's object that hands every call from the view on to a
// function that its copies share.
class TCallingObject : public TQkVUserObject {
public:
    using TCalled = std::function<void(const std::string& call)>;
    // The shared pointer lets the fixture set or replace the function after the object has been
    // handed to the view.
    explicit TCallingObject(std::shared_ptr<TCalled> called) : called_(std::move(called)) {}
    void SaveToStream(TStream&) override {}
    void LoadFromStream(TStream&) override {}
    // The copy shares called_, so a clone that the view makes still reports to the same function.
    std::unique_ptr<TQkVUserObject> Clone() const override { return std::make_unique<TCallingObject>(*this); }
    // Each input override only reports its own name, while Draw and the stream methods do nothing,
    // so a case can choose exactly which call destroys the view.
    void MouseDown(TMouseButton, TShiftState, int32_t, int32_t) override { Call("MouseDown"); }
    void MouseUp(TMouseButton, TShiftState, int32_t, int32_t) override { Call("MouseUp"); }
    void MouseMove(TShiftState, int32_t, int32_t) override { Call("MouseMove"); }
    void MouseEnter() override { Call("MouseEnter"); }
    void MouseLeave() override { Call("MouseLeave"); }
    void KeyDown(uint16_t&, TShiftState) override { Call("KeyDown"); }
    void Draw(TBitmap&, int32_t, int32_t, int32_t, int32_t, double, double, bool) override {}

private:
    // The call may destroy the view, which owns this object: nothing of it
    // is touched afterwards.
    void Call(const std::string& call)
    {
        // The function stays empty until OnObjectCall sets it, and calling an empty std::function
        // would throw, so those calls are skipped.
        if (*called_)
            (*called_)(call);
    }
    std::shared_ptr<TCalled> called_;
};

// Each case is a set-up step, a handler step that arms destruction, and an input step. RunCase
// plays them in that order.
class VectViewDestroyedByAHandler : public DestroyedByAHandler<VectViewTest, VectViewDestroyedByAHandler> {
public:
    static std::vector<TDestroyCase<VectViewDestroyedByAHandler>> Cases();

protected:
    using TStep = TDestroyCase<VectViewDestroyedByAHandler>::TStep;

    // The cases name image points.
    VectViewDestroyedByAHandler() { inputOrigin = {ImageLeft, ImageTop}; }

    // ---- Steps of the table ----
    static TStep Mode(TQkVectInteract mode)
    {
        // Sets the view's interaction mode as a case's set-up step.
        return [mode](VectViewDestroyedByAHandler& t) { t.view->SetVectInteract(mode); };
    }
    // The `count`th run of the handler destroys the view, the ones before
    // belong to the set-up of the input.
    template <typename Owner, typename Event>
    static TStep OnRun(int32_t count, Event Owner::*event)
    {
        // The handler is stored in the view's event, which is named by a member pointer. It
        // captures the fixture, which outlives the view. With a count of 2, the first run drops
        // left to 1 and the second destroys. A count of zero or less never reaches zero.
        return [event, count](VectViewDestroyedByAHandler& t) {
            // The variadic parameter lets one lambda fit any event signature.
            t.view->*event = [&t, left = count](auto&&...) mutable {
                if (--left == 0)
                    t.Destroy();
            };
        };
    }
    static TStep OnObjectCall(const std::string& which)
    {
        // Only the named call destroys the view. Other calls pass through, for example MouseEnter
        // before the MouseMove that a move also brings.
        return [which](VectViewDestroyedByAHandler& t) {
            *t.objectCalled = [&t, which](const std::string& call) {
                if (call == which)
                    t.Destroy();
            };
        };
    }

    // ---- Objects ----
    // A box of (100, 100)-(160, 150); a press away from it finds nothing.
    void AddSelectedBox()
    {
        // With a tolerance of 5 around the box's edges, a press at (250, 180) lies clear of it,
        // while (130, 120) falls inside it.
        view->HitSettings().HitTolerance = 5;
        view->SetVectInteract({viSelectObjects});
        // The box starts selected, so a drag from inside it moves it and a press elsewhere
        // deselects it.
        view->AddSelObject(AddBox(100, 100, 160, 150, clRed));
    }
    // A text of (40, 40)-(200, 70).
    int32_t AddText()
    {
        TQkVObject text = Shaped(qkvkText, 40, 40, 200, 70);
        text.Text = "text";
        return view->AddObjectRecord(text);
    }
    void EditText()
    {
        view->SetVectInteract({viSelectObjects});
        // The edit starts on the text record that was just added, and the pump lets the editor
        // settle before the input.
        view->StartTextEdit(AddText());
        Pump();
    }
    void EditMemo()
    {
        TQkVObject memo = Shaped(qkvkMemo, 40, 40, 200, 120);
        memo.Text = "memo";
        view->StartTextEdit(view->AddObjectRecord(memo));
        // Focusing the memo editor sends the case's key presses to it rather than to the view.
        Focus(view->MemoEditor());
    }
    // An object of the application's class over (20, 20)-(100, 100).
    void AddCallingObject()
    {
        TQkVObject user = Shaped(qkvkUserObject, 20, 20, 100, 100);
        // The object gets the fixture's shared function, so OnObjectCall can still arm it
        // afterwards.
        user.UserObject = TQkVUserObjectHolder(std::make_unique<TCallingObject>(objectCalled));
        view->AddObjectRecord(user);
        view->SetVectInteract({viSelectObjects});
    }
    void AddPolyline()
    {
        // Starts from the set's template record and changes only its kind.
        TQkVObject polyline = view->Objects().Template();
        polyline.Kind = qkvkPolyline;
        const int32_t hobj = view->AddObjectRecord(polyline);
        // The points make a corner at (120, 20). A drag from there moves a point, and (70, 20)
        // lies on the first segment, where a click inserts one.
        for (const TPoint& p : {TPoint{20, 20}, TPoint{120, 20}, TPoint{120, 120}})
            view->Objects().AddPolylinePoint(hobj, p.X, p.Y);
        view->AddSelObject(hobj);
        view->Update();
        Pump();
    }

    // Each fixture has its own function, which stays empty unless a case arms it.
    std::shared_ptr<TCallingObject::TCalled> objectCalled = std::make_shared<TCallingObject::TCalled>();
};

TEST_P(VectViewDestroyedByAHandler, EndsTheInputWithoutTouchingTheView)
{
    RunCase();
    // The view is null only if Destroy has run, so a case whose input never reached the armed
    // handler fails here.
    EXPECT_EQ(view, nullptr) << "the input never ran the handler";
}

std::vector<TDestroyCase<VectViewDestroyedByAHandler>> VectViewDestroyedByAHandler::Cases()
{
    using T = VectViewDestroyedByAHandler;
    using V = TBrelvixVect;
    // (130, 120) lies inside the selected box, (250, 180) away from every object, and (100, 55)
    // inside the text's (40, 40)-(200, 70).
    const TStep clickBox = Clicking({130, 120});
    const TStep clickEmpty = Clicking({250, 180});
    const TStep dragBox = Dragging({130, 120}, {150, 130});
    const TStep clickText = Clicking({100, 55});
    const TStep doubleClickText = DoubleClicking({100, 55});
    const TStep box = [](T& t) { t.AddSelectedBox(); };
    const TStep text = [](T& t) {
        t.view->SetVectInteract({viSelectObjects});
        t.AddText();
    };
    const TStep editText = [](T& t) { t.EditText(); };
    const TStep editMemo = [](T& t) { t.EditMemo(); };
    const TStep callingObject = [](T& t) { t.AddCallingObject(); };
    // The two clicks lay down the angle's first points. The case's own click then finishes it.
    const TStep twoAngleClicks = [](T& t) {
        t.view->SetVectInteract({viNewAngle});
        t.ClickOn({20, 20});
        t.ClickOn({80, 20});
    };
    const TStep editPolyline = [](T& t) {
        t.view->SetVectInteract({viEditPolyline});
        t.AddPolyline();
    };
    // A plain letter key, used for objects and editors that take typing.
    const TStep key = [](T& t) { t.Press('A'); };
    const TStep enter = [](T& t) { t.Press(VK_RETURN); };
    const TStep clear = [](T& t) { t.view->RemoveAllObjects(); };
    return {
        // ---- The press ----
        {"MouseDown", box, On(&V::OnMouseDown), clickBox},
        {"DeactivateTextEditAtAPress", editText, On(&V::OnDeactivateTextEdit), clickEmpty},
        {"VectorialChangedAtAPressEndingAnEdit", editText, On(&V::OnVectorialChanged), clickEmpty},
        {"SaveUndoAtAPress",
         [](T& t) {
             t.AddSelectedBox();
             // Undo saving is switched on so that the press on the box raises OnSaveUndo.
             t.view->ObjAutoUndo = true;
         },
         On(&V::OnSaveUndo), clickBox},
        {"SelectObjectAtAnAnglesFirstClick", Mode({viNewAngle}), On(&V::OnSelectObject), clickEmpty},
        {"SelectObjectOfAFinishedAngle", twoAngleClicks, On(&V::OnSelectObject), clickEmpty},
        {"VectorialChangedOfAFinishedAngle", twoAngleClicks, On(&V::OnVectorialChanged), clickEmpty},
        {"NewObjectOfAFinishedAngle", twoAngleClicks, On(&V::OnNewObject), clickEmpty},
        {"SelectObjectAtAPolylinesFirstPress", Mode({viNewPolyline}), On(&V::OnSelectObject), clickEmpty},
        {"NewObjectOfAPolylinesDoubleClick",
         [](T& t) {
             t.view->SetVectInteract({viNewPolyline});
             // Two points are already placed. The double click at (80, 80) ends the polyline and
             // makes the new object.
             t.ClickOn({20, 20});
             t.ClickOn({80, 20});
         },
         On(&V::OnNewObject), DoubleClicking({80, 80})},
        {"ObjectDblClick", box, On(&V::OnObjectDblClick), DoubleClicking({130, 120})},
        {"ActivateTextEditAtADoubleClick", text, On(&V::OnActivateTextEdit), doubleClickText},
        {"SelectObjectAtAPress", text, On(&V::OnSelectObject), clickText},
        {"UserSelectObjectAtAPress", text, On(&V::OnUserSelectObject), clickText},
        {"UserDeselectObjectAtAPressOnNothing", box, On(&V::OnUserDeselectObject), clickEmpty},
        {"SelectObjectAtAPressOnNothing", box, On(&V::OnSelectObject), clickEmpty},
        {"UserDeselectObjectAtAShiftPress", box, On(&V::OnUserDeselectObject),
         [](T& t) {
             // Shift is held around the click, so the click on the already selected box deselects
             // it.
             t.Hold({VK_SHIFT});
             t.ClickOn({130, 120});
             t.Release({VK_SHIFT});
         }},
        {"AnObjectsMouseDown", callingObject, OnObjectCall("MouseDown"), Clicking({50, 50})},

        // ---- Moves ----
        {"VectorialChangedOfAMove", box, On(&V::OnVectorialChanged), dragBox},
        {"ObjectMoveResize", box, On(&V::OnObjectMoveResize), dragBox},
        {"SelectObjectOfARubberBand",
         [](T& t) {
             t.view->SetVectInteract({viSelectObjects});
             // With selection at the press switched off, a drag from the empty (10, 10) draws a
             // rubber band, whose objects are selected at the release.
             t.view->SelectOnMouseDown = false;
         },
         On(&V::OnSelectObject), Dragging({10, 10}, {60, 60})},
        {"VectorialChangedOfAPolylinePointDrag", editPolyline, On(&V::OnVectorialChanged),
         Dragging({120, 20}, {140, 30})},
        {"ObjectOver", box, On(&V::OnObjectOver), Moving({130, 120})},
        {"SetCursorOverAGrip", box, On(&V::OnSetCursor), Moving({100, 100})},
        {"MeasureHintOfAMeasuringDrag", Mode({viMeasureDrag}), On(&V::OnMeasureHint), dragBox},
        {"PresentMeasureOfAMeasuringDrag", Mode({viMeasureDrag}), On(&V::OnPresentMeasure), dragBox},
        {"AnObjectsMouseEnter", callingObject, OnObjectCall("MouseEnter"), Moving({50, 50})},
        {"AnObjectsMouseMove", callingObject, OnObjectCall("MouseMove"), Moving({50, 50})},
        {"AnObjectsMouseLeave",
         [](T& t) {
             t.AddCallingObject();
             // The move to (50, 50) enters the object first, so the case's move to (150, 150) is
             // the one that leaves it.
             t.MoveTo({50, 50});
         },
         OnObjectCall("MouseLeave"), Moving({150, 150})},

        // ---- The release ----
        {"NewObjectOfABox", Mode({viNewBox}), On(&V::OnNewObject), clickEmpty},
        {"VectorialChangedOfANewBox", Mode({viNewBox}), On(&V::OnVectorialChanged), clickEmpty},
        {"SelectObjectOfANewBox", Mode({viNewBox}), On(&V::OnSelectObject), clickEmpty},
        {"ActivateTextEditOfANewText", Mode({viNewText}), On(&V::OnActivateTextEdit), clickEmpty},
        {"DragLenEnd", Mode({viMeasureDrag}), On(&V::OnDragLenEnd), dragBox},
        // The move announced the change once already.
        {"VectorialChangedOfAResize", box, OnRun(2, &V::OnVectorialChanged), Dragging({160, 150}, {180, 170})},
        {"VectorialChangedOfAPointInsertion", editPolyline, On(&V::OnVectorialChanged), Clicking({70, 20})},
        // A press on one of the selected objects leaves the others to the
        // release.
        {"UserDeselectObjectOfAClickOnOneOfTheSelected",
         [](T& t) {
             t.AddSelectedBox();
             // Both the box and the text are selected. The click on the text leaves the box's
             // deselection to the release.
             t.view->AddSelObject(t.AddText());
         },
         On(&V::OnUserDeselectObject), clickText},
        {"UserSelectObjectAtARelease",
         [](T& t) {
             t.AddSelectedBox();
             t.view->UnSelAllObjects();
             // Nothing is selected and selection waits for the release, so the click on the box
             // selects it only then.
             t.view->SelectOnMouseDown = false;
         },
         On(&V::OnUserSelectObject), clickBox},
        {"ObjectClick", box, On(&V::OnObjectClick), clickBox},
        {"AnObjectsMouseUp", callingObject, OnObjectCall("MouseUp"), Clicking({50, 50})},

        // ---- Keys ----
        {"ActivateTextEditAtF2",
         [](T& t) {
             t.view->SetVectInteract({viSelectObjects});
             t.view->AddSelObject(t.AddText());
             t.Focus(*t.view);
         },
         On(&V::OnActivateTextEdit), [](T& t) { t.Press(VK_F1 + 1); }},
        {"AnObjectsKeyDown",
         [](T& t) {
             t.AddCallingObject();
             // Handle 0 is the calling object, the only record added in this set-up.
             t.view->AddSelObject(0);
             t.Focus(*t.view);
         },
         OnObjectCall("KeyDown"), key},
        {"TextKeyDownOfTheTextEditor", editText, On(&V::OnTextKeyDown), key},
        {"DeactivateTextEditAtEnter", editText, On(&V::OnDeactivateTextEdit), enter},
        {"VectorialChangedAtEnter", editText, On(&V::OnVectorialChanged), enter},
        {"TextKeyDownOfTheMemoEditor", editMemo, On(&V::OnTextKeyDown), key},
        {"DeactivateTextEditAtEscapeInTheMemoEditor", editMemo, On(&V::OnDeactivateTextEdit),
         [](T& t) { t.Press(VK_ESCAPE); }},

        // ---- Objects that go during an edit ----
        {"DeactivateTextEditAtAClear", editText, On(&V::OnDeactivateTextEdit), clear},
        {"VectorialChangedAtAClearEndingAnEdit", editMemo, On(&V::OnVectorialChanged), clear},
        {"VectorialChangedOfAClear", box, On(&V::OnVectorialChanged), clear},
        {"DeactivateTextEditAtAClearOfTheSet", editMemo, On(&V::OnDeactivateTextEdit),
         [](T& t) { t.view->Objects().RemoveAllObjects(); }},
        {"DeactivateTextEditAtALoad", editText, On(&V::OnDeactivateTextEdit),
         [](T& t) {
             // Saving and reloading the objects replaces them while the text edit is still open.
             TMemoryStream objects;
             t.view->SaveObjectsToStream(objects);
             objects.SetPosition(0);
             t.view->LoadObjectsFromStream(objects);
         }},
    };
}

// Each entry of Cases becomes one instance, named through DestroyCaseName.
INSTANTIATE_TEST_SUITE_P(Handlers, VectViewDestroyedByAHandler, testing::ValuesIn(VectViewDestroyedByAHandler::Cases()),
                         DestroyCaseName<VectViewDestroyedByAHandler>);

} // namespace
