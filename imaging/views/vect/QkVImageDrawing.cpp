// Objects drawn permanently into a picture, through copies of the parts of
// it they reach: each object is first drawn where nothing of it is kept, to
// tell what it reaches by the very calls that draw it. Objects that reach a
// pixel of one another are drawn on one copy, in z-order, which holds the
// pixels they reach and no other: many objects over one part cost one copy
// of it, and objects far apart take no copy of what lies between them (a
// picture of another format than 24-bit colour converts the part around
// the objects of one copy). A copy is in 32-bit colour, its shapes drawn
// on its rows in place, and only the pixels the objects changed go back
// into the picture, each in the picture's own format (the nearest entry of
// its palette): every other sample stays exactly as it was, the low bytes
// of deep pixels and the inks of CMYK ones included. A copy is never cut
// into bands: the canvas's shapes come out exactly as on the whole picture
// only on a surface that holds as much of them as the whole picture does.

#include <algorithm>
#include <cstring>
#include <deque>
#include <numeric>
#include <vector>

#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/support/QkMemoryFailure.h"
#include "imaging/views/vect/QkVDrawing.h"
#include "imaging/views/vect/QkVObjectSet.h"
#include "imaging/views/vect/QkVWorkRows.h"
#include "platform/core/ScopeExit.h"
#include "platform/gfx/Bitmap.h"

namespace {

bool SameColour(const uint8_t* a, const uint8_t* b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

// The first of the `width` pixels from `x` on whose colour differs between
// `was` (24-bit) and `now` (`bytes` a pixel); `width` when none does. Eight
// pixels are held against each other at a time: most of what a thin object
// reaches it leaves as it was.
int32_t FirstChange(const uint8_t* was, const uint8_t* now, int32_t bytes, int32_t x, int32_t width)
{
    constexpr int32_t step = 8;
    for (; x + step <= width; x += step) {
        uint32_t differences = 0;
        for (int32_t i = x; i < x + step; ++i)
            differences |= uint32_t(was[3 * i] ^ now[bytes * i]) | uint32_t(was[3 * i + 1] ^ now[bytes * i + 1]) |
                uint32_t(was[3 * i + 2] ^ now[bytes * i + 2]);
        if (differences != 0)
            break;
    }
    while (x < width && SameColour(was + 3 * x, now + bytes * x))
        ++x;
    return x;
}

} // namespace

// The pixels the objects changed, written into the picture run by run: as
// they are into 24-bit colour, or in runs of one colour through the
// picture's own fill, which finds each colour in its format. The bytes they
// replace are kept, to be put back should a later part fail: `Length`
// bytes of row `Y` from byte `Offset`, one run's after the other's in
// `Was`, which grows by small blocks as the drawing goes on rather than by
// copies of all it holds.
struct TQkVObjectPainter::TWrittenRuns {
    struct TRun {
        int32_t Y;
        uint32_t Offset;
        uint32_t Length;
    };
    std::deque<TRun> Runs;
    std::deque<uint8_t> Was;
    // Asked once: a picture in a TBitmap store reads its format anew each
    // time.
    size_t Bits;
    bool AsTheyAre;

    explicit TWrittenRuns(TQkBitmap& image)
        : Bits(size_t(image.GetBitCount())), AsTheyAre(image.GetPixelFormat() == qk24RGB)
    {}

