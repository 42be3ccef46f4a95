/*
 * Lays out and paints the control's text. RenderText frames the box, then takes lines from
 * MeasureLine, which wraps and measures using the per-character cache in layout_, and PlaceLine,
 * which aligns them, records each character's X and line top in layout_ and queues glyphs. The
 * text-end cell and caret are placed next, the glyphs drawn, and ScaleLayout converts the recorded
 * places to zoomed pixels. Places are computed unzoomed; zoom is applied only when drawing and in
 * ScaleLayout, so that call must come last. Paint runs all this into an off-screen bitmap and
 * copies it to the control.
 */
#include <algorithm>

#include "imaging/core/render/QkCanvas.h"
#include "imaging/views/textedit/QkTextControl.h"
#include "platform/core/Strings.h"
#include "platform/core/Types.h"
#include "platform/gfx/Canvas.h"

namespace {

// Trailing spaces and breaks are left out of a line's width for alignment.
bool IsBlank(char32_t c) { return c == U' ' || c == U'\n'; }

} // namespace

// Line of the layout: [Start, End) with its tallest height, leading and
// descent.
struct TQkTextControl::TLine {
    int32_t Start = 0;
    int32_t End = 0;
    int32_t Height = 0;
    int32_t Leading = 0;
    int32_t Descent = 0;
    // Set when a character cannot fit even on an empty line; RenderText stops laying out there.
    bool StopsLayout = false;
};

TQkCharMetrics TQkTextControl::MeasureChar(int32_t index)
{
    TCharLayout& cached = layout_[index];
    // A cell with both width and height zero counts as not yet measured, so a character whose real
    // size is 0 by 0 is measured on every call.
    if (cached.Width != 0 || cached.Height != 0)
        return {cached.Width, cached.Height, cached.Leading, cached.Descent};
    TFont font;
    RunToFont(singleFormat_ ? DefaultRun() : CharRun(index), font);
    const char32_t c = chars_[index];
    // Control codes up to 30 and DEL are measured as a space.
    TQkCharMetrics metrics = measurer_->Measure(c <= 30 || c == 127 ? U' ' : c, font);
    // A fixed height replaces the measured one and zeroes leading and descent, so every line gets
    // the same height and baseline offset.
    if (fixedCharHeight_ != 0)
        metrics = {metrics.Width, fixedCharHeight_, 0, 0};
    cached.Width = metrics.Width;
    cached.Height = metrics.Height;
    cached.Leading = metrics.Leading;
    cached.Descent = metrics.Descent;
    return metrics;
}

void TQkTextControl::ApplyRun(TCanvas& canvas, const TQkFormatRun& given, bool selected) const
{
    const TQkFormatRun run = singleFormat_ ? DefaultRun() : given;
    // The glyphs go out in the font they were measured in, made afresh from
    // the run: nothing the canvas kept from what was drawn before (a turned
    // text's orientation, another quality or pitch) carries over.
    TFont font;
    RunToFont(run, font);
    // The run's height is scaled by zoom_ and truncated: 12 at zoom 1.5 gives 18.
    font.SetHeight(static_cast<int32_t>(Trunc(run.FontHeight * zoom_)));
    // In monochrome drawing the canvas's current font color is kept and the brush color is not
    // set.
    if (monochromeDraw_)
        font.SetColor(canvas.Font()->Color());
    canvas.Font()->Assign(&font);
    if (!monochromeDraw_)
        canvas.Brush()->SetColor(run.BackColor);
    canvas.Brush()->SetStyle(static_cast<TBrushStyle>(run.BackStyle));
    if (selected) {
        // Selection inverts both colors within 24 bits, white 0xFFFFFF becoming 0x000000, over a
        // solid brush so the highlight always fills.
        canvas.Font()->SetColor(~canvas.Font()->Color() & 0xFFFFFF);
        canvas.Brush()->SetColor(~canvas.Brush()->Color() & 0xFFFFFF);
        canvas.Brush()->SetStyle(bsSolid);
    }
}

