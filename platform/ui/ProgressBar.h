#pragma once
// TProgressBar: a sunken bar filled from the left with blocks of the
// highlight colour in proportion to Position within Min..Max.

#include <cstdint>

#include "platform/ui/Controls.h"

class TProgressBar : public TWinControl {
public:
    explicit TProgressBar(TComponent* owner);

    int32_t Min() const { return min_; }
    void SetMin(int32_t value);
    int32_t Max() const { return max_; }
    void SetMax(int32_t value);
    // Held to Min..Max.
    int32_t Position() const { return position_; }
    void SetPosition(int32_t value);

    // The filled part in client coordinates.
    TRect FilledRect() const;

protected:
    void PaintWindow(TCanvas& canvas) override;
    void Loaded() override;

private:
    int32_t min_ = 0;
    int32_t max_ = 100;
    int32_t position_ = 0;
};
