// Any handler that the view runs from the mouse, the wheel or the keys may
// destroy the view. The input that ran it then ends without touching what
// was the view: under AddressSanitizer any such access fails the case.

#include <gtest/gtest.h>

#include <vector>

#include "imaging/views/cursors/QkViewCursors.h"
#include "imaging/views/tests/DestroyedByAHandlerSupport.h"
#include "imaging/views/tests/ViewMouseTestSupport.h"

namespace {

// Each instance runs one row of the table built by Cases(): a name, a setup step, a step that arms
// one handler to destroy the view, and the input step that should reach that handler.
class ViewDestroyedByAHandler : public DestroyedByAHandler<MouseViewTest, ViewDestroyedByAHandler> {
public:
    // Static, so that INSTANTIATE_TEST_SUITE_P can build the table before any fixture exists.
    static std::vector<TDestroyCase<ViewDestroyedByAHandler>> Cases();

protected:
    using TStep = TDestroyCase<ViewDestroyedByAHandler>::TStep;

    // ---- Steps of the table ----
    static TStep Mode(TQkMouseInteract mode)
    {
        // The step captures only `mode` by value; the fixture arrives as the lambda's argument, so
        // the step outlives the table's construction.
        return [mode](ViewDestroyedByAHandler& t) { t.view->SetMouseInteract(mode); };
    }
    // The square layer of the support, current, under `mode`.
    static TStep Layers(TQkMouseInteract mode)
    {
        // The square layer is added before the mode is set, so the step leaves a layer ready for
        // the move, resize or rotate interaction the mode chooses.
        return [mode](ViewDestroyedByAHandler& t) {
            t.AddSquareLayer();
            t.view->CropLayerBordersOnRotate = false;
            t.view->SetMouseInteract(mode);
        };
    }
    static TStep AtLayerEvent(TQkLayerEvent which)
    {
        return [which](ViewDestroyedByAHandler& t) {
            // The handler captures the fixture by reference and reacts only to `which`. One drag
            // raises several layer events, so moveLayer serves LayerSelectedAtThePress,
            // LayerBeginMoving, LayerMoving and LayerMoved, and each case destroys at its own
            // event while the earlier ones pass.
            t.view->OnLayerNotify = [&t, which](TObject*, int32_t, TQkLayerEvent event) {
                if (event == which)
                    t.Destroy();
            };
        };
    }

