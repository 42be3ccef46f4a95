#pragma once
// TUpDown: a pair of arrow buttons that step Position by Increment within
// Min..Max. With an associated edit it sits at the edit's right edge,
// writes each new position into the edit's text (which fires the edit's
// OnChange), reads the edit's text before a step, and takes the edit's Up
// and Down keys. A held button repeats its step. Thousands puts a separator into numbers of four digits
// and more. A step by the user asks OnChanging, which may veto it, and then
// fires OnClick; Position set from code fires neither.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/ui/Controls.h"

enum TUDBtnType { btNext, btPrev };

using TUDClickEvent = std::function<void(TObject* sender, TUDBtnType button)>;
using TUDChangingEvent = std::function<void(TObject* sender, bool& allowChange)>;

class TUpDown : public TWinControl {
public:
    explicit TUpDown(TComponent* owner);
    ~TUpDown() override;

    int32_t Min() const { return min_; }
    void SetMin(int32_t value);
    int32_t Max() const { return max_; }
    void SetMax(int32_t value);
    // Held to Min..Max. With an associated edit holding a number, that
    // number (held to the range), as the buddy's text is what the user sees.
    int32_t Position() const;
    void SetPosition(int32_t value);
    int32_t Increment() const { return increment_; }
    void SetIncrement(int32_t value) { increment_ = value; }
    TWinControl* Associate() const { return associate_; }
    void SetAssociate(TWinControl* value);
    bool Thousands() const { return thousands_; }
    void SetThousands(bool value);

    // Steps as a click on a button does.
    void Step(TUDBtnType button);
    // The text the associated edit shows for a position.
    std::string FormatPosition(int32_t position) const;

    TUDChangingEvent OnChanging;
    TUDClickEvent OnClick;

protected:
    void Dispatch(TMessage& message) override;
    void PaintWindow(TCanvas& canvas) override;
    void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void Notification(TComponent* component, TOperation operation) override;
    void Loaded() override;

private:
    void AttachToAssociate();
    void DetachFromAssociate();
    // The associated edit's number, when it holds one.
    bool ReadAssociate(int32_t& value) const;
    void WriteAssociate();
    void AssociateWndProc(TMessage& message);
    TRect ButtonRect(TUDBtnType button) const;
    void Release();
    int32_t Clamp(int64_t value) const;

    int32_t min_ = 0;
    int32_t max_ = 100;
    int32_t position_ = 0;
    int32_t increment_ = 1;
    bool thousands_ = true;
    TComponentRef<TWinControl> associate_{this};
    TWndMethod associateWndProc_;
    bool pressed_ = false;
    bool overPressed_ = false;
    TUDBtnType pressedButton_ = btNext;
};
