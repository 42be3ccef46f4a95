// The gradient engine: channels run in 16.16 fixed point, equal neighbouring
// colours merge into one band, linear gradients are computed on an 8-pixel
// strip and spread by doubling copies, box gradients on one quadrant and
// mirrored.

#include <algorithm>
#include <cmath>
#include <vector>

#include "controls/TarqGrafx.h"

namespace {

// Width of the strip a linear gradient is first painted into, before ReplicateGradientStrip copies
// it across the bitmap.
constexpr int32_t StripSize = 8;

// One colour channel set moving from `begin` toward `end` in `steps` steps.
class TColorRamp {
public:
    // Each channel runs in 16.16 fixed point with its increment truncated toward zero, so `steps`
    // advances never pass `end`. For example, 0 to 255 in 4 steps adds 63.75 per step, and Color()
    // reads 0, 63, 127, 191, 255. A step count below 1 is treated as 1.
    TColorRamp(TColor begin, TColor end, int64_t steps)
    {
        const TColor b = ColorToRGB(begin), e = ColorToRGB(end);
        const int64_t n = std::max<int64_t>(steps, 1);
        Init(0, GetRValue(b), GetRValue(e), n);
        Init(1, GetGValue(b), GetGValue(e), n);
        Init(2, GetBValue(b), GetBValue(e), n);
    }
    TColor Color() const
    {
        return RGB(static_cast<uint8_t>(value_[0] >> 16), static_cast<uint8_t>(value_[1] >> 16),
                   static_cast<uint8_t>(value_[2] >> 16));
    }
    void Advance()
    {
        for (int i = 0; i < 3; ++i)
            value_[i] += inc_[i];
    }

private:
    void Init(int i, uint8_t begin, uint8_t end, int64_t steps)
    {
        value_[i] = int64_t{begin} << 16;
        inc_[i] = ((int64_t{end} << 16) - (int64_t{begin} << 16)) / steps;
    }
    int64_t value_[3] = {};
    int64_t inc_[3] = {};
};

// A band keeps the colour it started with and takes further positions while
// the colour stays the same or it holds no more than `slack` positions.
class TBand {
public:
    explicit TBand(int32_t slack) : slack_(slack) {}
    bool Open() const { return count_ > 0; }
    TColor Color() const { return color_; }
    // Start takes the band's first position. With slack 3 the band then takes up to three more
    // positions of any colour, and past four only positions of its own colour. A closed band
    // (count 0) takes nothing.
    bool Takes(TColor color) const { return Open() && (color == color_ || count_ < slack_ + 1); }
    void Start(TColor color)
    {
        color_ = color;
        count_ = 1;
    }
    void Grow() { ++count_; }
    void Close() { count_ = 0; }

private:
    int32_t slack_;
    TColor color_ = 0;
    int32_t count_ = 0;
};

// Slack is the shortest band length minus one. Steps up to 8 give step - 1, so step 4 makes bands
// of at least 4 positions. Above 8 the slack shrinks as step grows, e.g. 255 / 16 = 15 and 255 /
// 32 = 7.
int32_t BandSlack(int32_t step, bool boxRings)
{
    if (step <= 8)
        return std::max(step, 1) - 1;
    return (boxRings ? 256 : 255) / step;
}

void FillBand(TCanvas& work, const TRect& rect, TColor color)
{
    if (IsRectEmpty(rect))
        return;
    work.Brush()->SetColor(color);
    work.FillRect(rect);
}

// Positions `from` down to `to` (from >= to); position p covers row p - 1
// (or column p - 1) of the strip; the first position gets `begin`.
void GradientLinearStrip(TCanvas& work, bool alongY, int32_t from, int32_t to, TColor begin, TColor end, int32_t step)
{
    if (from < to)
        return;
    // There is one ramp step per position, so the last position (`to`) stays one step short of
    // `end`.
    TColorRamp ramp(begin, end, from - to + 1);
    TBand band(BandSlack(step, false));
    int32_t bandFirst = from, last = from;
    auto flush = [&] {
        // Fills rows (or columns) last - 1 through bandFirst - 1. With from 4, to 1, slack 0 and
        // four distinct colours, bands are flushed as rows 3, 2 and 1, and the final flush paints
        // row 0.
        const TRect r = alongY ? Rect(0, last - 1, StripSize, bandFirst) : Rect(last - 1, 0, bandFirst, StripSize);
        FillBand(work, r, band.Color());
    };
    for (int32_t p = from; p >= to; --p) {
        const TColor color = ramp.Color();
        if (band.Takes(color)) {
            band.Grow();
        } else {
            if (band.Open())
                flush();
            band.Start(color);
            bandFirst = p;
        }
        last = p;
        ramp.Advance();
    }
    flush();
}

// Copies the strip beside itself, doubling it until it spans the bitmap.
void ReplicateGradientStrip(TCanvas& work, bool alongY, int32_t width, int32_t height)
{
    const int32_t extent = alongY ? width : height;
    for (int32_t done = StripSize; done < extent;) {
        // The filled part always runs from 0 to done, so a copy of up to done pixels has a full
        // source. Width 30 takes copies of 8 and then 14.
        const int32_t n = std::min(done, extent - done);
        if (alongY)
            work.BitBlt(done, 0, n, height, &work, 0, 0, SRCCOPY);
        else
            work.BitBlt(0, done, width, n, &work, 0, 0, SRCCOPY);
        done += n;
    }
}

void LinearGradient(TCanvas& work, TGradientDirection direction, int32_t width, int32_t height, TColor start,
                    TColor stop, int32_t step)
{
    // Horizontal directions vary along y, so their strip is 8 columns wide and is copied
    // rightwards.
    const bool alongY = direction == gdHorizontalEnd || direction == gdHorizontalCenter;
    const bool centred = direction == gdHorizontalCenter || direction == gdVerticalCenter;
    const int32_t extent = alongY ? height : width;
    // Centred gradients give both edges start and the middle stop. With extent 10, c is 5:
    // positions 6..1 run from stop at row 5 toward start at row 0, and positions 10..7 run from
    // start at row 9 toward stop at row 6.
    if (centred) {
        const int32_t c = extent / 2;
        GradientLinearStrip(work, alongY, c + 1, 1, stop, start, step);
        GradientLinearStrip(work, alongY, extent, c + 2, start, stop, step);
    } else {
        // Row or column extent - 1 gets stop, and position 1 ends one step short of start.
        GradientLinearStrip(work, alongY, extent, 1, stop, start, step);
    }
    ReplicateGradientStrip(work, alongY, width, height);
}

// L-shaped rings on the top-left quadrant, from the core around
// (cx, cy) out to the bitmap's corner.
void GradientBoxRings(TCanvas& work, TGradientDirection direction, int32_t width, int32_t height, TColor start,
                      TColor stop, int32_t step)
{
    // Only the top-left quadrant is drawn; cx and cy are its inner corner. The box kinds move the
    // core corner (ax, ay) out by a quarter of the width or height. n steps take x and y from
    // there to the bitmap corner. The ramp runs from stop to start, and k reaches n, so the
    // outermost ring ends on start, or within one of it per channel after truncation.
    const int32_t cx = (width - 1) / 2, cy = (height - 1) / 2;
    int32_t dx = 0, dy = 0;
    if (direction == gdHorizontalBox || direction == gdBigSquareBox)
        dx = width / 4;
    if (direction == gdVerticalBox || direction == gdBigSquareBox)
        dy = height / 4;
    const int32_t ax = cx - dx, ay = cy - dy;
    const int32_t n = std::max(ax, ay) + 1;
    const int64_t xStep = (int64_t{ax} << 16) / n, yStep = (int64_t{ay} << 16) / n;
    TColorRamp ramp(stop, start, n);
    TBand band(BandSlack(step, true));
    int32_t fromX = cx + 1, fromY = cy + 1, lastX = fromX, lastY = fromY;
    auto flush = [&] {
        // The two rects form an L between the previous inner corner (fromX, fromY) and the new
        // outer corner (lastX, lastY): a top bar out to cx and a left bar down to cy.
        FillBand(work, Rect(lastX, lastY, cx + 1, fromY), band.Color());
        FillBand(work, Rect(lastX, fromY, fromX, cy + 1), band.Color());
    };
    int64_t x = int64_t{ax} << 16, y = int64_t{ay} << 16;
    for (int32_t k = 0; k <= n; ++k) {
        const TColor color = ramp.Color();
        if (band.Takes(color)) {
            band.Grow();
        } else {
            if (band.Open()) {
                flush();
                fromX = lastX;
                fromY = lastY;
            }
            band.Start(color);
        }
        lastX = static_cast<int32_t>(x >> 16);
        lastY = static_cast<int32_t>(y >> 16);
        x -= xStep;
        y -= yStep;
        ramp.Advance();
    }
    flush();
}

// Copies the top-left quadrant, mirrored, into the other three.
void MirrorBoxQuadrant(TCanvas& work, int32_t width, int32_t height)
{
    // The negative extents flip each copy. First the quadrant goes upside down into the
    // bottom-left, then the whole left half goes mirrored into the right. With width 10, hw is 5
    // and p is 1, so 4 source columns are stretched over 6 columns ending at column 9.
    const int32_t hw = width / 2, hh = height / 2, p = hw % 2;
    work.StretchBlt(0, height - 1, hw + 1, -hh, &work, 0, 0, hw, hh, SRCCOPY);
    work.StretchBlt(width - 1, 0, -(hw + p), height, &work, 0, 0, hw - p, height, SRCCOPY);
}

void BoxGradient(TCanvas& work, TGradientDirection direction, int32_t width, int32_t height, TColor start, TColor stop,
                 int32_t step)
{
    // Equal colours, or a bitmap narrower than 5 or no taller than 4, get a plain fill in start.
    if (ColorToRGB(start) == ColorToRGB(stop) || width < 5 || height <= 4) {
        FillBand(work, Rect(0, 0, width, height), ColorToRGB(start));
        return;
    }
    if (direction == gdHorizontalBox || direction == gdSquareBox)
        FillBand(work, Rect(0, 0, width, height), ColorToRGB(start));
    GradientBoxRings(work, direction, width, height, start, stop, step);
    MirrorBoxQuadrant(work, width, height);
}

// Bands parallel to one diagonal, sweeping from one corner to the opposite
// one in two halves that meet on the other diagonal.
class TDiagonalBands {
public:
    // steps_ is the diagonal length plus one, and each half moves the corner point across the full
    // width and height in steps_ / 2 steps. Width 30 and height 40 give 51 steps, with 1.2 pixels
    // across and 1.6 down per step. The member order puts steps_ before ramp_ and the step fields
    // that read it.
    TDiagonalBands(TCanvas& work, int32_t width, int32_t height, bool up, TColor start, TColor stop, int32_t step)
        : work_(work), height_(height),
          steps_(static_cast<int32_t>(std::sqrt(double(width) * width + double(height) * height)) + 1),
          ramp_(up ? start : stop, up ? stop : start, steps_), band_(BandSlack(step, false)), x0_(up ? 0 : width),
          far_(up ? width : 0), xStep_((up ? 1 : -1) * ((int64_t{width} << 16) / std::max(steps_ / 2, 1))),
          yStep_((int64_t{height} << 16) / std::max(steps_ / 2, 1))
    {}

