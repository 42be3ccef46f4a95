// Settings of the image view whose change shows at once.

#include "imaging/views/BrelvixView.h"

void TBrelvixView::SetZoomFilter(TResampleFilter value)
{
    // A drag that lowered the filter for speed must not undo this choice.
    drag_.SavedZoomFilter = value;
    if (drag_.FilterLowered || value == ZoomFilter)
        return;
    ZoomFilter = value;
    Update();
}

void TBrelvixView::SetChessboardStyle(int32_t size, TBrushStyle brushStyle)
{
    background_.ChessboardSize = size;
    SetChessboardBrushStyle(brushStyle);
}

void TBrelvixView::InvalidateViewRect(const TRect& rect)
{
    BackBufferDirty = true;
    InvalidateClientRect(rect, false);
}
