#pragma once
// What the cases share in which a handler destroys the view that runs it:
// the handlers that do it, a table of cases, and input that reaches the view
// through the form that holds it, which outlives the view.

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "platform/gfx/Geometry.h"

// `Fixture` is the test fixture itself.
template <class Fixture>
struct TDestroyCase {
    using TStep = std::function<void(Fixture&)>;
    std::string Name;
    // Sets the view up.
    TStep Prepare;
    // Makes the handler under test destroy the view.
    TStep Arm;
    // The input that runs the handler.
    TStep Input;
};

template <class Fixture>
void PrintTo(const TDestroyCase<Fixture>& destroyCase, std::ostream* out)
{
    *out << destroyCase.Name;
}

template <class Fixture>
std::string DestroyCaseName(const testing::TestParamInfo<TDestroyCase<Fixture>>& row)
{
    return row.param.Name;
}

// `ViewFixture` holds the view in `view`, in `form` at the form's corner.
template <class ViewFixture, class Fixture>
class DestroyedByAHandler : public ViewFixture, public testing::WithParamInterface<TDestroyCase<Fixture>> {
protected:
    void Destroy()
    {
        delete this->view;
        this->view = nullptr;
    }
    // A handler of any event that destroys the view. The handler lives in
    // the view, so it touches nothing of its own once the view is gone.
    auto Destroying()
    {
        return [this](auto&&...) { Destroy(); };
    }
    // A step of the table: the view's `event` destroys it.
    template <typename Owner, typename Event>
    static typename TDestroyCase<Fixture>::TStep On(Event Owner::*event)
    {
        return [event](Fixture& fixture) { fixture.view->*event = fixture.Destroying(); };
    }
    // Steps of input.
    static typename TDestroyCase<Fixture>::TStep Clicking(TPoint at)
    {
        return [at](Fixture& fixture) { fixture.ClickOn(at); };
    }
    static typename TDestroyCase<Fixture>::TStep DoubleClicking(TPoint at)
    {
        return [at](Fixture& fixture) { fixture.DoubleClickOn(at); };
    }
    static typename TDestroyCase<Fixture>::TStep Moving(TPoint to)
    {
        return [to](Fixture& fixture) { fixture.MoveTo(to); };
    }
    static typename TDestroyCase<Fixture>::TStep Dragging(TPoint from, TPoint to)
    {
        return [from, to](Fixture& fixture) { fixture.DragFrom(from, to); };
    }
    void RunCase()
    {
        auto& fixture = static_cast<Fixture&>(*this);
        this->GetParam().Prepare(fixture);
        this->GetParam().Arm(fixture);
        this->GetParam().Input(fixture);
        this->Pump();
    }

    // ---- Input at the points the cases name, `inputOrigin` from the view's corner ----
    TPoint FormPoint(TPoint at) { return this->At(*this->form, at.X + inputOrigin.X, at.Y + inputOrigin.Y); }
    // Apart in time from the input before, so that no double click comes
    // of it unless asked for.
    void PressAt(TPoint at)
    {
        this->backend.TestClock().AdvanceMs(1000);
        this->backend.MouseMove(FormPoint(at));
        this->backend.MouseDown(FormPoint(at));
        this->Pump();
    }
    void MoveTo(TPoint at)
    {
        this->backend.MouseMove(FormPoint(at));
        this->Pump();
    }
    void ReleaseAt(TPoint at)
    {
        this->backend.MouseUp(FormPoint(at));
        this->Pump();
    }
    void ClickOn(TPoint at)
    {
        PressAt(at);
        ReleaseAt(at);
    }
    void DoubleClickOn(TPoint at)
    {
        ClickOn(at);
        this->backend.Click(FormPoint(at));
        this->Pump();
    }
    void DragFrom(TPoint from, TPoint to)
    {
        PressAt(from);
        MoveTo({(from.X + to.X) / 2, (from.Y + to.Y) / 2});
        MoveTo(to);
        ReleaseAt(to);
    }

    TPoint inputOrigin{};
};