    void Draw()
    {
        // The halves share ramp_, so the second half continues the colours where the first
        // stopped.
        Half(false);
        Half(true);
    }

private:
    // The band from the previous corner points to the new ones.
    std::vector<TPoint> Quad(bool second, int32_t xPrev, int32_t yPrev, int32_t xNew, int32_t yNew) const
    {
        // The first half's bands lie between lines from the side edge at x0_ to the bottom edge.
        // The second half's bands run from the top edge to the far side.
        if (!second)
            return {{x0_, yNew}, {x0_, yPrev}, {xPrev, height_}, {xNew, height_}};
        return {{xNew, 0}, {xPrev, 0}, {far_, yPrev}, {far_, yNew}};
    }

    void Fill(const std::vector<TPoint>& points, TColor color)
    {
        work_.Brush()->SetColor(color);
        work_.Polygon(points);
    }

    void Half(bool second)
    {
        int64_t x = int64_t{x0_} << 16, y = int64_t{height_} << 16;
        int32_t fromX = x0_, fromY = height_, lastX = x0_, lastY = height_;
        band_.Close();
        auto flush = [&] {
            // Skipped when the corner point has not moved since the band began, since the quad
            // would have no area.
            if (lastX != fromX || lastY != fromY)
                Fill(Quad(second, fromX, fromY, lastX, lastY), band_.Color());
        };
        while (y - yStep_ >= 0) {
            x += xStep_;
            y -= yStep_;
            const TColor color = ramp_.Color();
            if (band_.Takes(color)) {
                band_.Grow();
            } else {
                if (band_.Open()) {
                    flush();
                    fromX = lastX;
                    fromY = lastY;
                }
                band_.Start(color);
            }
            lastX = static_cast<int32_t>(x >> 16);
            lastY = static_cast<int32_t>(y >> 16);
            ramp_.Advance();
        }
        if (band_.Open())
            flush();
        // The closing band reaches the diagonal (first half) or the far corner.
        const TColor color = ramp_.Color();
        // The first half's closing fill runs up to the diagonal from (x0_, 0) to (far_, height_),
        // which is where the second half starts. The second half's closing fill is the triangle at
        // the far top corner.
        if (!second)
            Fill({{x0_, 0}, {x0_, lastY}, {lastX, height_}, {far_, height_}}, color);
        else
            Fill({{far_, 0}, {lastX, 0}, {far_, lastY}}, color);
    }

