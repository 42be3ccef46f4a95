#pragma once
// TTrackBar: a horizontal slider with a thumb over a sunken channel and a
// tick every Frequency positions below it. The arrow keys move it by
// LineSize, Page Up and Page Down by PageSize, Home and End to the ends; a
// press on the channel beside the thumb pages towards the mouse, repeating
// while held, and dragging the thumb follows the mouse. Every change of Position, from the
// user or from code, fires OnChange, as the class library's track bar does.

#include <cstdint>

#include "platform/ui/RangeControl.h"

class TTrackBar : public TRangeControl {
public:
    explicit TTrackBar(TComponent* owner);

    // Positions between two ticks; 0 draws none but the ends.
    int32_t Frequency() const { return frequency_; }
    void SetFrequency(int32_t value);
    // The thumb's height in pixels.
    int32_t ThumbLength() const { return thumbLength_; }
    void SetThumbLength(int32_t value);
    int32_t LineSize() const { return lineSize_; }
    void SetLineSize(int32_t value) { lineSize_ = value; }
    int32_t PageSize() const { return pageSize_; }
    void SetPageSize(int32_t value) { pageSize_ = value; }

    // The channel and thumb in client coordinates.
    TRect ChannelRect() const;
    TRect ThumbRect() const;

    TNotifyEvent OnChange;

protected:
    void Dispatch(TMessage& message) override;
    void PaintWindow(TCanvas& canvas) override;
    void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void KeyDown(uint16_t& key, TShiftState shift) override;
    void PositionChanged() override;

private:
    int32_t PositionAt(int32_t x) const;
    int32_t XOfPosition(int32_t position) const;
    void PaintTicks(TCanvas& canvas);
    void PageTowardsTarget();
    void StopTracking();

    int32_t frequency_ = 1;
    int32_t thumbLength_ = 20;
    int32_t lineSize_ = 1;
    int32_t pageSize_ = 2;
    bool dragging_ = false;
    int32_t dragOffset_ = 0;
    bool paging_ = false;
    bool pageForward_ = false;
    int32_t pageTargetX_ = 0;
};