    // The pixels of a run of the drawing (`bytes` a pixel) that differ from
    // the run as it was (24-bit) go into the picture from column `left` of
    // its row `y`.
    void WriteBack(TQkBitmap& image, int32_t left, int32_t y, const uint8_t* was, const uint8_t* now, int32_t bytes,
                   int32_t width)
    {
        int32_t x = FirstChange(was, now, bytes, 0, width);
        while (x < width) {
            int32_t end = x + 1;
            while (end < width && !SameColour(was + 3 * end, now + bytes * end) &&
                   (AsTheyAre || SameColour(now + bytes * end, now + bytes * x)))
                ++end;
            Keep(image, y, left + x, left + end);
            if (AsTheyAre) {
                CopyColourRow(now + bytes * x, bytes, image.GetScanline(y) + 3 * size_t(left + x), 3, end - x);
            } else {
                const uint8_t* pixel = now + bytes * x;
                image.FillRect(left + x, y, left + end - 1, y, image.ColorFillValue(RGB(pixel[2], pixel[1], pixel[0])));
            }
            x = FirstChange(was, now, bytes, end, width);
        }
    }
    // Puts every run back, the last first.
    void PutBack(TQkBitmap& image) const
    {
        auto end = Was.end();
        for (auto run = Runs.rbegin(); run != Runs.rend(); ++run) {
            const auto begin = end - std::ptrdiff_t(run->Length);
            std::copy(begin, end, image.GetScanline(run->Y) + run->Offset);
            end = begin;
        }
    }

private:
    // Keeps the bytes that hold pixels `left` to `right` (exclusive) of row
    // y. The run holds no byte until its bytes are kept whole, so that, when
    // keeping them fails, every run finds its own bytes on the way back.
    void Keep(TQkBitmap& image, int32_t y, int32_t left, int32_t right)
    {
        const size_t offset = size_t(left) * Bits / 8, end = (size_t(right) * Bits + 7) / 8;
        const uint8_t* row = image.GetScanline(y);
        TRun& run = Runs.emplace_back(TRun{y, uint32_t(offset), 0});
        Was.insert(Was.end(), row + offset, row + end);
        run.Length = uint32_t(end - offset);
    }
};

// Objects that reach a pixel of one another, in z-order, what each
// reaches in the picture (right and bottom outside), whole and in pieces,
// and the part of the picture around them all, its corner on the brush
// patterns' grid.
struct TQkVObjectPainter::TWindow {
    std::vector<int32_t> Handles;
    std::vector<TRect> Reaches;
    std::vector<std::vector<TRect>> Pieces;
    TRect Part;
};

namespace {

// Copies start on multiples of this, so that brush patterns lie on them as
// they lie on the whole picture.
constexpr int32_t WindowAlign = 16;

TRect AlignedCorner(TRect part)
{
    part.Left -= part.Left % WindowAlign;
    part.Top -= part.Top % WindowAlign;
    return part;
}

// Sets of objects, joined two by two: each set is named by one member.
class TJoinedSets {
public:
    explicit TJoinedSets(size_t count) : parents_(count) { std::iota(parents_.begin(), parents_.end(), size_t{0}); }
    size_t Name(size_t member)
    {
        while (parents_[member] != member)
            member = parents_[member] = parents_[parents_[member]];
        return member;
    }
    void Join(size_t a, size_t b) { parents_[Name(a)] = Name(b); }

private:
    std::vector<size_t> parents_;
};

// Joins the reaches that share a pixel, sweeping down the picture with the
// reaches that cross the current row.
void JoinOverlapping(const std::vector<TRect>& reaches, TJoinedSets& sets)
{
    std::vector<size_t> byTop(reaches.size());
    std::iota(byTop.begin(), byTop.end(), size_t{0});
    std::sort(byTop.begin(), byTop.end(), [&](size_t a, size_t b) { return reaches[a].Top < reaches[b].Top; });
    std::vector<size_t> crossing;
    for (const size_t i : byTop) {
        std::erase_if(crossing, [&](size_t j) { return reaches[j].Bottom <= reaches[i].Top; });
        for (const size_t j : crossing)
            if (reaches[j].Left < reaches[i].Right && reaches[i].Left < reaches[j].Right)
                sets.Join(i, j);
        crossing.push_back(i);
    }
}

} // namespace

bool TQkVObjectPainter::DrawObjectsToBitmap(TQkBitmap& image, bool antiAlias, int32_t hobj)
{
    const bool wasFast = FastDrawing;
    FastDrawing = false;
    drawingIntoImage_ = antiAlias;
    tracingOutlines_ = true;
    // Also when memory runs out midway, the view draws as it did.
    const TScopeExit restore([&] {
        drawingIntoImage_ = false;
        tracingOutlines_ = false;
        FastDrawing = wasFast;
    });
    if (settings_.HideObjects || image.IsEmpty())
        return true;
    // Memory that runs out anywhere, the measuring and the copies included,
    // fails the call, the picture put back as it was.
    bool drawn = false;
    return FinishesWithinMemory([&] { drawn = DrawThroughCopies(image, antiAlias, HandlesToDraw(hobj)); }) && drawn;
}

bool TQkVObjectPainter::DrawThroughCopies(TQkBitmap& image, bool antiAlias, const std::vector<int32_t>& handles)
{
    const TWindowDrawing drawing = DrawThroughWindows(image, antiAlias, WindowsOf(image, antiAlias, handles));
    if (drawing != TWindowDrawing::Overflowed)
        return drawing == TWindowDrawing::Drawn;
    // An object reached past what it reached when measured: all of them
    // through one copy of the whole picture, which nothing drawn on it
    // reaches past.
    return DrawThroughWindows(image, antiAlias, {WholePicture(image, handles)}) == TWindowDrawing::Drawn;
}

// Should a window fail, or an object reach past what it was measured to
// reach, the pixels written back are put back; so too when a step of the
// drawing found no room and, having no way to say so, left its part
// undrawn. One copy's memory serves every window in turn.
TQkVObjectPainter::TWindowDrawing TQkVObjectPainter::DrawThroughWindows(TQkBitmap& image, bool antiAlias,
                                                                        const std::vector<TWindow>& windows)
{
    const TQkShortageWatch shortage;
    TWrittenRuns written(image);
    TBitmap work;
    try {
        for (const TWindow& window : windows)
            if (const TWindowDrawing drawing = DrawThroughWindow(image, antiAlias, window, work, written);
                drawing != TWindowDrawing::Drawn || shortage.Noted()) {
                written.PutBack(image);
                return drawing == TWindowDrawing::Drawn ? TWindowDrawing::Failed : drawing;
            }
    } catch (...) {
        written.PutBack(image);
        throw;
    }
    return TWindowDrawing::Drawn;
}

bool TQkVObjectPainter::ApplicationDraws(const std::vector<int32_t>& handles)
{
    return OnBeforeDrawObject || OnAfterDrawObject || std::any_of(handles.begin(), handles.end(), [&](int32_t h) {
               return objects_.GetObjectRecord(h)->Kind == qkvkUserObject;
           });
}

TQkVObjectPainter::TWindow TQkVObjectPainter::WholePicture(TQkBitmap& image, const std::vector<int32_t>& handles)
{
    const TRect whole{0, 0, image.GetWidth(), image.GetHeight()};
    return {handles, std::vector<TRect>(handles.size(), whole),
            std::vector<std::vector<TRect>>(handles.size(), {whole}), whole};
}

std::vector<TQkVObjectPainter::TWindow> TQkVObjectPainter::WindowsOf(TQkBitmap& image, bool antiAlias,
                                                                     const std::vector<int32_t>& handles)
{
    if (ApplicationDraws(handles))
        return {WholePicture(image, handles)};
    const TRect picture{0, 0, image.GetWidth(), image.GetHeight()};
    std::vector<TRect> reaches;
    std::vector<std::vector<TRect>> pieces;
    std::vector<int32_t> reaching;
    {
        // Measuring draws nothing: the counters stay as they are.
        const TScopeExit counters([this, drawn = DrawnObjects, direct = DirectPaths, composited = CompositedPaths] {
            DrawnObjects = drawn;
            DirectPaths = direct;
            CompositedPaths = composited;
        });
        for (const int32_t handle : handles)
            if (const TRect reach = IntersectRect(MeasuredReach(handle, antiAlias), picture); !IsRectEmpty(reach)) {
                reaches.push_back(reach);
                pieces.push_back(reachPieces_);
                reaching.push_back(handle);
            }
    }
    TJoinedSets sets(reaches.size());
    JoinOverlapping(reaches, sets);
    // Windows in the order of their first objects, each in z-order.
    std::vector<TWindow> windows;
    std::vector<size_t> windowOf(reaches.size(), SIZE_MAX);
    for (size_t i = 0; i < reaches.size(); ++i) {
        size_t& window = windowOf[sets.Name(i)];
        if (window == SIZE_MAX) {
            window = windows.size();
            windows.emplace_back();
        }
        TWindow& joined = windows[window];
        joined.Handles.push_back(reaching[i]);
        joined.Reaches.push_back(reaches[i]);
        joined.Pieces.push_back(std::move(pieces[i]));
        joined.Part = UnionRect(joined.Part, reaches[i]);
    }
    for (TWindow& window : windows)
        window.Part = AlignedCorner(window.Part);
    return windows;
}

// What an object reaches in picture coordinates (right and bottom
// outside), from drawing it on a single pixel: the calls that draw it for
// real tell it.
TRect TQkVObjectPainter::MeasuredReach(int32_t handle, bool antiAlias)
{
    if (!measure_)
        measure_ = std::make_unique<TBitmap>(1, 1, pf24bit);
    DrawHandles({handle}, antiAlias, TQkVMapping(), nullptr, *measure_);
    return reach_;
}

// The window's objects are drawn on `work`, a copy of the pixels they
// reach, which, as the picture held them in 24-bit colour (its own rows, or
// a converted copy of the window's part), tell what the objects changed.
TQkVObjectPainter::TWindowDrawing TQkVObjectPainter::DrawThroughWindow(TQkBitmap& image, bool antiAlias,
                                                                       const TWindow& window, TBitmap& work,
                                                                       TWrittenRuns& written)
{
    const TRect& part = window.Part;
    const int32_t width = part.Width(), height = part.Height();
    const bool colour = image.GetPixelFormat() == qk24RGB;
    TQkBitmap converted;
    if (!colour) {
        converted.SetLocation(qkMemory);
        if (!converted.Allocate(width, height, image.GetPixelFormat()))
            return TWindowDrawing::Failed;
        image.CopyPaletteTo(&converted);
        image.CopyRectTo(converted, part.Left, part.Top, 0, 0, width, height);
        if (!converted.SetPixelFormat(qk24RGB))
            return TWindowDrawing::Failed;
    }
    const auto was = [&](int32_t y, int32_t x) {
        return (colour ? image.GetScanline(part.Top + y) + 3 * size_t(part.Left) : converted.GetScanline(y)) +
            3 * size_t(x);
    };
    std::vector<std::vector<TRect>> pieces;
    for (const std::vector<TRect>& measured : window.Pieces) {
        pieces.emplace_back();
        for (const TRect& piece : measured)
            pieces.back().push_back(OffsetRect(piece, -part.Left, -part.Top));
    }
    const std::vector<TRowRuns> runs = RunsOfRectangles(pieces, width, height);
    const bool application = ApplicationDraws(window.Handles);
    ReshapeForWork(work, width, height, application ? pf24bit : pf32bit, runs);
    const int32_t bytes = work.BitCount() / 8;
    for (int32_t y = 0; y < height; ++y)
        for (const auto& [left, right] : runs[size_t(y)])
            CopyColourRow(was(y, left), 3, work.ScanLine(y) + bytes * left, bytes, right - left);
    inPlace_ = application ? nullptr : &work;
    const TScopeExit drawnOn([this] { inPlace_ = nullptr; });
    const TQkVMapping intoWindow([&](int32_t x) { return x - part.Left; }, [&](int32_t y) { return y - part.Top; }, 1.0,
                                 1.0);
    // What each object drew must lie in what it was measured to reach, the
    // pixels copied for it, where the picture's own edges do not cut it:
    // the same pieces, or pieces the copied runs hold.
    const TRect picture{0, 0, image.GetWidth(), image.GetHeight()};
    for (size_t i = 0; i < window.Handles.size(); ++i) {
        DrawHandles({window.Handles[i]}, antiAlias, intoWindow, nullptr, work);
        const TRect reached = IntersectRect(OffsetRect(reach_, part.Left, part.Top), picture);
        if (IsRectEmpty(reached))
            continue;
        if (IntersectRect(reached, window.Reaches[i]) != reached ||
            (reachPieces_ != pieces[i] && !RunsHold(runs, width, reachPieces_)))
            return TWindowDrawing::Overflowed;
    }
    for (int32_t y = 0; y < height; ++y)
        for (const auto& [left, right] : runs[size_t(y)])
            written.WriteBack(image, part.Left + left, part.Top + y, was(y, left), work.ScanLine(y) + bytes * left,
                              bytes, right - left);
    return TWindowDrawing::Drawn;
}
