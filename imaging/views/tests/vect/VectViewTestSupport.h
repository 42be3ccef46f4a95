#pragma once
// A vector view without a frame in a form on a headless desktop, showing a
// white 300 x 200 image centred in its 400 x 300 client area, so that image
// pixel (x, y) is at view pixel (x + 50, y + 50) at 100 %; and input
// injected at image coordinates.

#include <memory>
#include <vector>

#include "imaging/core/QkStartup.h"
#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/formats/BrelvixIOStartup.h"
#include "imaging/views/BrelvixViewStartup.h"
#include "imaging/views/tests/vect/VectorTestSupport.h"
#include "imaging/views/vect/BrelvixVect.h"
#include "platform/ui/tests/UiTestSupport.h"

class VectViewTest : public UiTest {
protected:
    static constexpr int32_t ImageLeft = 50;
    static constexpr int32_t ImageTop = 50;
    static constexpr int64_t FastDrawWait = TBrelvixVect::FastDrawTickMs + 10;

    VectViewTest()
    {
        InstallBrelvixIOStartup();
        InstallBrelvixViewStartup();
        LibraryStaticInit();
        view = new TBrelvixVect(form.get());
        view->SetBorderStyle(bsNone);
        view->SetParent(form.get());
        view->SetBounds(0, 0, 400, 300);
        TBitmap& image = *view->GetLegacyBitmap();
        image.SetSize(300, 200);
        image.Canvas()->FillSolidRect(Rect(0, 0, 300, 200), clWhite);
        view->Update();
        form->Show();
        Pump();
    }
    ~VectViewTest() override
    {
        form.reset();
        LibraryStaticFinal();
    }

    // Where image pixel (x, y) is on the screen.
    TPoint Screen(int32_t x, int32_t y) const { return At(*view, x + ImageLeft, y + ImageTop); }
    void Hold(const std::vector<uint16_t>& keys)
    {
        for (uint16_t key : keys)
            backend.KeyDown(key);
    }
    void Release(const std::vector<uint16_t>& keys)
    {
        for (uint16_t key : keys)
            backend.KeyUp(key);
    }
    // A press at one image point, a move through the middle and the release
    // at the other, with `keys` held.
    void Drag(TPoint from, TPoint to, const std::vector<uint16_t>& keys = {})
    {
        DragOnView({from.X + ImageLeft, from.Y + ImageTop}, {to.X + ImageLeft, to.Y + ImageTop}, keys);
    }
    // The same between two view points.
    void DragOnView(TPoint from, TPoint to, const std::vector<uint16_t>& keys = {})
    {
        backend.TestClock().AdvanceMs(1000);
        Hold(keys);
        backend.MouseMove(At(*view, from.X, from.Y));
        backend.MouseDown(At(*view, from.X, from.Y));
        backend.MouseMove(At(*view, (from.X + to.X) / 2, (from.Y + to.Y) / 2));
        backend.MouseMove(At(*view, to.X, to.Y));
        backend.MouseUp(At(*view, to.X, to.Y));
        Release(keys);
        Pump();
    }
    // Clicks apart in time, so that two of them make no double click.
    void ClickImage(int32_t x, int32_t y, const std::vector<uint16_t>& keys = {})
    {
        backend.TestClock().AdvanceMs(1000);
        Hold(keys);
        backend.Click(Screen(x, y));
        Release(keys);
        Pump();
    }
    void DoubleClickImage(int32_t x, int32_t y)
    {
        backend.TestClock().AdvanceMs(1000);
        backend.Click(Screen(x, y));
        backend.Click(Screen(x, y));
        Pump();
    }
    // A record of the view's template with a kind and a box.
    TQkVObject Shaped(TQkVObjKind kind, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
    {
        return OfKind(kind, x1, y1, x2, y2, view->Objects().Template());
    }
    int32_t AddBox(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TColor fill = clNone)
    {
        TQkVObject box = Shaped(qkvkBox, x1, y1, x2, y2);
        if (fill != clNone) {
            box.BrushColor = fill;
            box.BrushStyle = bsSolid;
        }
        return view->AddObjectRecord(box);
    }
    const TQkVObject& Record(int32_t hobj) { return *view->GetObjectRecord(hobj); }
    // Every pixel's red, green and blue, row by row.
    static std::vector<uint8_t> Pixels(TQkBitmap& picture)
    {
        std::vector<uint8_t> bytes;
        for (int32_t y = 0; y < picture.GetHeight(); ++y)
            for (int32_t x = 0; x < picture.GetWidth(); ++x) {
                const TRGBPixel p = picture.GetPixel24(x, y);
                bytes.insert(bytes.end(), {p.r, p.g, p.b});
            }
        return bytes;
    }
    // The back buffer as the view shows it now.
    TQkBitmap& Rendered()
    {
        view->Update();
        view->PaintToCanvas(Rect(0, 0, 400, 300));
        return view->BackBuffer();
    }

    std::unique_ptr<TForm> form = MakeForm(0, 0, 500, 400);
    TBrelvixVect* view = nullptr;
};