    TCanvas& work_;
    int32_t height_, steps_;
    TColorRamp ramp_;
    TBand band_;
    int32_t x0_, far_;
    int64_t xStep_, yStep_;
};

void DiagonalGradient(TCanvas& work, TGradientDirection direction, int32_t width, int32_t height, TColor start,
                      TColor stop, int32_t step)
{
    if (ColorToRGB(start) == ColorToRGB(stop)) {
        FillBand(work, Rect(0, 0, width, height), ColorToRGB(start));
        return;
    }
    TDiagonalBands(work, width, height, direction == gdDiagonalUp, start, stop, step).Draw();
}

} // namespace

void DrawGradientFill(TCanvas& canvas, const TRect& rect, TGradientDirection direction, TColor start, TColor stop,
                      int32_t step)
{
    const int32_t width = rect.Width(), height = rect.Height();
    if (width <= 0 || height <= 0)
        return;
    // All helpers draw in the bitmap's zero-based coordinates, and the result is copied to the
    // rect's top-left corner. The clear pen keeps Polygon from outlining the bands.
    TBitmap bitmap(width, height);
    TCanvas& work = *bitmap.Canvas();
    work.Pen()->SetWidth(1);
    work.Pen()->SetStyle(psClear);
    work.SetCopyMode(SRCCOPY);
    work.Brush()->SetStyle(bsSolid);
    switch (direction) {
    case gdDiagonalUp:
    case gdDiagonalDown: DiagonalGradient(work, direction, width, height, start, stop, step); break;
    case gdHorizontalBox:
    case gdVerticalBox:
    case gdSquareBox:
    case gdBigSquareBox: BoxGradient(work, direction, width, height, start, stop, step); break;
    default: LinearGradient(work, direction, width, height, start, stop, step); break;
    }
    canvas.Draw(rect.Left, rect.Top, &bitmap);
}