void TQkTextControl::RenderText(TQkCanvas& canvas, int32_t x, int32_t y, int32_t width, int32_t height)
{
    // Areas of one pixel or less draw nothing and leave the layout unchanged.
    if (width <= 1 || height <= 1)
        return;
    collectedText_.clear();
    canvas.Pen().SetWidth(1);
    canvas.Pen().SetColor(monochromeDraw_ ? defaultFont_.Color() : framePen_.Color());
    canvas.Pen().SetStyle(framePen_.Style());
    canvas.Brush().SetColor(boxBrush_.Color());
    canvas.Brush().SetStyle(boxBrush_.Style());
    // The frame is drawn zoomed, while width and height stay unzoomed for the layout below.
    canvas.Rectangle(x, y, x + static_cast<int32_t>(Round(width * zoom_)),
                     y + static_cast<int32_t>(Round(height * zoom_)));
    canvas.Pen().SetStyle(psSolid);

    // Margins are percentages of the area, and the text area is inset one pixel on each side for
    // the frame: width 200 with 10% left and 5% right gives w = 200 - 10 - 20 - 2 = 168 and ox =
    // 20 + 1 = 21.
    const int32_t w = static_cast<int32_t>(Trunc(width - width * marginRight_ / 100 - width * marginLeft_ / 100)) - 2;
    const int32_t h =
        static_cast<int32_t>(Trunc(height - height * marginBottom_ / 100 - height * marginTop_ / 100)) - 2;
    const int32_t ox = static_cast<int32_t>(Trunc(width * marginLeft_ / 100)) + 1;
    const int32_t oy = static_cast<int32_t>(Trunc(height * marginTop_ / 100)) + 1;
    const TRect clip{x + ox, y + oy, x + ox + static_cast<int32_t>(Trunc(w * zoom_)),
                     y + oy + static_cast<int32_t>(Trunc(h * zoom_))};

    std::vector<TGlyph> glyphs;
    int32_t lineTop = 0;
    int32_t lastDescent = 0;
    int32_t lastHeight = 0;
    bool stopped = false;
    for (int32_t start = 0; start < TextLength() && !stopped;) {
        const TLine line = MeasureLine(start, w);
        if (line.StopsLayout)
            break;
        // Each line's baseline lies its height, less its leading, below its top.
        const int32_t baseline = y + oy + lineTop + line.Height - line.Leading;
        // With autoHeight_, a line whose descent falls below the text area grows the control to
        // fit it and ends this pass.
        if (autoHeight_ && Visible() && HasParent() && baseline + line.Descent > y + oy + h) {
            SetHeight(static_cast<int32_t>(Trunc((baseline + line.Descent + line.Height) * zoom_)));
            stopped = true;
            break;
        }
        stopped = PlaceLine(line, x, y, ox, oy, w, h, lineTop, baseline, glyphs);
        lastHeight = line.Height;
        lastDescent = line.Descent;
        lineTop += line.Height + lineSpacing_;
        start = line.End;
    }
    // The end cell and caret are placed from the unzoomed layout, glyphs are drawn with their own
    // zoom, and only then are the stored places scaled.
    PlaceTextEnd(ox, oy, lineTop);
    PlaceCaret(ox, oy, lastHeight);
    DrawGlyphs(canvas, glyphs, x, y, clip);
    ScaleLayout();
    // When layout ran to the end, autoHeight_ also grows the control if the caret reaches below
    // the text area.
    if (!stopped && autoHeight_ && Visible() && HasParent() &&
        caretY_ + caretHeight_ > static_cast<int32_t>(Trunc(h * zoom_)))
        SetHeight(caretY_ + caretHeight_ + lastDescent);
}

TQkTextControl::TLine TQkTextControl::MeasureLine(int32_t start, int32_t w)
{
    TLine line;
    line.Start = start;
    int32_t x = 0;
    int32_t lastSpace = -1;
    int32_t i = start;
    // Widths add up from the line start until a break, which stays on this line, or until the next
    // character would leave less than 2 pixels. The line then wraps after its last space, or at
    // that character if there is none. With w = 50 and widths of 10, "abc de" fits a, b, c and the
    // space (x = 40), then d gives 40 + 10 + 2 >= 50 and the line is [0, 4).
    for (; i < TextLength(); ++i) {
        const TQkCharMetrics metrics = MeasureChar(i);
        if (chars_[i] == U'\n') {
            ++i;
            break;
        }
        if (x + metrics.Width + 2 >= w) {
            if (i == start) {
                // A character wider than the text area on an empty line ends
                // the layout: it could never be placed.
                line.StopsLayout = true;
                return line;
            }
            i = lastSpace >= 0 ? lastSpace + 1 : i;
            break;
        }
        x += metrics.Width;
        if (chars_[i] == U' ')
            lastSpace = i;
    }
    line.End = i;
    // The line's height, leading and descent are the largest of its characters'.
    for (int32_t k = start; k < line.End; ++k) {
        const TQkCharMetrics metrics = MeasureChar(k);
        line.Height = std::max(line.Height, metrics.Height);
        line.Leading = std::max(line.Leading, metrics.Leading);
        line.Descent = std::max(line.Descent, metrics.Descent);
    }
    return line;
}

