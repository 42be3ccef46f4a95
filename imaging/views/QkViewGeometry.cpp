#include "imaging/views/QkViewGeometry.h"

#include <algorithm>
#include <cmath>

#include "imaging/views/QkViewArithmetic.h"
#include "platform/core/Types.h"

namespace {

// The visible part of one axis, in image pixels, and the view pixels it
// covers.
struct TAxisVisible {
    int32_t Start = 0;
    int32_t Size = 0;
    int32_t Displayed = 0;
};

// The columns the view's pixels show, as the mapping the mouse uses finds
// them: from the one its first pixel begins with to, enlarged, the one its
// last pixel lies in, drawn to that column's end, or, reduced, the last of
// those its last pixel covers, which a filter takes in. Reduced, the view
// pixels end with the zoomed picture: none past it shows a column again.
TAxisVisible ComputeAxisVisible(int32_t imageSize, int32_t zoomed, int32_t snappedOrigin, int32_t extent, double zoom,
                                const TQkZoomRatio& ratio)
{
    TAxisVisible axis;
    if (zoomed == 0 || extent <= 0 || imageSize <= 0)
        return axis;
    const int64_t shown = zoom > 100 ? extent : std::clamp<int64_t>(int64_t{zoomed} - snappedOrigin, 0, extent);
    if (shown == 0)
        return axis;
    const int64_t end = int64_t{snappedOrigin} + shown;
    const int64_t lastShown = zoom > 100 ? ZoomedToImage(end - 1, ratio) : ZoomedToImage(end, ratio) - 1;
    const int64_t last = std::min<int64_t>(lastShown, imageSize - 1);
    axis.Start = SaturateToInt32(std::clamp<int64_t>(ZoomedToImage(snappedOrigin, ratio), 0, last));
    axis.Size = SaturateToInt32(last - axis.Start + 1);
    axis.Displayed = SaturateToInt32(zoom > 100 ? ImageToZoomed(last + 1, ratio) - snappedOrigin : shown);
    return axis;
}

// The view shows its origin's column from that column's first zoomed pixel
// on: the largest origin is the first column start at or past the one
// that puts the end of the range at the view's edge, so that the last
// column's whole run is shown.
int32_t ScrollLimit(int32_t range, int32_t viewSize, const TQkZoomRatio& ratio)
{
    const int64_t edge = int64_t{range} - viewSize;
    const int64_t column = ZoomedToImage(edge, ratio);
    const int64_t start = ImageToZoomed(column, ratio);
    return SaturateToInt32(start < edge ? ImageToZoomed(column + 1, ratio) : start);
}

} // namespace

double TQkViewGeometry::MaxZoom() const
{
    const int32_t side = std::max({ImageWidth, ImageHeight, 1});
    return static_cast<double>(MaxZoomedSide) * 100 / side;
}

double TQkViewGeometry::ClampZoom(double zoom) const { return std::min(zoom, MaxZoom()); }

int32_t TQkViewGeometry::ZoomKeepingCentre(int32_t origin, int32_t viewSize, int32_t offset, double oldZoom,
                                           double newZoom)
{
    const int32_t half = viewSize >> 1;
    const int64_t centre = Round(static_cast<double>(origin + half - offset) * 100 / oldZoom);
    return SaturateToInt32(Trunc(centre * newZoom / 100 - half));
}

void TQkViewGeometry::SetZoom(double zoom)
{
    zoom = ClampZoom(zoom);
    const int32_t nx = ZoomKeepingCentre(viewX_, ViewWidth, offsetX_, zoomX_, zoom);
    const int32_t ny = ZoomKeepingCentre(viewY_, ViewHeight, offsetY_, zoomY_, zoom);
    AssignZoomX(zoom);
    AssignZoomY(zoom);
    int32_t maxX = 0, maxY = 0;
    GetMaxViewXY(maxX, maxY);
    viewX_ = std::clamp(nx, 0, maxX);
    viewY_ = std::clamp(ny, 0, maxY);
}

