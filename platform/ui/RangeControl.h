#pragma once
// TRangeControl: the position within Min..Max that track bars and progress
// bars share. The position is held to the range; a form being read may give
// it before the range it lies in (and before the components its handlers
// use exist), so while reading it is kept as read and held once the form is
// complete, without a change being reported.

#include <cstdint>

#include "platform/ui/Controls.h"

class TRangeControl : public TWinControl {
public:
    int32_t Min() const { return min_; }
    void SetMin(int32_t value);
    int32_t Max() const { return max_; }
    void SetMax(int32_t value);
    // Held to Min..Max.
    int32_t Position() const { return position_; }
    void SetPosition(int32_t value);

protected:
    TRangeControl(TComponent* owner, int32_t max);
    // After every change of Position, from the user or from code.
    virtual void PositionChanged() {}
    void Loaded() override;
    // The value held to the range.
    int32_t Clamp(int64_t value) const;

private:
    int32_t min_ = 0;
    int32_t max_;
    int32_t position_ = 0;
};
