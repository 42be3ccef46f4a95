#pragma once
// TProgressBar: a sunken bar filled from the left with blocks of the
// highlight colour in proportion to Position within Min..Max.

#include <cstdint>

#include "platform/ui/RangeControl.h"

class TProgressBar : public TRangeControl {
public:
    explicit TProgressBar(TComponent* owner);

    // The filled part in client coordinates.
    TRect FilledRect() const;

protected:
    void PaintWindow(TCanvas& canvas) override;
};
