#pragma once
// TGroupBox: an etched frame with its caption broken into the top edge,
// holding the controls placed on it.

#include "platform/ui/Controls.h"

class TGroupBox : public TCustomControl {
public:
    explicit TGroupBox(TComponent* owner);

protected:
    void Paint() override;
    void AdjustClientRect(TRect& rect) override;
    void Dispatch(TMessage& message) override;
};