    void Key(uint16_t virtualKey)
    {
        // Pumping after the press lets the key's handlers run before the step returns, so the
        // check after RunCase sees their effect.
        backend.PressKey(virtualKey);
        Pump();
    }
    // A rectangle selection of (10, 10)-(50, 30).
    void Select()
    {
        view->SetMouseInteract({miSelect});
        // The drag leaves a selection whose inside holds (30, 20) and whose corner is (50, 30).
        // The hover, the move from (30, 20) and the grip drag from (50, 30) rely on these points.
        DragFrom({10, 10}, {50, 30});
    }
    void ShowLargeImage(TQkMouseInteract mode)
    {
        // The image is larger than the view, which leaves room to scroll for the miScroll and
        // miMovingScroll cases.
        SetImage(1000, 1000);
        Pump();
        view->SetMouseInteract(mode);
    }
    void OpenPolygon()
    {
        // Three clicks open a polygon that is not yet closed. A later hover then drags its rubber
        // line, and a double click at (20, 40) ends it.
        view->SetMouseInteract({miSelectPolygon});
        ClickOn({10, 10});
        ClickOn({60, 10});
        ClickOn({60, 40});
    }
};

TEST_P(ViewDestroyedByAHandler, EndsTheInputWithoutTouchingTheView)
{
    // The view pointer becomes null only if the armed handler ran and destroyed the view. A case
    // whose input misses its handler therefore fails this check instead of passing without testing
    // anything.
    RunCase();
    EXPECT_EQ(view, nullptr) << "the input never ran the handler";
}

std::vector<TDestroyCase<ViewDestroyedByAHandler>> ViewDestroyedByAHandler::Cases()
{
    using T = ViewDestroyedByAHandler;
    using V = TBrelvixView;
    // These steps are built once and shared by many rows. Each row's Mode or Layers step decides
    // which interaction the same click or drag drives.
    const TStep click = Clicking({20, 20});
    const TStep drag = Dragging({10, 10}, {60, 40});
    const TStep hover = Moving({30, 20});
    const TStep moveLayer = Dragging({150, 150}, {170, 140});
    const TStep resizeLayer = Dragging({100, 100}, {120, 110});
    const TStep turnLayer = Dragging({50, 250}, {100, 250});
    const TStep wheel = [](T& t) {
        // A delta of -120 is one wheel step, sent at the form point under view point (50, 50). The
        // pump lets the wheel's handlers run.
        t.backend.Wheel(t.FormPoint({50, 50}), -120);
        t.Pump();
    };
    const TStep select = [](T& t) { t.Select(); };
    const TStep polygon = [](T& t) { t.OpenPolygon(); };
    // Key and wheel input reach only the focused view, so every wheel and key row starts from this
    // step.
    const TStep focus = [](T& t) {
        t.view->SetMouseInteract({miSelect});
        t.Focus(*t.view);
    };
    const TStep shift = [](T& t) { t.Key(VK_SHIFT); };
    // Not at the press, which announces the empty rectangle.
    const TStep dragStep = [](T& t) {
        t.view->OnSelectionChanging = [&t](TObject*) {
            // The check waits until the selection holds more than one point, so the handler
            // destroys the view during the drag. Both the rectangle drag and the lasso use this
            // step.
            if (t.view->GetSelectionPolygonCount() > 1)
                t.Destroy();
        };
    };
    // The rows are grouped by the input phase that runs the handler: press, moves, release, wheel
    // and keys.
    return {
        // ---- The press ----
        {"MouseDown", Mode({miSelect}), On(&V::OnMouseDown), click},
        {"BeforeSelectionChangeOfARectangle", Mode({miSelect}), On(&V::OnBeforeSelectionChange), click},
        {"BeforeSelectionChangeOfAPolygon", Mode({miSelectPolygon}), On(&V::OnBeforeSelectionChange), click},
        {"BeforeSelectionChangeOfAnEllipse", Mode({miSelectCircle}), On(&V::OnBeforeSelectionChange), click},
        {"BeforeSelectionChangeOfTheMagicWand", Mode({miSelectMagicWand}), On(&V::OnBeforeSelectionChange), click},
        {"SelectionChangingAtAFixedRectanglesPress",
         [](T& t) {
             t.view->SetMouseInteract({miSelect});
             t.view->SelectionShapeRatio = 0;
         },
         On(&V::OnSelectionChanging), click},
        {"SelectionChangingAtAZoomSelectPress", Mode({miSelectZoom}), On(&V::OnSelectionChanging), click},
        {"SelectionChangingAtAPolygonPress", Mode({miSelectPolygon}), On(&V::OnSelectionChanging), click},
        {"SelectionChangeAtADoubleClickEndingAPolygon", polygon, On(&V::OnSelectionChange), DoubleClicking({20, 40})},
        {"LayerBeginResizing", Layers({miResizeLayers}), AtLayerEvent(qklBeginResizing), resizeLayer},
        {"LayerSelectedAtThePress", Layers({miMoveLayers}), AtLayerEvent(qklSelected), moveLayer},
        {"LayerBeginMoving", Layers({miMoveLayers}), AtLayerEvent(qklBeginMoving), moveLayer},
        {"SetCursorAtAScrollPress", [](T& t) { t.ShowLargeImage({miScroll}); }, On(&V::OnSetCursor),
         [](T& t) {
             // Only a press is sent, so the case exercises the cursor set when a scroll starts and
             // never reaches a release.
             t.PressAt({50, 50});
         }},
        {"ViewChangeOfTheLayoutAtAPress",
         [](T& t) {
             t.view->SetAutoFit(true);
             t.view->SetMouseInteract({miSelect});
         },
         On(&V::OnViewChange), click},

        // ---- Moves ----
        {"MouseMove", Mode({miSelect}), On(&V::OnMouseMove), hover},
        {"MouseInResizingGrip", Mode({miSelect}), On(&V::OnMouseInResizingGrip), hover},
        {"MouseInSel", select, On(&V::OnMouseInSel), hover},
        {"SetCursorOverTheSelection", select, On(&V::OnSetCursor), hover},
        {"SetCursorOverALayer", Layers({miMoveLayers}), On(&V::OnSetCursor), Moving({150, 150})},
        {"SelectionChangingOfARectangleDrag", Mode({miSelect}), dragStep, drag},
        {"SelectionChangingOfAGripDrag", select, On(&V::OnSelectionChanging), Dragging({50, 30}, {70, 40})},
        {"SelectionChangingOfAMove", select, On(&V::OnSelectionChanging), Dragging({30, 20}, {40, 25})},
        {"SelectionChangingOfAnEllipseDrag", Mode({miSelectCircle}), On(&V::OnSelectionChanging), drag},
        {"SelectionChangingOfALasso", Mode({miSelectLasso}), dragStep, drag},
        {"SelectionChangingOfARubberLine", polygon, On(&V::OnSelectionChanging), hover},
        {"SaveUndoOfALayerDrag",
         [](T& t) {
             // The Layers step is reused as a plain call. LayerDragUndo is then enabled so the
             // drag has an undo to save.
             Layers({miMoveLayers})(t);
             t.view->LayerDragUndo = true;
         },
         On(&V::OnSaveUndo), moveLayer},
        {"LayerMoving", Layers({miMoveLayers}), AtLayerEvent(qklMoving), moveLayer},
        {"LayerResizing", Layers({miResizeLayers}), AtLayerEvent(qklResizing), resizeLayer},
        {"LayerRotating", Layers({miRotateLayers}), AtLayerEvent(qklRotating), turnLayer},
        {"ViewChangingOfAScrollDrag", [](T& t) { t.ShowLargeImage({miScroll}); }, On(&V::OnViewChanging), drag},
        // Toward the origin, which then moves away from 0.
        {"ViewChangeOfAScrollDrag", [](T& t) { t.ShowLargeImage({miScroll}); }, On(&V::OnViewChange),
         Dragging({60, 40}, {10, 10})},
        {"ViewChangeOfMovingScroll",
         [](T& t) {
             t.ShowLargeImage({miMovingScroll});
             t.view->SmoothScrollDivisor = 0;
         },
         On(&V::OnViewChange), Moving({300, 250})},

        // ---- The release ----
        {"MouseUp", Mode({miSelect}), On(&V::OnMouseUp), click},
        {"ZoomInOfAClick", Mode({miZoom}), On(&V::OnZoomIn), click},
        {"ViewChangingOfAZoomClick", Mode({miZoom}), On(&V::OnViewChanging), click},
        {"ViewChangeOfAZoomClick", Mode({miZoom}), On(&V::OnViewChange), click},
        {"ZoomInOfAZoomSelection", Mode({miSelectZoom}), On(&V::OnZoomIn), drag},
        {"SelectionChangeOfARectangle", Mode({miSelect}), On(&V::OnSelectionChange), drag},
        {"SelectionChangeOfADeselectingClick", select, On(&V::OnSelectionChange), Clicking({120, 60})},
        {"SetCursorOfTheMagicWand", Mode({miSelectMagicWand}),
         [](T& t) {
             // The handler ignores other cursor queries made by the same click and destroys the
             // view only when the hourglass is asked for.
             t.view->OnSetCursor = [&t](TObject*, TCursor& cursor) {
                 if (cursor == crHourGlass)
                     t.Destroy();
             };
         },
         click},
        {"LayerMoved", Layers({miMoveLayers}), AtLayerEvent(qklMoved), moveLayer},
        {"LayerResized", Layers({miResizeLayers}), AtLayerEvent(qklResized), resizeLayer},
        {"LayerRotated", Layers({miRotateLayers}), AtLayerEvent(qklRotated), turnLayer},
        // Outside the layer, whose turn has no notification of its own.
        {"LayerSelectedAtARotationClick", Layers({miRotateLayers}), AtLayerEvent(qklSelected), Clicking({50, 250})},

        // ---- The wheel ----
        {"MouseWheel", focus, On(&V::OnMouseWheel), wheel},
        {"ZoomInOfAWheelTurn", focus, On(&V::OnZoomIn), wheel},
        {"ViewChangingOfAWheelZoom", focus, On(&V::OnViewChanging), wheel},

        // ---- Keys ----
        {"KeyDown", focus, On(&V::OnKeyDown), shift},
        {"KeyUp", focus, On(&V::OnKeyUp), shift},
        {"SetCursorAtShift", focus, On(&V::OnSetCursor), shift},
        {"SpecialKey", focus, On(&V::OnSpecialKey), [](T& t) { t.Key(VK_LEFT); }},
        {"VirtualKey", focus, On(&V::OnVirtualKey), [](T& t) { t.Key('A'); }},
    };
}

// DestroyCaseName gives each instance its row's name, so a failure reports which handler left the
// view touched.
INSTANTIATE_TEST_SUITE_P(Handlers, ViewDestroyedByAHandler, testing::ValuesIn(ViewDestroyedByAHandler::Cases()),
                         DestroyCaseName<ViewDestroyedByAHandler>);

} // namespace
