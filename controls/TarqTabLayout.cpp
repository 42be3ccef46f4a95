// Geometry of the tab control. The layout works in strip coordinates (x
// along the strip, y across it, 0 at the strip's outer edge) and maps to the
// control only at the end, so one set of rules serves every orientation.

#include <algorithm>
#include <cstdlib>

#include "controls/TarqTabButtons.h"
#include "controls/TarqTabControl.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ScopeExit.h"

namespace {

// Larger takes the maximum of each component separately.
TSize Larger(TSize a, TSize b) { return {std::max(a.cx, b.cx), std::max(a.cy, b.cy)}; }

// Mapping strip corners onto bottom, left or right orientations can flip an axis, so the corners
// are reordered here.
TRect Normalized(TRect r)
{
    if (r.Left > r.Right)
        std::swap(r.Left, r.Right);
    if (r.Top > r.Bottom)
        std::swap(r.Top, r.Bottom);
    return r;
}

} // namespace

// ---- Caption measurement ------------------------------------------------------------------

std::vector<std::string> TTarqCustomTabControl::SplitLines(const std::string& caption)
{
    std::vector<std::string> lines;
    size_t start = 0;
    // Lines are split only on CR LF, and a lone LF stays inside a line. For example, "A\r\nB"
    // gives {"A","B"} and "A\r\n" gives {"A"}. An empty caption gives no lines, so it measures as
    // zero.
    while (start < caption.size()) {
        const size_t end = caption.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(caption.substr(start));
            break;
        }
        lines.push_back(caption.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

std::string TTarqCustomTabControl::StripAccelerator(const std::string& line)
{
    const size_t amp = line.find('&');
    // Only the first '&' is removed, and a trailing '&' is kept. For example, "&File" gives "File"
    // and "&&" gives "&".
    if (amp == std::string::npos || amp + 1 == line.size())
        return line;
    return line.substr(0, amp) + line.substr(amp + 1);
}

std::unique_ptr<TFont> TTarqCustomTabControl::TabFontFor(bool bold) const
{
    // The caller owns a fresh copy of tabFont_, so making it bold never changes tabFont_ itself.
    auto font = std::make_unique<TFont>();
    font->Assign(&tabFont_);
    if (bold)
        font->SetStyle(font->Style().Include(fsBold));
    return font;
}

TSize TTarqCustomTabControl::MeasureText(const std::string& text, bool horizontal)
{
    // When boldCurrentTab_ is set, every caption is measured in bold, so a tab's size is the same
    // whether or not it is current.
    const std::unique_ptr<TFont> font = TabFontFor(boldCurrentTab_);
    TSize size{0, 0};
    for (const std::string& line : SplitLines(text)) {
        TSize extent = measurer_->LineExtent(*font, StripAccelerator(line));
        // For vertical text the extent is turned and the lines stack along x. For example, two
        // lines of 40×12 give {40,24} for horizontal text and {24,40} for vertical text.
        if (!horizontal)
            std::swap(extent.cx, extent.cy);
        if (horizontal) {
            size.cx = std::max(size.cx, extent.cx);
            size.cy += extent.cy;
        } else {
            size.cx += extent.cx;
            size.cy = std::max(size.cy, extent.cy);
        }
    }
    return size;
}

TSize TTarqCustomTabControl::MinimumTabSize()
{
    // The minimum spans "AAA" for round corners and "A" otherwise. The cross size is the absolute
    // font height, because a negative Height is a valid font setting.
    const std::string sample = tabStyle_ == tsRoundCorners ? "AAA" : "A";
    const TSize measured = MeasureText(sample, !VerticalText());
    const int32_t fontHeight = std::abs(tabFont_.Height());
    if (!VerticalText())
        return {measured.cx, fontHeight};
    return {fontHeight, measured.cy};
}

TSize TTarqCustomTabControl::ImageSize(int32_t index) const
{
    // The image size is zero when there is no image list or the tab's ImageIndex is -1.
    if (!images_ || tabs_.Item(index)->ImageIndex == -1)
        return {0, 0};
    return {images_->Width(), images_->Height()};
}

TSize TTarqCustomTabControl::ContentSize(int32_t index)
{
    const TTarqTabData& tab = *tabs_.Item(index);
    if (!tab.Visible)
        return {0, 0};
    const TSize image = ImageSize(index);
    const TSize text = tab.Caption.empty() ? TSize{0, 0} : MeasureText(tab.Caption, !VerticalText());
    TSize size;
    // The image and caption are combined according to imagePosition_. For example, an image of
    // 16×16, text of 50×13, a margin of 4 and ipLeft give {70,16}. The margin is added even when
    // the image size is zero. ipStretch counts only the text.
    switch (imagePosition_) {
    case ipLeft:
    case ipRight: size = {imageMargin_ + image.cx + text.cx, std::max(image.cy, text.cy)}; break;
    case ipTop:
    case ipBottom: size = {std::max(image.cx, text.cx), imageMargin_ + image.cy + text.cy}; break;
    case ipBack: size = Larger(image, text); break;
    case ipStretch: size = text; break;
    }
    const TSize minimum = MinimumTabSize();
    // The minimum applies only to a dimension with no fixed tab size.
    if (tabWidth_ == 0)
        size.cx = std::max(size.cx, minimum.cx);
    if (tabHeight_ == 0)
        size.cy = std::max(size.cy, minimum.cy);
    return size;
}

// Slanted styles overlap their neighbours by part of v (half of it, or all of it for double
// slant). The other styles use the fixed tabOverlap_.
int32_t TTarqCustomTabControl::TabOverlapOf(int32_t v) const
{
    switch (tabStyle_) {
    case tsSingleSlant:
    case tsBackSlant: return v / 2;
    case tsDoubleSlant: return v;
    default: return tabOverlap_;
    }
}

TSize TTarqCustomTabControl::TabOuterSize(int32_t a, int32_t b) const
{
    const int32_t c = cutCornerSize_;
    const bool horizontal = Horizontal();
    TSize size;
    switch (tabStyle_) {
    case tsSingleSlant:
    case tsBackSlant:
        // a and b are the content width and height. Each style adds its frame padding, and slanted
        // styles also add room for both slanted ends. For example, horizontal tsDoubleSlant with a
        // 50, b 14 and tabHeight_ 0 gives {88,20}. A fixed tabWidth_ or tabHeight_ then overrides
        // the result.
        size = horizontal ? TSize{2 * TabOverlapOf(b + 6) + a + 6 + tabHeight_ / 2, b + 6}
                          : TSize{a + 6, 2 * TabOverlapOf(a + 6) + b + 6 + tabHeight_ / 2};
        break;
    case tsDoubleSlant:
        size = horizontal ? TSize{2 * (b + 2) + a + 6 + tabHeight_, b + 6}
                          : TSize{a + 6, 2 * (a + 2) + b + 6 + tabHeight_};
        break;
    case tsCutCorner:
        if (!VerticalText())
            size = horizontal ? TSize{2 * c + a + 8, b + 7} : TSize{a + c + 7, b + 10};
        else
            size = horizontal ? TSize{a + 10, b + c + 7} : TSize{a + 7, 2 * c + b + 8};
        break;
    case tsRoundCorners: size = VerticalText() ? TSize{a + 6, b + 16} : TSize{a + 16, b + 6}; break;
    }
    if (tabWidth_ > 0)
        size.cx = tabWidth_;
    if (tabHeight_ > 0)
        size.cy = tabHeight_;
    return size;
}

// ---- Rows and placement -------------------------------------------------------------------

int32_t TTarqCustomTabControl::TabLength(int32_t index, TSize largest, int32_t rowLength)
{
    TSize content = ContentSize(index);
    // The cross size is raised to the largest content, so every tab gets the same row thickness.
    if (Horizontal())
        content.cy = std::max(content.cy, largest.cy);
    else
        content.cx = std::max(content.cx, largest.cx);
    const TSize outer = TabOuterSize(content.cx, content.cy);
    const int32_t length = Horizontal() ? outer.cx : outer.cy;
    // A tab is clipped to the row length, 4 px less for round corners.
    return std::min(length, rowLength - (tabStyle_ == tsRoundCorners ? 4 : 0));
}

int32_t TTarqCustomTabControl::CountRows(TSize largest)
{
    // This runs the placement rules without storing rectangles. It starts with one allowed row,
    // and whenever the tabs overflow the rows allowed so far it starts over with one more row and
    // a row shorter by rowIndent_. For example, with a row length of 100, margin 0, overlap 0, no
    // indent and two tabs of 60, the first pass overflows and the second pass ends with 2 rows.
    if (!multiLine_)
        return 1;
    const int32_t last = LastVisibleTab();
    int32_t visible = 0;
    for (int32_t i = 0; i < tabs_.Count(); ++i)
        visible += tabs_.Item(i)->Visible ? 1 : 0;
    const int32_t overlap = TabOverlapOf(rowThickness_);
    int32_t r = TabStripLength() - 2 * margin_;
    int32_t allowed = 1, row = 1, p = margin_, i = 0;
    while (i < tabs_.Count()) {
        if (!tabs_.Item(i)->Visible) {
            ++i;
            continue;
        }
        const int32_t length = TabLength(i, largest, r);
        // The fit test is strict, and each tab advances p by its length minus the overlap plus 1.
        if (p + length < r) {
            p += length - overlap + 1;
            ++i;
        } else if (row < allowed) {
            ++row;
            // A tab that does not fit even on an empty row keeps that row to itself, matching
            // PlaceTabs' endRowAfter.
            if (p == margin_)
                ++i;
            p = margin_;
        } else if ((p > margin_ || i < last) && allowed <= visible) {
            // Start over with one more row; never more rows than tabs.
            i = 0;
            ++allowed;
            row = 1;
            r -= rowIndent_;
            p = margin_;
        } else {
            // Once a further row would exceed the visible tab count, or the only overflow is a
            // lone oversized last tab, the tab is passed over instead of adding rows.
            ++i;
            p = margin_;
        }
    }
    return row;
}

int32_t TTarqCustomTabControl::RowY(int32_t row) const
{
    // Row 0 sits against the strip's card side and each further row moves outward. For example,
    // with a strip thickness of 60, rowThickness_ 20 and rowOverlap_ 2, row 0 is at 40 and row 1
    // at 22.
    return TabStripThickness() - rowThickness_ - row * (rowThickness_ - rowOverlap_);
}

int32_t TTarqCustomTabControl::ChildButtonsLength()
{
    const int32_t close = CloseButtonSize(), menu = MenuButtonSize();
    // Each button that is shown takes its size plus a 2 px gap.
    return (close > 0 ? close + 2 : 0) + (menu > 0 ? menu + 2 : 0);
}

void TTarqCustomTabControl::PlaceTabs(TSize largest)
{
    // In multi-line mode the usable length loses one indent per extra row. In single-line mode it
    // loses room for the close and menu buttons and for the two-part scroller.
    int32_t d = TabStripLength() - 2 * margin_;
    if (multiLine_)
        d -= (rowCount_ - 1) * rowIndent_;
    else
        d -= ChildButtonsLength() + 2 * ButtonSize() + 2;
    const int32_t overlap = TabOverlapOf(rowThickness_);
    const bool reverse = tabSequence_ == tsReverse;
    int32_t row = 0;
    // In reverse sequence, tabs are laid out toward negative x from -margin_ and shifted to
    // positive coordinates at the end.
    int32_t e = reverse ? -margin_ : margin_;
    for (int32_t i = 0; i < tabs_.Count(); ++i) {
        TTarqTabData& tab = *tabs_.Item(i);
        if (!tab.Visible) {
            tab.Rect = TRect{};
            tab.Row = 0;
            continue;
        }
        const int32_t length = TabLength(i, largest, d);
        const bool atStart = e == (reverse ? -margin_ : margin_);
        const bool fits = reverse ? e - length > -d : e + length < d;
        bool endRowAfter = false;
        // In multi-line mode a tab that does not fit starts a new row, or sits alone on an empty
        // row that then closes. In single-line mode tabs simply run past the length and scrolling
        // takes over.
        if (multiLine_ && !fits) {
            if (atStart) {
                endRowAfter = true;
            } else {
                ++row;
                e = reverse ? -margin_ : margin_;
            }
        }
        const int32_t y = RowY(row);
        tab.Row = row;
        if (reverse) {
            tab.Rect = Rect(e - length, y, e, y + rowThickness_);
            e = e - length + overlap - 1;
        } else {
            tab.Rect = Rect(e, y, e + length, y + rowThickness_);
            e = e + length - overlap + 1;
        }
        if (endRowAfter) {
            ++row;
            e = reverse ? -margin_ : margin_;
        }
    }
    if (reverse) {
        // The shift is the control width in multi-line mode and the total run length in
        // single-line mode, so the reversed tabs land at positive coordinates.
        const int32_t shift = multiLine_ ? Width() : std::abs(e);
        for (int32_t i = 0; i < tabs_.Count(); ++i) {
            TTarqTabData& tab = *tabs_.Item(i);
            if (tab.Visible)
                tab.Rect = OffsetRect(tab.Rect, shift, 0);
        }
    }
}

void TTarqCustomTabControl::JustifyRows()
{
    // Justifying is skipped unless aligning is on, the control is multi-line and no fixed tab
    // length runs along the strip.
    if (!alignTabs_ || !multiLine_ || (Horizontal() ? tabWidth_ != 0 : tabHeight_ != 0))
        return;
    const bool reverse = tabSequence_ == tsReverse;
    const int32_t available = TabStripLength() - 2 * margin_ - (rowCount_ - 1) * rowIndent_;
    int32_t i = 0;
    while (i < tabs_.Count()) {
        if (!tabs_.Item(i)->Visible) {
            ++i;
            continue;
        }
        std::vector<TTarqTabData*> row;
        // Tabs of one row are consecutive here because PlaceTabs only ever raises the row number.
        const int32_t rowNumber = tabs_.Item(i)->Row;
        for (; i < tabs_.Count(); ++i) {
            TTarqTabData* tab = tabs_.Item(i);
            if (!tab->Visible)
                continue;
            if (tab->Row != rowNumber)
                break;
            row.push_back(tab);
        }
        int32_t used =
            reverse ? row.front()->Rect.Right - row.back()->Rect.Left : row.back()->Rect.Right - row.front()->Rect.Left;
        if (tabStyle_ == tsRoundCorners)
            used += 4;
        const int32_t extra = available - used;
        // A row that already fills or overflows the length is left untouched.
        if (extra < 1)
            continue;
        const auto count = static_cast<int32_t>(row.size());
        int32_t given = 0;
        for (int32_t k = 0; k < count; ++k) {
            // Each tab's right end moves by the extra gathered so far, so the overlaps are kept.
            // For example, extra 10 over 3 tabs gives shifts of (0,4), (4,7) and (7,10) for the
            // left and right edges.
            const int32_t more = given + extra / count + (k < extra % count ? 1 : 0);
            TRect& r = row[static_cast<size_t>(k)]->Rect;
            if (reverse) {
                r.Left -= more;
                r.Right -= given;
            } else {
                r.Left += given;
                r.Right += more;
            }
            given = more;
        }
    }
}

void TTarqCustomTabControl::CalcTabLayout()
{
    // largest holds the raw content size, used by the rows and placement. thickest uses content
    // raised to the minimum and sets rowThickness_, which CountRows and PlaceTabs need before they
    // run.
    TSize largest{0, 0};
    TSize thickest{0, 0};
    const TSize minimum = MinimumTabSize();
    for (int32_t i = 0; i < tabs_.Count(); ++i) {
        if (!tabs_.Item(i)->Visible)
            continue;
        const TSize content = ContentSize(i);
        largest = Larger(largest, content);
        const TSize raised = Larger(content, minimum);
        thickest = Larger(thickest, TabOuterSize(raised.cx, raised.cy));
    }
    if (tabWidth_ > 0)
        thickest.cx = tabWidth_;
    if (tabHeight_ > 0)
        thickest.cy = tabHeight_;
    rowThickness_ = Horizontal() ? thickest.cy : thickest.cx;
    SetRowCount(CountRows(largest));
    PlaceTabs(largest);
    JustifyRows();
}

void TTarqCustomTabControl::RotateRows(int32_t index)
{
    if (!multiLine_ || index < 0 || index >= tabs_.Count())
        return;
    int32_t largestRow = 0;
    for (int32_t i = 0; i < tabs_.Count(); ++i)
        if (tabs_.Item(i)->Visible)
            largestRow = std::max(largestRow, tabs_.Item(i)->Row);
    const int32_t rows = largestRow + 1;
    // The shift makes the given tab's row become row 0, next to the card, while the others keep
    // their cyclic order. For example, with 3 rows and the tab in row 1, the shift is 2, so row 1
    // becomes 0, row 2 becomes 1 and row 0 becomes 2.
    const int32_t shift = (largestRow - tabs_.Item(index)->Row + 1) % rows;
    std::vector<std::pair<int32_t, int32_t>> rowSpan(static_cast<size_t>(rows), {0, 0});
    std::vector<bool> seen(static_cast<size_t>(rows), false);
    // Each row's vertical span is taken from the first visible tab found in it, before any tab is
    // renumbered.
    for (int32_t i = 0; i < tabs_.Count(); ++i) {
        const TTarqTabData& tab = *tabs_.Item(i);
        if (tab.Visible && !seen[static_cast<size_t>(tab.Row)]) {
            seen[static_cast<size_t>(tab.Row)] = true;
            rowSpan[static_cast<size_t>(tab.Row)] = {tab.Rect.Top, tab.Rect.Bottom};
        }
    }
    for (int32_t i = 0; i < tabs_.Count(); ++i) {
        TTarqTabData& tab = *tabs_.Item(i);
        if (!tab.Visible)
            continue;
        tab.Row = (tab.Row + shift) % rows;
        tab.Rect.Top = rowSpan[static_cast<size_t>(tab.Row)].first;
        // Only Top and Bottom move. GetTabRect adds the indent of the new row.
        tab.Rect.Bottom = rowSpan[static_cast<size_t>(tab.Row)].second;
    }
}

// ---- Strip, cards and mapping -------------------------------------------------------------

int32_t TTarqCustomTabControl::TabStripThickness() const
{
    const bool round = tabStyle_ == tsRoundCorners;
    // With a card, the strip is the rows stacked with their overlap, plus 3 for round corners. For
    // example, rowThickness_ 20, rowOverlap_ 2 and 3 rows give 56. Without a card, the strip fills
    // the control across.
    if (cardShown_)
        return (round ? 3 : 0) + rowThickness_ + (rowThickness_ - rowOverlap_) * (rowCount_ - 1);
    const bool farSide = tabOrientation_ == toBottom || tabOrientation_ == toRight;
    return (Horizontal() ? Height() - 1 : Width() - 1) - (round && farSide ? 1 : 0);
}

TRect TTarqCustomTabControl::GetTabStripRect() const
{
    const int32_t w1 = Width() - 1, h1 = Height() - 1, t = TabStripThickness();
    switch (tabOrientation_) {
    // Top tabs in the standard sequence lose 2 px at the right when the shadow is shown.
    case toTop: return Rect(0, 0, w1 - (showShadow_ && tabSequence_ == tsStandard ? 2 : 0), t);
    case toLeft: return Rect(0, 0, t, h1);
    case toBottom: return Rect(0, h1 - t, w1, h1);
    case toRight: return Rect(w1 - t, 0, w1, h1);
    }
    return {};
}

int32_t TTarqCustomTabControl::TabStripLength() const
{
    const TRect strip = GetTabStripRect();
    return Horizontal() ? strip.Width() : strip.Height();
}

int32_t TTarqCustomTabControl::ScrollOffset() const
{
    // This is the strip coordinate that maps to the strip's start, so the first displayed tab
    // appears one margin (plus 2 px for round corners) in. It is 0 when firstDisplayed_ is out of
    // range.
    if (firstDisplayed_ < 0 || firstDisplayed_ >= tabs_.Count())
        return 0;
    const TRect& r = tabs_.Item(firstDisplayed_)->Rect;
    const int32_t round = tabStyle_ == tsRoundCorners ? 2 : 0;
    if (tabSequence_ == tsReverse)
        return r.Right + round + margin_;
    return r.Left - round - margin_;
}

TPoint TTarqCustomTabControl::StripPointToControl(TPoint p) const
{
    const TRect r = GetTabStripRect();
    const int32_t o = ScrollOffset();
    const bool reverse = tabSequence_ == tsReverse;
    switch (tabOrientation_) {
    // Strip y is measured from the outer edge toward the card. For left tabs in the standard
    // sequence, strip x runs upward from the bottom.
    case toTop: return {(reverse ? r.Right : r.Left) + p.X - o, r.Top + p.Y};
    case toBottom: return {(reverse ? r.Right : r.Left) + p.X - o, r.Bottom - p.Y};
    case toLeft: return {r.Left + p.Y, (reverse ? r.Top : r.Bottom) + o - p.X};
    case toRight: return {r.Right - p.Y, (reverse ? r.Bottom : r.Top) + p.X - o};
    }
    return p;
}

TRect TTarqCustomTabControl::StripRectToControl(const TRect& r) const
{
    const TPoint a = StripPointToControl(r.TopLeft());
    const TPoint b = StripPointToControl(r.BottomRight());
    // The corners are mapped separately, then reordered, because the mapping can swap them.
    return Normalized(Rect(a.X, a.Y, b.X, b.Y));
}

TRect TTarqCustomTabControl::GetTabRect(int32_t index) const
{
    const TTarqTabData& tab = *tabs_.Item(index);
    TRect r = tab.Rect;
    // Each row past 0 is shifted along the strip by its indent, the other way in reverse. A
    // current round-corner tab is widened by 2 px at both ends and raised by 2 px.
    if (tab.Row > 0) {
        const int32_t shift = tab.Row * rowIndent_;
        r = OffsetRect(r, tabSequence_ == tsReverse ? -shift : shift, 0);
    }
    if (tabStyle_ == tsRoundCorners && index == tabIndex_) {
        r.Left -= 2;
        r.Right += 2;
        r.Top -= 2;
    }
    return r;
}

TRect TTarqCustomTabControl::GetTabControlRect(int32_t index) const { return StripRectToControl(GetTabRect(index)); }

TRect TTarqCustomTabControl::GetCardRect(int32_t row) const
{
    const int32_t w1 = Width() - 1, h1 = Height() - 1;
    // With a card but no tabs, the card is the whole control.
    if (tabs_.Count() == 0 && cardShown_)
        return Rect(0, 0, w1, h1);
    const int32_t b = rowThickness_, n = rowCount_;
    // A row's card starts at that row's base (t) and is pushed outward by dd. It is indented by c
    // at one end and by ri, the indent of the rows outside it, at the other.
    const int32_t c = row * rowIndent_, dd = row * (b - rowOverlap_), t = TabStripThickness() - dd;
    const int32_t ri = (n - row - 1) * rowIndent_;
    const bool reverse = tabSequence_ == tsReverse;
    TRect r;
    switch (tabOrientation_) {
    case toTop: r = reverse ? Rect(ri, t, w1 - c, h1 - dd) : Rect(c, t, w1 - ri, h1 - dd); break;
    case toLeft: r = reverse ? Rect(t, c, w1 - dd, h1 - ri) : Rect(t, ri, w1 - dd, h1 - c); break;
    case toBottom: r = reverse ? Rect(ri, dd, w1 - c, h1 - t) : Rect(c, dd, w1 - ri, h1 - t); break;
    case toRight: r = reverse ? Rect(dd, ri, w1 - t, h1 - c) : Rect(dd, c, w1 - t, h1 - ri); break;
    }
    // When the card has no room, an empty rectangle is returned.
    if (r.Right < r.Left || r.Bottom < r.Top)
        return TRect{};
    if (!cardShown_) {
        // Only the card's tab-side edge stays in sight.
        switch (tabOrientation_) {
        // The three sides away from the tabs are pushed 3 px past the control.
        case toTop: r = Rect(-3, r.Top, w1 + 3, h1 + 3); break;
        case toLeft: r = Rect(r.Left, -3, w1 + 3, h1 + 3); break;
        case toBottom: r = Rect(-3, -3, w1 + 3, r.Bottom); break;
        case toRight: r = Rect(-3, -3, r.Right, h1 + 3); break;
        }
    }
    return r;
}

TRect TTarqCustomTabControl::GetDisplayRect() const
{
    // With no card, children are given a 1×1 rectangle outside the client area.
    if (!cardShown_)
        return Rect(-2, -2, -1, -1);
    TRect k = GetCardRect(0);
    // Without a frame the card grows by 1 to cover the frame line. With a full frame it is inset
    // at the top and left, and by 2 more at the bottom and right for the top-tab shadow. A partial
    // frame insets only the top, and not for right tabs.
    if (!showCardFrame_) {
        k.Right += 1;
        k.Bottom += 1;
    } else if (showFullFrame_) {
        k.Left += 1;
        k.Top += 1;
        if (tabOrientation_ == toTop && tabSequence_ == tsStandard && showShadow_) {
            k.Right -= 2;
            k.Bottom -= 2;
        }
    } else {
        if (tabOrientation_ != toRight)
            k.Top += 1;
        k.Right += 1;
        k.Bottom += 1;
    }
    return k;
}

// ---- Shapes and regions -------------------------------------------------------------------

std::vector<TPoint> TTarqCustomTabControl::GetTabShape(int32_t index) const
{
    // The outline is in strip coordinates, from the base's left end over the outer edge to the
    // base's right end. Slants use the row thickness h as their run, and softCorners_ adds bevel
    // points.
    const TRect r = GetTabRect(index);
    const int32_t l = r.Left, t = r.Top, rt = r.Right, bm = r.Bottom, h = bm - t, c = cutCornerSize_;
    switch (tabStyle_) {
    case tsSingleSlant:
        if (softCorners_)
            return {{l, bm}, {l, t + 2}, {l + 2, t}, {rt - h - 4, t}, {rt - h + 2, t + 2}, {rt, bm}};
        return {{l, bm}, {l, t + 2}, {l + 2, t}, {rt - h, t}, {rt, bm}};
    case tsDoubleSlant:
        if (softCorners_)
            return {{l, bm}, {l + h - 2, t + 2}, {l + h + 4, t}, {rt - h - 4, t}, {rt - h + 2, t + 2}, {rt, bm}};
        return {{l, bm}, {l + h, t}, {rt - h, t}, {rt, bm}};
    case tsCutCorner: return {{l, bm}, {l, t}, {rt - c, t}, {rt, t + c}, {rt, bm}};
    case tsRoundCorners: return {{l, bm}, {l, t + 2}, {l + 2, t}, {rt - 2, t}, {rt, t + 2}, {rt, bm}};
    case tsBackSlant:
        if (softCorners_)
            return {{l, bm}, {l + h - 2, t + 2}, {l + h + 4, t}, {rt - 2, t}, {rt, t + 2}, {rt, bm}};
        return {{l, bm}, {l + h, t}, {rt - 2, t}, {rt, t + 2}, {rt, bm}};
    }
    return {};
}

std::vector<TPoint> TTarqCustomTabControl::GetTabShapeInControl(int32_t index) const
{
    std::vector<TPoint> points = GetTabShape(index);
    for (TPoint& p : points)
        p = StripPointToControl(p);
    return points;
}

const TRegion* TTarqCustomTabControl::GetTabRegion(int32_t index)
{
    const TRect key = GetTabControlRect(index);
    // Regions are cached by the tab's control rectangle, so equal rectangles share a region.
    // UpdateLayout empties the cache whenever the layout changes.
    if (const TRegion* cached = regionCache_.Find(key))
        return cached;
    const std::vector<TPoint> shape = GetTabShapeInControl(index);
    // An outline with fewer than three points gives no region, and TabAtPos then counts no hit.
    if (shape.size() < 3)
        return nullptr;
    return regionCache_.Add(key, TRegion::Polygon(shape, ALTERNATE));
}

void TTarqCustomTabControl::SetRegionCacheCapacity(int32_t value)
{
    // The capacity accepts only -1 or a positive value. Zero and other negatives are ignored, and
    // so is a value equal to the current one.
    if ((value == -1 || value > 0) && value != regionCache_.Capacity())
        regionCache_.SetCapacity(value);
}

// ---- Visibility and scrolling -------------------------------------------------------------

int32_t TTarqCustomTabControl::FirstVisibleTab() const
{
    for (int32_t i = 0; i < tabs_.Count(); ++i)
        if (tabs_.Item(i)->Visible)
            return i;
    return -1;
}

int32_t TTarqCustomTabControl::LastVisibleTab() const
{
    for (int32_t i = tabs_.Count() - 1; i >= 0; --i)
        if (tabs_.Item(i)->Visible)
            return i;
    return -1;
}

bool TTarqCustomTabControl::TabIsDisplayable(int32_t index) const
{
    if (index < 0 || index >= tabs_.Count() || !tabs_.Item(index)->Visible)
        return false;
    if (!scrolling_)
        return true;
    // The const_cast exists because ButtonSize and ChildButtonsLength are not const.
    auto* self = const_cast<TTarqCustomTabControl*>(this);
    const int32_t a = TabStripLength() - 2 * self->ButtonSize() - 2 * margin_ - self->ChildButtonsLength();
    const int32_t o = ScrollOffset();
    const TRect& r = tabs_.Item(index)->Rect;
    if (tabSequence_ == tsReverse)
        return r.Right <= o && o - r.Left <= a;
    // In scroll mode the tab must lie wholly within a window that starts at the scroll offset and
    // is as long as the strip minus the margins and all buttons. For example, with a window of 200
    // and an offset of 50, a tab spanning 60 to 240 fits, since 240 - 50 = 190.
    return r.Left >= o && r.Right - o <= a;
}

void TTarqCustomTabControl::UpdateScrollState()
{
    const int32_t first = FirstVisibleTab();
    // Multi-line layouts and tab sets with nothing visible never scroll.
    if (multiLine_ || first < 0) {
        scrolling_ = false;
        return;
    }
    const int32_t a = TabStripLength() - 2 * margin_ - ChildButtonsLength();
    // In reverse sequence the first visible tab ends farthest along, so its Right is compared.
    const int32_t edge =
        tabSequence_ == tsReverse ? tabs_.Item(first)->Rect.Right : tabs_.Item(LastVisibleTab())->Rect.Right;
    scrolling_ = a < edge;
}

void TTarqCustomTabControl::UpdateLayout()
{
    if (!layoutPending_)
        return;
    // The flag is cleared first, so TabAtPos or events called from inside do not start a second
    // layout.
    layoutPending_ = false;
    CalcTabLayout();
    regionCache_.Clear();
    const int32_t oldFirst = firstDisplayed_;
    const int32_t first = FirstVisibleTab();
    UpdateScrollState();
    if (scrolling_) {
        // Inside the new layout, firstDisplayed_ moves forward to a tab that fits. If none fits,
        // it searches back from just before the old start, and as a last resort it falls back to
        // the first visible tab.
        while (firstDisplayed_ >= 0 && firstDisplayed_ < tabs_.Count() && !TabIsDisplayable(firstDisplayed_))
            ++firstDisplayed_;
        if (firstDisplayed_ >= tabs_.Count()) {
            firstDisplayed_ = oldFirst - 1;
            while (firstDisplayed_ >= 0 && !TabIsDisplayable(firstDisplayed_))
                --firstDisplayed_;
        }
        if (firstDisplayed_ < 0)
            firstDisplayed_ = first;
    } else {
        firstDisplayed_ = first;
    }
    // The current tab is checked again, because tabs may have been hidden or disabled.
    ChooseCurrentTabAfterLayout(first);
    // A fresh layout puts the rows back in order; the current tab's row
    // must still lie next to the card.
    if (!scrolling_ && tabIndex_ >= 0)
        RotateRows(tabIndex_);
    // Realign is skipped while AlignControls drives the layout, because that path sets the display
    // rectangle itself.
    if (!layoutInAlign_ && GetDisplayRect() != displayRect_)
        Realign();
}

void TTarqCustomTabControl::ChooseCurrentTabAfterLayout(int32_t firstVisible)
{
    if (firstVisible == -1)
        return;
    const int32_t count = tabs_.Count();
    int32_t chosen = -1;
    // The search runs forward from the current tab (the current one included) and then backward.
    // For example, if current tab 2 of 4 is now hidden, tab 3 is chosen. If no tab qualifies, the
    // index stays as it is.
    for (int32_t i = std::max(tabIndex_, 0); i < count && chosen < 0; ++i)
        if (CanChangeTo(i))
            chosen = i;
    if (chosen < 0)
        for (int32_t i = std::min(tabIndex_, count - 1); i >= 0 && chosen < 0; --i)
            if (CanChangeTo(i))
                chosen = i;
    if (chosen == tabIndex_)
        return;
    // CanChangeTo already raised the changing event for the chosen tab, so SetTabIndex must not
    // ask again.
    changeApproved_ = true;
    const TScopeExit endApproval([&] { changeApproved_ = false; });
    if (chosen != -1)
        SetTabIndex(chosen);
}

// ---- Child buttons ------------------------------------------------------------------------

int32_t TTarqCustomTabControl::ButtonSize()
{
    const TSize a = measurer_->LineExtent(*TabFontFor(false), "A");
    // The size is the height of "A" plus 2 for vertical text or 4 otherwise. It is normally capped
    // by the row thickness minus 2, but a fixed tab size across the strip makes the larger of the
    // two win. For example, a text height of 13 and rowThickness_ 22 give 17, or 20 with a fixed
    // tabHeight_.
    const int32_t s = a.cy + (VerticalText() ? 2 : 4);
    const int32_t b = rowThickness_ - 2;
    const bool grow =
        (Horizontal() && !VerticalText() && tabHeight_ >= 1) || (!Horizontal() && VerticalText() && tabWidth_ >= 1);
    return grow ? std::max(s, b) : std::min(s, b);
}

// The size is zero when the button is off or there are no tabs, so ChildButtonsLength reserves
// nothing.
int32_t TTarqCustomTabControl::CloseButtonSize() { return showCloseButton_ && tabs_.Count() > 0 ? ButtonSize() : 0; }

int32_t TTarqCustomTabControl::MenuButtonSize() { return showMenuButton_ && tabs_.Count() > 0 ? ButtonSize() : 0; }

namespace {

// Where a button of `length` along the strip and S across it sits, with
// `before` pixels of other buttons between it and the strip's far end.
TPoint ButtonPlace(TTarqTabOrientation orientation, TTarqTabSequence sequence, const TRect& r, int32_t s,
                   int32_t length, int32_t m, int32_t e, int32_t before)
{
    const bool reverse = sequence == tsReverse;
    // Buttons sit 2 px in from the strip's card side. In the standard sequence they sit at the
    // strip's far end; in reverse they sit at the start. m is the margin, e adjusts top tabs in
    // the standard sequence only, and before is the room taken by buttons already placed.
    switch (orientation) {
    case toTop:
        return reverse ? TPoint{r.Left + m + before, r.Bottom - s - 2}
                       : TPoint{r.Right + e - length - m - before, r.Bottom - s - 2};
    case toLeft:
        return reverse ? TPoint{r.Right - s - 2, r.Bottom - length - m + 1 - before}
                       : TPoint{r.Right - s - 2, r.Top + m + before};
    case toBottom:
        return reverse ? TPoint{r.Left + m + before, r.Top + 2} : TPoint{r.Right - length - m + 1 - before, r.Top + 2};
    case toRight:
        return reverse ? TPoint{r.Left + 2, r.Top + m + before}
                       : TPoint{r.Left + 2, r.Bottom - length - m + 1 - before};
    }
    return {};
}

} // namespace

void TTarqCustomTabControl::PositionCloseButton()
{
    if (!showCloseButton_ || !closeButton_ || IsLoadingOrReading())
        return;
    const int32_t s = ButtonSize();
    const TPoint p =
        ButtonPlace(tabOrientation_, tabSequence_, GetTabStripRect(), s, s, margin_, showShadow_ ? -1 : 1, 0);
    closeButton_->SetBounds(p.X, p.Y, s, s);
    closeButton_->SetVisible(tabs_.Count() > 0);
}

void TTarqCustomTabControl::PositionMenuButton()
{
    if (!showMenuButton_ || !menuButton_ || IsLoadingOrReading())
        return;
    const int32_t s = ButtonSize(), close = CloseButtonSize();
    // The menu button sits past the close button plus its 2 px gap.
    const TPoint p = ButtonPlace(tabOrientation_, tabSequence_, GetTabStripRect(), s, s, margin_, showShadow_ ? -1 : 1,
                                 close > 0 ? close + 2 : 0);
    menuButton_->SetBounds(p.X, p.Y, s, s);
    menuButton_->SetVisible(tabs_.Count() > 0);
}

void TTarqCustomTabControl::PositionScroller()
{
    // The scroller is created only once scrolling is first needed. After that it is kept, and when
    // not needed it is parked just outside the control.
    if (!scroller_) {
        if (!scrolling_)
            return;
        CreateScroller();
    }
    const int32_t s = ButtonSize();
    scroller_->SetOrientation(Horizontal() ? orHorizontal : orVertical);
    // The two arrows share a pixel, so the scroller is 2s-1 long.
    const int32_t width = Horizontal() ? 2 * s - 1 : s, height = Horizontal() ? s : 2 * s - 1;
    if (!scrolling_) {
        scroller_->SetBounds(-width - 1, -height - 1, width, height);
        return;
    }
    // The scroller sits past all the other child buttons.
    const TPoint p = ButtonPlace(tabOrientation_, tabSequence_, GetTabStripRect(), s, 2 * s - 1, margin_,
                                 showShadow_ ? -1 : 1, ChildButtonsLength());
    scroller_->SetBounds(p.X, p.Y, width, height);
}

void TTarqCustomTabControl::AlignControls(TControl* control, TRect& rect)
{
    if (HasState(csDestroying))
        return;
    // Children are placed in the display rectangle of the current layout.
    if (layoutPending_ && !layoutInAlign_) {
        // The flag makes UpdateLayout skip its Realign call, so aligning does not re-enter itself.
        // The guard clears the flag even if the layout throws.
        layoutInAlign_ = true;
        const TScopeExit endLayout([&] { layoutInAlign_ = false; });
        UpdateLayout();
    }
    PositionCloseButton();
    PositionMenuButton();
    PositionScroller();
    rect = GetDisplayRect();
    // The rectangle is kept so that UpdateLayout can tell when a realign is needed.
    displayRect_ = rect;
    TCustomControl::AlignControls(control, rect);
}