void TQkViewGeometry::SetZoomX(double zoom)
{
    zoom = ClampZoom(zoom);
    const int32_t nx = ZoomKeepingCentre(viewX_, ViewWidth, offsetX_, zoomX_, zoom);
    AssignZoomX(zoom);
    int32_t maxX = 0, maxY = 0;
    GetMaxViewXY(maxX, maxY);
    viewX_ = std::clamp(nx, 0, maxX);
}

void TQkViewGeometry::SetZoomY(double zoom)
{
    zoom = ClampZoom(zoom);
    const int32_t ny = ZoomKeepingCentre(viewY_, ViewHeight, offsetY_, zoomY_, zoom);
    AssignZoomY(zoom);
    int32_t maxX = 0, maxY = 0;
    GetMaxViewXY(maxX, maxY);
    viewY_ = std::clamp(ny, 0, maxY);
}

void TQkViewGeometry::StoreZoom(double zoomX, double zoomY)
{
    AssignZoomX(ClampZoom(zoomX));
    AssignZoomY(ClampZoom(zoomY));
}

void TQkViewGeometry::AssignZoomX(double zoom)
{
    zoomX_ = zoom;
    ratioX_ = ExactZoomRatio(zoom);
}

void TQkViewGeometry::AssignZoomY(double zoom)
{
    zoomY_ = zoom;
    ratioY_ = ExactZoomRatio(zoom);
}

bool TQkViewGeometry::SetViewXY(int32_t x, int32_t y)
{
    int32_t maxX = 0, maxY = 0;
    GetMaxViewXY(maxX, maxY);
    const int32_t nx = std::clamp(x, 0, maxX);
    const int32_t ny = std::clamp(y, 0, maxY);
    if (nx == viewX_ && ny == viewY_)
        return false;
    viewX_ = nx;
    viewY_ = ny;
    return true;
}

void TQkViewGeometry::StoreViewXY(int32_t x, int32_t y)
{
    viewX_ = x;
    viewY_ = y;
}

void TQkViewGeometry::GetMaxViewXY(int32_t& maxX, int32_t& maxY) const
{
    const int32_t w = SaturateToInt32(ZoomedSize(ImageWidth, ratioX_));
    const int32_t h = SaturateToInt32(ZoomedSize(ImageHeight, ratioY_));
    maxX = maxY = 0;
    // A picture that fits the client without bars takes none; one that does
    // not scrolls over the client the bars leave, so that a bar one side
    // needs can make the other side's necessary.
    if (w < 1 || h < 1 || (w <= BarlessWidth && h <= BarlessHeight))
        return;
    maxX = ScrollLimit(w, ViewWidth, ratioX_);
    maxY = ScrollLimit(h, ViewHeight, ratioY_);
    if (maxX < 0 || ScreenToBitmapX(maxX) == 0)
        maxX = 0;
    if (maxY < 0 || ScreenToBitmapY(maxY) == 0)
        maxY = 0;
}

void TQkViewGeometry::UpdateZoomedSize()
{
    zoomedWidth_ = SaturateToInt32(ZoomedSize(ImageWidth, ratioX_));
    zoomedHeight_ = SaturateToInt32(ZoomedSize(ImageHeight, ratioY_));
    extentX_ = std::min(zoomedWidth_, ViewWidth);
    extentY_ = std::min(zoomedHeight_, ViewHeight);
    offsetX_ = Center && extentX_ < ViewWidth ? (ViewWidth - extentX_) / 2 : 0;
    offsetY_ = Center && extentY_ < ViewHeight ? (ViewHeight - extentY_) / 2 : 0;
}

void TQkViewGeometry::PlaceWholeImageAt(int32_t x, int32_t y)
{
    AssignZoomX(100);
    AssignZoomY(100);
    viewX_ = viewY_ = 0;
    zoomedWidth_ = extentX_ = ImageWidth;
    zoomedHeight_ = extentY_ = ImageHeight;
    offsetX_ = x;
    offsetY_ = y;
}