bool TQkTextControl::PlaceLine(const TLine& line, int32_t x, int32_t y, int32_t ox, int32_t oy, int32_t w, int32_t h,
                               int32_t lineTop, int32_t baseline, std::vector<TGlyph>& glyphs)
{
    // Trailing blanks are left out of the width that alignment uses; the alignment comes from the
    // last visible character's run.
    int32_t last = line.End - 1;
    while (last >= line.Start && IsBlank(chars_[last]))
        --last;
    int32_t end = 0;
    for (int32_t k = line.Start; k <= last; ++k)
        end += layout_[k].Width;
    const uint8_t alignment = singleFormat_ ? defaultAlignment_ : CharRun(std::max(last, line.Start)).Alignment;
    const bool paragraphEnd = line.End >= TextLength() || chars_[line.End - 1] == U'\n';
    int32_t startX = 0;
    double factor = 1.0;
    if (alignment == paRight)
        startX = w - end - 1;
    else if (alignment == paCenter)
        startX = (w - end) / 2;
    else if (alignment == paJustify && !paragraphEnd)
        factor = static_cast<double>(w) / (end + 1);

    int32_t sum = 0;
    int32_t previousEnd = startX;
    for (int32_t i = line.Start; i < line.End; ++i) {
        const int32_t charX = startX + static_cast<int32_t>(Trunc(sum * factor));
        // Each pixel column between the previous character's right edge and this one gets a space
        // glyph, so stretched gaps take the run's background and selection colors.
        for (int32_t gap = previousEnd; gap < charX; ++gap)
            glyphs.push_back({x + ox + gap, baseline, U' ', i});
        glyphs.push_back({x + ox + charX, baseline, chars_[i], i});
        // Places are stored relative to the control, without x and y, and stay unzoomed until
        // ScaleLayout.
        layout_[i].X = ox + charX;
        layout_[i].LineY = oy + lineTop;
        sum += layout_[i].Width;
        previousEnd = charX + layout_[i].Width;
        // When collecting text, a line whose baseline is below the text area stops the whole
        // layout after its first character is placed and adds nothing; each line that fits adds a
        // newline.
        if (collectText_) {
            if (baseline > y + oy + h)
                return true;
            collectedText_ += Utf8Encode(chars_[i]);
        }
    }
    if (collectText_)
        collectedText_ += "\n";
    return false;
}

// The end of the text is a place of its own, where the caret and the line
// moves can go: after the last character, or at the start of the empty line
// after a final line break.
void TQkTextControl::PlaceTextEnd(int32_t ox, int32_t oy, int32_t nextLineTop)
{
    const int32_t n = TextLength();
    TCharLayout& end = layout_[n];
    if (n == 0) {
        end.X = ox;
        end.LineY = oy;
    } else if (layout_[n - 1].X < 0) {
        end.X = end.LineY = -1;
    } else if (chars_[n - 1] == U'\n') {
        end.X = ox;
        end.LineY = oy + nextLineTop;
    } else {
        end.X = layout_[n - 1].X + layout_[n - 1].Width;
        end.LineY = layout_[n - 1].LineY;
    }
}

void TQkTextControl::PlaceCaret(int32_t ox, int32_t oy, int32_t lastHeight)
{
    const int32_t n = TextLength();
    if (n == 0) {
        TFont font;
        RunToFont(DefaultRun(), font);
        caretX_ = ox;
        caretY_ = oy;
        // Empty text takes the caret height from the fixed height, or else from a space in the
        // default run.
        caretHeight_ = fixedCharHeight_ != 0 ? fixedCharHeight_ : measurer_->Measure(U' ', font).Height;
    } else if (layout_[caretIndex_].X >= 0) {
        caretX_ = layout_[caretIndex_].X;
        caretY_ = layout_[caretIndex_].LineY;
        // At the end after a final break the caret is on the empty last line, whose height is
        // taken from the last laid-out line.
        const bool afterBreak = caretIndex_ == n && chars_[n - 1] == U'\n';
        caretHeight_ = afterBreak ? lastHeight : LineHeightAt(std::min(caretIndex_, n - 1));
    } else if (caretIndex_ > 0 && layout_[caretIndex_ - 1].X >= 0) {
        const int32_t before = caretIndex_ - 1;
        if (chars_[before] == U'\n') {
            caretX_ = ox;
            caretY_ = layout_[before].LineY + LineHeightAt(before) + lineSpacing_;
            caretHeight_ = lastHeight;
        } else {
            caretX_ = layout_[before].X + layout_[before].Width;
            caretY_ = layout_[before].LineY;
            caretHeight_ = LineHeightAt(before);
        }
    }
}

