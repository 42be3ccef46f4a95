#pragma once
// Parts the views' gallery pages share: their size, a view without a frame
// on the page, and a card whose two halves and stripes show zoom and
// position.

#include "imaging/views/BrelvixView.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Canvas.h"
#include "platform/ui/Form.h"

// The size of every page of the views.
inline constexpr int32_t PageWidth = 400;
inline constexpr int32_t PageHeight = 300;
// The card's two halves.
inline constexpr TColor CardLeft = RGB(40, 70, 200);
inline constexpr TColor CardRight = RGB(230, 200, 40);

inline TBrelvixView* NewBorderlessView(TCustomForm& form, const TRect& bounds)
{
    auto* view = new TBrelvixView(&form);
    view->SetBorderStyle(bsNone);
    view->SetParent(&form);
    view->SetBounds(bounds.Left, bounds.Top, bounds.Right - bounds.Left, bounds.Bottom - bounds.Top);
    return view;
}

// Two halves with white stripes, 2 pixels wide, every 20 pixels.
inline void DrawStripedCard(TBitmap& card, int32_t width, int32_t height, TColor left, TColor right)
{
    card.SetSize(width, height);
    TCanvas& canvas = *card.Canvas();
    canvas.FillSolidRect(Rect(0, 0, width / 2, height), left);
    canvas.FillSolidRect(Rect(width / 2, 0, width, height), right);
    for (int32_t x = 0; x < width; x += 20)
        canvas.FillSolidRect(Rect(x, 0, x + 2, height), clWhite);
}