void TQkViewGeometry::UpdateVisibleArea()
{
    const TAxisVisible x = ComputeAxisVisible(ImageWidth, zoomedWidth_, SnapViewX(viewX_), extentX_, zoomX_, ratioX_);
    const TAxisVisible y = ComputeAxisVisible(ImageHeight, zoomedHeight_, SnapViewY(viewY_), extentY_, zoomY_, ratioY_);
    visibleX_ = x.Start;
    visibleWidth_ = x.Size;
    displayedWidth_ = x.Displayed;
    visibleY_ = y.Start;
    visibleHeight_ = y.Size;
    displayedHeight_ = y.Displayed;
}

void TQkViewGeometry::BuildAxis(TAxisTables& axis, double zoom, const TQkZoomRatio& ratio, int32_t zoomed,
                                int32_t displayed, int32_t imageSize)
{
    axis.Count = displayed;
    // Truncating, the displayed pixels can show up to two columns more than
    // their width in columns; those must still convert by the table, as the
    // arithmetic rounds them to a view pixel past the one they are drawn on.
    axis.BitmapCount = SaturateToInt32(Trunc(displayed * 100 / zoom)) + 2;
    const int32_t screenLast = zoomed + displayed;
    const int32_t bitmapLast = SaturateToInt32(Trunc((screenLast + 1) * 100 / zoom));
    axis.ScreenToBitmap.resize(static_cast<size_t>(screenLast) + 2);
    axis.BitmapToScreen.resize(static_cast<size_t>(bitmapLast) + 2);
    // The tables hold the mapping the arithmetic gives beyond them.
    const int32_t lastColumn = std::max(imageSize - 1, 0);
    for (size_t c = 0; c < axis.ScreenToBitmap.size(); ++c)
        axis.ScreenToBitmap[c] = std::min(SaturateToInt32(ZoomedToImage(static_cast<int64_t>(c), ratio)), lastColumn);
    for (size_t b = 0; b < axis.BitmapToScreen.size(); ++b)
        axis.BitmapToScreen[b] = SaturateToInt32(ImageToZoomed(static_cast<int64_t>(b), ratio));
}

void TQkViewGeometry::UpdateCoordinateTables()
{
    const TTableInputs inputs{zoomX_, zoomY_, displayedWidth_, displayedHeight_, ImageWidth, ImageHeight};
    if (inputs != builtFrom_) {
        builtFrom_ = inputs;
        x_ = TAxisTables();
        y_ = TAxisTables();
        if (displayedWidth_ == 0 || displayedHeight_ == 0 || ImageWidth == 0 || ImageHeight == 0)
            return;
        BuildAxis(x_, zoomX_, ratioX_, zoomedWidth_, displayedWidth_, ImageWidth);
        BuildAxis(y_, zoomY_, ratioY_, zoomedHeight_, displayedHeight_, ImageHeight);
    }
    PositionAllWindows();
}

void TQkViewGeometry::PositionAllWindows()
{
    if (x_.Count <= 0)
        return;
    PositionWindows(x_, SnapViewX(viewX_));
    PositionWindows(y_, SnapViewY(viewY_));
}

void TQkViewGeometry::PositionWindows(TAxisTables& axis, int32_t snapped)
{
    const std::size_t last = axis.ScreenToBitmap.size() - 1;
    axis.ScreenWindow = std::min(static_cast<std::size_t>(std::max(snapped, 0)), last);
    axis.SnappedOrigin = static_cast<int32_t>(axis.ScreenWindow);
    // The column under the snapped origin, which the rounded VisibleX can
    // miss by one at fractional zooms.
    axis.BitmapWindow = static_cast<std::size_t>(axis.ScreenToBitmap[axis.ScreenWindow]);
}

int32_t TQkViewGeometry::Snap(const TAxisTables& axis, int32_t c, int32_t zoomed)
{
    c = std::max(c, 0);
    if (c < zoomed && axis.Count > 0 && static_cast<size_t>(c) < axis.ScreenToBitmap.size()) {
        const size_t column = static_cast<size_t>(axis.ScreenToBitmap[c]);
        if (column < axis.BitmapToScreen.size())
            return axis.BitmapToScreen[column];
    }
    return c;
}

