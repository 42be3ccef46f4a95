/*
 * Implements the data behind a tab control: per-tab records in an owning list, two colour sets
 * that repaint their control when a value changes, and a small cache of regions keyed by
 * rectangle. Each Assign copies from an object of the same class and passes any other source to
 * TPersistent::Assign. The colour sets copy through their setters, so an Assign repaints only when
 * a value actually differs. The region cache keeps added or re-added rectangles at the front and
 * trims from the back.
 */
#include "controls/TarqTabTypes.h"

#include "controls/TarqTabControl.h"
#include "controls/TarqTypes.h"
#include "platform/core/Exceptions.h"
#include "platform/core/StringList.h"

TARQ_ENUM_INFO(TabStyleInfo, "TTarqTabStyle", "tsSingleSlant", "tsDoubleSlant", "tsCutCorner", "tsRoundCorners",
               "tsBackSlant")
TARQ_ENUM_INFO(TabOrientationInfo, "TTarqTabOrientation", "toTop", "toLeft", "toBottom", "toRight")
TARQ_ENUM_INFO(TabSequenceInfo, "TTarqTabSequence", "tsStandard", "tsReverse")
TARQ_ENUM_INFO(ImagePositionInfo, "TTarqImagePosition", "ipLeft", "ipTop", "ipRight", "ipBottom", "ipBack", "ipStretch")
TARQ_ENUM_INFO(HorizontalAlignmentInfo, "TTarqHorizontalAlignment", "haLeft", "haCenter", "haRight")
TARQ_ENUM_INFO(VerticalAlignmentInfo, "TTarqVerticalAlignment", "vaTop", "vaCenter", "vaBottom")
TARQ_ENUM_INFO(TabHotTrackStyleInfo, "TTarqTabHotTrackStyle", "htsTab", "htsText")

// ---- Tabs ---------------------------------------------------------------------------------

void TTarqTabData::Assign(const TPersistent* source)
{
    const auto* other = dynamic_cast<const TTarqTabData*>(source);
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    Caption = other->Caption;
    DisabledIndex = other->DisabledIndex;
    ImageIndex = other->ImageIndex;
    Color = other->Color;
    Enabled = other->Enabled;
    Visible = other->Visible;
    Hint = other->Hint;
}

// Bounds-checked access: an index below zero, or at Count() or beyond, raises EListError. The
// returned pointer stays owned by the list.
TTarqTabData* TTarqTabDataList::Item(int32_t index) const
{
    if (index < 0 || index >= Count())
        throw CreateFmt<EListError>("List index out of bounds (%d)", index);
    return items_[static_cast<size_t>(index)].get();
}

void TTarqTabDataList::PutItem(int32_t index, TTarqTabData* item)
{
    // Ownership is taken before the bounds check, so an item passed with a bad index is destroyed
    // when Item throws rather than leaked. The assignment below destroys the old item at that
    // index.
    std::unique_ptr<TTarqTabData> owned(item);
    Item(index);
    items_[static_cast<size_t>(index)] = std::move(owned);
}

TTarqTabData* TTarqTabDataList::Add()
{
    // The new item starts with the defaults of TTarqTabData and is owned by the list. The returned
    // pointer stays valid until the item is removed or replaced.
    items_.push_back(std::make_unique<TTarqTabData>());
    return items_.back().get();
}

void TTarqTabDataList::Assign(const TPersistent* source)
{
    const auto* other = dynamic_cast<const TTarqTabDataList*>(source);
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    // Self-assignment must stop here, or Clear would empty the very list being copied.
    if (other == this)
        return;
    Clear();
    // Each source item is copied into a fresh item, so the two lists share no objects.
    for (const auto& item : other->items_)
        Add()->Assign(item.get());
}

// ---- Colour sets --------------------------------------------------------------------------

void TTarqTabColors::Change(TColor& field, TColor value)
{
    // Writing only on a real change keeps repeated or copied values from forcing a repaint. With
    // no control attached, the value is just stored.
    if (field == value)
        return;
    field = value;
    if (control_)
        control_->InvalidateTabs();
}

void TTarqTabColors::SetHighlightBar(TColor value) { Change(highlightBar_, value); }
void TTarqTabColors::SetShadow(TColor value) { Change(shadow_, value); }
void TTarqTabColors::SetUnselected(TColor value) { Change(unselected_, value); }

void TTarqTabColors::Assign(const TPersistent* source)
{
    const auto* other = dynamic_cast<const TTarqTabColors*>(source);
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    SetHighlightBar(other->highlightBar_);
    SetShadow(other->shadow_);
    SetUnselected(other->unselected_);
}

// Same rule as the tab colour set: store the value, then repaint the tabs only if it changed and a
// control is attached.
void TTarqTextColors::Change(TColor& field, TColor value)
{
    if (field == value)
        return;
    field = value;
    if (control_)
        control_->InvalidateTabs();
}

void TTarqTextColors::SetDisabledHighlight(TColor value) { Change(disabledHighlight_, value); }
void TTarqTextColors::SetDisabledShadow(TColor value) { Change(disabledShadow_, value); }
void TTarqTextColors::SetSelected(TColor value) { Change(selected_, value); }
void TTarqTextColors::SetUnselected(TColor value) { Change(unselected_, value); }

void TTarqTextColors::Assign(const TPersistent* source)
{
    const auto* other = dynamic_cast<const TTarqTextColors*>(source);
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    SetDisabledHighlight(other->disabledHighlight_);
    SetDisabledShadow(other->disabledShadow_);
    SetSelected(other->selected_);
    SetUnselected(other->unselected_);
}

// ---- Region cache -------------------------------------------------------------------------

const TRegion* TTarqTabRegionCache::Find(const TRect& rect)
{
    // Linear search by exact rectangle. A hit is not moved to the front; only Add reorders.
    for (const auto& item : items_)
        if (item->Rect == rect)
            return &item->Region;
    return nullptr;
}

const TRegion* TTarqTabRegionCache::Add(const TRect& rect, TRegion region)
{
    // An existing entry for the rectangle wins. It moves to the front, the passed region is
    // dropped, and the caller gets the cached region back.
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i]->Rect == rect) {
            std::unique_ptr<TItem> item = std::move(items_[i]);
            items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(i));
            items_.insert(items_.begin(), std::move(item));
            return &items_.front()->Region;
        }
    // New entries go to the front and Trim pops from the back. Capacity is at least one, so the
    // entry just added survives and its pointer stays valid. Items are heap-held, so shifting the
    // vector does not move the regions.
    items_.insert(items_.begin(), std::make_unique<TItem>(TItem{rect, std::move(region)}));
    const TRegion* added = &items_.front()->Region;
    Trim();
    return added;
}

void TTarqTabRegionCache::SetCapacity(int32_t n)
{
    // -1 means no limit; zero and other negatives are rejected. Shrinking the capacity trims at
    // once, dropping entries from the back.
    if (n < -1 || n == 0)
        throw Exception("Capacity must be -1 (to cache all regions) or > 0");
    if (n == capacity_)
        return;
    capacity_ = n;
    Trim();
}

void TTarqTabRegionCache::Trim()
{
    // Example: capacity 3 with 5 entries pops the last two.
    if (capacity_ == -1)
        return;
    while (Count() > capacity_)
        items_.pop_back();
}