int32_t TQkTextControl::LineHeightAt(int32_t index) const
{
    int32_t height = 0;
    // Every character on the same line top counts, so this scans the whole text.
    for (size_t i = 0; i < chars_.size(); ++i)
        if (layout_[i].LineY == layout_[index].LineY)
            height = std::max(height, layout_[i].Height);
    return height;
}

void TQkTextControl::DrawGlyphs(TQkCanvas& canvas, const std::vector<TGlyph>& glyphs, int32_t x, int32_t y,
                                const TRect& clip)
{
    TCanvas& target = *canvas.GetHandle();
    const uint32_t savedAlign = target.TextAlign();
    // Saving the device state keeps the clip from outlasting the drawing; baseline alignment
    // matches the baselines PlaceLine computed.
    const int state = target.SaveDC();
    target.IntersectClipRect(clip.Left, clip.Top, clip.Right, clip.Bottom);
    target.SetTextAlign(TA_BASELINE | TA_LEFT);
    for (const TGlyph& glyph : glyphs) {
        const bool selected = glyph.Index >= selStart_ && glyph.Index < selEnd_;
        ApplyRun(target, CharRun(glyph.Index), selected);
        // Positions are zoomed relative to the area origin, as the frame is.
        const int32_t gx = x + static_cast<int32_t>(Trunc((glyph.X - x) * zoom_));
        const int32_t gy = y + static_cast<int32_t>(Trunc((glyph.Baseline - y) * zoom_));
        // A break is drawn as a space so a selected break shows as inverted.
        canvas.TextOut(gx, gy, glyph.Character == U'\n' ? std::string(" ") : Utf8Encode(glyph.Character));
    }
    target.RestoreDC(state);
    target.SetTextAlign(savedAlign);
}

void TQkTextControl::ScaleLayout()
{
    if (zoom_ != 1.0) {
        for (TCharLayout& cell : layout_) {
            // Unplaced cells keep their negative marker.
            if (cell.X >= 0)
                cell.X = static_cast<int32_t>(Trunc(cell.X * zoom_));
            if (cell.LineY >= 0)
                cell.LineY = static_cast<int32_t>(Trunc(cell.LineY * zoom_));
        }
        caretX_ = static_cast<int32_t>(Trunc(caretX_ * zoom_));
        caretY_ = static_cast<int32_t>(Trunc(caretY_ * zoom_));
        caretHeight_ = static_cast<int32_t>(Trunc(caretHeight_ * zoom_));
    }
    // The caret's cell takes the caret's place even when PlaceCaret derived it from the previous
    // character, so moves that read layout_ start from where the caret is drawn.
    layout_[caretIndex_].X = caretX_;
    layout_[caretIndex_].LineY = caretY_;
}

void TQkTextControl::PaintBufferBackground()
{
    TCanvas& buffer = *bufferBitmap_->Canvas();
    const TRect area{0, 0, bufferBitmap_->Width(), bufferBitmap_->Height()};
    TBitmap* background = backgroundSource_ ? backgroundSource_() : nullptr;
    // Unless the brush is solid, the piece of the background bitmap at the control's position is
    // copied in first, so a hatched or clear box shows what lies behind; a clear brush skips the
    // fill.
    if (boxBrush_.Style() != bsSolid && background)
        buffer.CopyRect(area, background->Canvas(), {Left(), Top(), Left() + area.Right, Top() + area.Bottom});
    if (boxBrush_.Style() != bsClear) {
        buffer.Brush()->Assign(&boxBrush_);
        buffer.FillRect(area);
    }
}

void TQkTextControl::Paint()
{
    if (!Visible() || !HasParent())
        return;
    // The buffer follows the client size.
    if (bufferBitmap_->Width() != ClientWidth() || bufferBitmap_->Height() != ClientHeight())
        bufferBitmap_->SetSize(ClientWidth(), ClientHeight());
    PaintBufferBackground();
    {
        TQkCanvas canvas(*bufferBitmap_->Canvas(), true, false);
        // The area is the client size divided by zoom, so once zoomed the layout fills the client
        // area.
        RenderText(canvas, 0, 0, static_cast<int32_t>(Trunc(ClientWidth() / zoom_)),
                   static_cast<int32_t>(Trunc(ClientHeight() / zoom_)));
    }
    Canvas()->Draw(0, 0, bufferBitmap_.get());
    // The caret is placed after painting, from the place this pass just computed.
    PlaceSystemCaret();
}