int32_t TQkViewGeometry::SnapViewX(int32_t c) const { return Snap(x_, c, zoomedWidth_); }
int32_t TQkViewGeometry::SnapViewY(int32_t r) const { return Snap(y_, r, zoomedHeight_); }

// The zoomed column shown at the view's first displayed pixel: the one the
// table windows start at, or without tables the snapped origin.
int32_t TQkViewGeometry::ShownOrigin(const TAxisTables& axis, int32_t viewOrigin, int32_t zoomed)
{
    return axis.Count > 0 ? axis.SnappedOrigin : Snap(axis, viewOrigin, zoomed);
}

int32_t TQkViewGeometry::ScreenToBitmap(const TAxisTables& axis, int32_t v, int32_t offset, const TQkZoomRatio& ratio,
                                        int32_t viewOrigin, int32_t zoomed)
{
    const int64_t d = static_cast<int64_t>(v) - offset;
    if (d >= 0 && d < axis.Count) {
        const size_t entry = axis.ScreenWindow + static_cast<size_t>(d);
        if (entry < axis.ScreenToBitmap.size())
            return axis.ScreenToBitmap[entry];
    }
    return SaturateToInt32(ZoomedToImage(d + ShownOrigin(axis, viewOrigin, zoomed), ratio));
}

int32_t TQkViewGeometry::ScreenToBitmapX(int32_t x) const
{
    return ScreenToBitmap(x_, x, offsetX_, ratioX_, viewX_, zoomedWidth_);
}

int32_t TQkViewGeometry::ScreenToBitmapY(int32_t y) const
{
    return ScreenToBitmap(y_, y, offsetY_, ratioY_, viewY_, zoomedHeight_);
}

int32_t TQkViewGeometry::BitmapToScreen(const TAxisTables& axis, int32_t b, int32_t offset, const TQkZoomRatio& ratio,
                                        int32_t viewOrigin, int32_t zoomed)
{
    const int64_t d = static_cast<int64_t>(b) - static_cast<int64_t>(axis.BitmapWindow);
    if (d >= 0 && d < axis.BitmapCount) {
        const size_t entry = axis.BitmapWindow + static_cast<size_t>(d);
        if (entry < axis.BitmapToScreen.size())
            return axis.BitmapToScreen[entry] - axis.SnappedOrigin + offset;
    }
    return SaturateToInt32(ImageToZoomed(b, ratio) - ShownOrigin(axis, viewOrigin, zoomed) + offset);
}

int32_t TQkViewGeometry::BitmapToScreenX(int32_t column) const
{
    return BitmapToScreen(x_, column, offsetX_, ratioX_, viewX_, zoomedWidth_);
}

int32_t TQkViewGeometry::BitmapToScreenY(int32_t row) const
{
    return BitmapToScreen(y_, row, offsetY_, ratioY_, viewY_, zoomedHeight_);
}

int32_t TQkViewGeometry::ZoomedStartX(int32_t column) const { return SaturateToInt32(ImageToZoomed(column, ratioX_)); }

int32_t TQkViewGeometry::ZoomedStartY(int32_t row) const { return SaturateToInt32(ImageToZoomed(row, ratioY_)); }

double GetAutoZoom(int32_t imageW, int32_t imageH, int32_t availW, int32_t availH, bool stretch, bool shrink)
{
    if (imageW <= 0 || imageH <= 0 || availW <= 0 || availH <= 0)
        return 100;
    const double widthRatio = static_cast<double>(imageW) / availW;
    const double heightRatio = static_cast<double>(imageH) / availH;
    const bool widthLimits = widthRatio > heightRatio;
    const int32_t image = widthLimits ? imageW : imageH;
    const int32_t available = widthLimits ? availW : availH;
    const double fit = static_cast<double>(available) / (image / 100.0);
    if (!std::isfinite(fit))
        return 100;
    if (available >= image)
        return stretch ? fit : 100;
    return shrink ? fit : 100;
}
