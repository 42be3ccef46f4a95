#pragma once
// What drawing one object needs at hand: the record, where its corners land,
// the zoom, the pen width, the canvas set up with the object's pen, and the
// area the drawing covers: what the canvas reached, and what is drawn past
// it (images, AND fills, pixels set one by one).

#include <algorithm>
#include <vector>

#include "imaging/core/render/QkCanvas.h"
#include "imaging/core/render/QkGeometry.h"
#include "imaging/views/vect/QkVDrawing.h"
#include "platform/gfx/Bitmap.h"

struct TQkVObjectPainter::TObjectFrame {
    // `targetAlpha` tells what the fourth byte of a 32-bit destination holds.
    TObjectFrame(TQkVObject& record, int32_t hobj, bool alphaPass, const TQkVMapping& mapping, TQkBitmap* offscreen,
                 TBitmap& destination, bool antiAlias, int32_t penWidth, TScratchAlpha targetAlpha)
        : Record(record), Handle(hobj), AlphaPass(alphaPass), Mapping(mapping), Offscreen(offscreen),
          Destination(destination), PenWidth(penWidth), ZoomX(mapping.ZoomX()), ZoomY(mapping.ZoomY()),
          X1(mapping.MapX(record.X1)), Y1(mapping.MapY(record.Y1)), X2(mapping.MapX(record.X2)),
          Y2(mapping.MapY(record.Y2)), Canvas(*destination.Canvas(), antiAlias, true)
    {
        // Drawn into the off-screen buffer, in colour or as its coverage, the
        // object is opaque: the coverage's gray carries its opacity into the
        // composite, once.
        const bool composited = offscreen || alphaPass;
        const auto opacity = uint8_t(composited ? 255 : std::clamp(record.Transparency, 0, 255));
        TQkPen& pen = Canvas.Pen();
        pen.SetStyle(TPenStyle(record.PenStyle));
        pen.SetWidth(float(penWidth));
        pen.SetMode(pmCopy);
        pen.SetColor(record.PenColor);
        pen.SetOpacity(opacity);
        Canvas.Brush().SetOpacity(opacity);
        Canvas.SetTargetAlpha(targetAlpha);
    }

    void UseRecordBrush()
    {
        Canvas.Brush().SetColor(Record.BrushColor);
        Canvas.Brush().SetStyle(TBrushStyle(Record.BrushStyle));
    }
    TRect OrderedBox() const { return {std::min(X1, X2), std::min(Y1, Y2), std::max(X1, X2), std::max(Y1, Y2)}; }
    // Zoomed images cover their last pixel: the far edges are where the next
    // pixel starts, less one.
    TRect BitmapBox() const
    {
        if (ZoomX == 1.0 && ZoomY == 1.0)
            return OrderedBox();
        const int32_t x2 = Mapping.MapX(Record.X2 + 1) - 1;
        const int32_t y2 = Mapping.MapY(Record.Y2 + 1) - 1;
        return {std::min(X1, x2), std::min(Y1, y2), std::max(X1, x2), std::max(Y1, y2)};
    }
    // The pixels of `rect`, right and bottom included.
    void Include(const TRect& rect)
    {
        IncludePointInRect(Record.DrawnRect, rect.Left, rect.Top);
        IncludePointInRect(Record.DrawnRect, rect.Right, rect.Bottom);
        Pieces.push_back(rect);
    }
    // What the canvas reached, right and bottom outside: the drawn
    // rectangle takes its box, the pieces its pieces.
    void IncludeReached()
    {
        const TRect& reached = Canvas.Reached();
        if (IsRectEmpty(reached))
            return;
        IncludePointInRect(Record.DrawnRect, reached.Left, reached.Top);
        IncludePointInRect(Record.DrawnRect, reached.Right - 1, reached.Bottom - 1);
        for (const TRect& piece : Canvas.ReachedPieces())
            Pieces.push_back({piece.Left, piece.Top, piece.Right - 1, piece.Bottom - 1});
    }

    TQkVObject& Record;
    int32_t Handle;
    bool AlphaPass;
    const TQkVMapping& Mapping;
    TQkBitmap* Offscreen;
    TBitmap& Destination;
    int32_t PenWidth;
    double ZoomX;
    double ZoomY;
    int32_t X1;
    int32_t Y1;
    int32_t X2;
    int32_t Y2;
    TQkCanvas Canvas;
    // The drawn rectangle in pieces, right and bottom included: what each
    // step of the drawing reached.
    std::vector<TRect> Pieces;
};
