/*
 * Keeps Position within Min..Max. While a form is being read, positions are stored as given;
 * Loaded clamps them afterwards.
 */
#include "platform/ui/RangeControl.h"

#include <algorithm>

TRangeControl::TRangeControl(TComponent* owner, int32_t max) : TWinControl(owner), max_(max) {}

int32_t TRangeControl::Clamp(int64_t value) const
{
    // The upper bound is at least min_, so when Max is below Min every value becomes Min.
    return static_cast<int32_t>(std::clamp<int64_t>(value, min_, std::max(min_, max_)));
}

void TRangeControl::SetMin(int32_t value)
{
    if (min_ == value)
        return;
    min_ = value;
    Invalidate();
    // Clamps the old position into the new range, reporting PositionChanged if it moves.
    SetPosition(position_);
}

void TRangeControl::SetMax(int32_t value)
{
    if (max_ == value)
        return;
    max_ = value;
    Invalidate();
    SetPosition(position_);
}

void TRangeControl::SetPosition(int32_t value)
{
    if (IsLoading()) {
        position_ = value;
        return;
    }
    value = Clamp(value);
    if (position_ == value)
        return;
    position_ = value;
    Invalidate();
    PositionChanged();
}

void TRangeControl::Loaded()
{
    TWinControl::Loaded();
    position_ = Clamp(position_);
}
