#pragma once
// A view of a 200 x 100 image drawn from its top-left corner at 100 %, so
// that view and image pixels coincide, with the mouse driven through the
// headless backend.

#include <vector>

#include "imaging/views/tests/ViewTestSupport.h"

class MouseViewTest : public ViewTest {
protected:
    static constexpr int32_t Left = 0;
    static constexpr int32_t Right = 1;

    MouseViewTest()
    {
        view->SetCenter(false);
        SetImage(200, 100);
        Show();
    }
    // A 100 x 100 layer at (100, 100) of a 400 x 300 image; it is current.
    TQkLayer& AddSquareLayer()
    {
        SetImage(400, 300);
        auto bitmap = std::make_unique<TQkBitmap>();
        bitmap->Allocate(100, 100, qk24RGB);
        bitmap->Fill(0);
        const int32_t index = view->AddLayer(std::move(bitmap));
        TQkLayer& layer = view->Layer(index);
        layer.Left = 100;
        layer.Top = 100;
        view->SetCurrentLayer(index);
        view->Update();
        Pump();
        return layer;
    }
    std::vector<TPoint> Points() const
    {
        const TPoint* p = view->GetSelectionPolygon();
        return {p, p + view->GetSelectionPolygonCount()};
    }
    void Down(TPoint at, int32_t button = Left) { backend.MouseDown(At(*view, at.X, at.Y), button); }
    void Move(TPoint at) { backend.MouseMove(At(*view, at.X, at.Y)); }
    void Up(TPoint at, int32_t button = Left) { backend.MouseUp(At(*view, at.X, at.Y), button); }
    void Click(TPoint at, int32_t button = Left)
    {
        backend.Click(At(*view, at.X, at.Y), button);
        Pump();
    }
    // Press, a move half-way, a move to the end and the release, with the
    // `modifiers` held throughout.
    void Drag(TPoint from, TPoint to, const std::vector<uint16_t>& modifiers = {})
    {
        for (uint16_t m : modifiers)
            backend.KeyDown(m);
        Down(from);
        Move({(from.X + to.X) / 2, (from.Y + to.Y) / 2});
        Move(to);
        Up(to);
        for (uint16_t m : modifiers)
            backend.KeyUp(m);
        Pump();
    }
};
