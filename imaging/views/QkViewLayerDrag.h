#pragma once
// TQkViewLayerDrag: the mouse's hold on an image view's layer from the press
// to the release. A press takes a layer to move, a grip of the current
// layer's box to resize it by, a layer to turn, or its rotation centre; each
// step of the mouse changes the layer's place, size, angle or centre and
// leaves the hint that shows it. The handles' squares, their hit test and
// the cursors over them are here too. The view finds the layers under the
// mouse, shows the cursors, saves the undo, repaints and tells its listeners.

#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "platform/gfx/Geometry.h"
#include "platform/ui/Controls.h"

class TQkLayer;

// The handles of a layer's box: the corners, the sides' middles and the
// rotation centre.
enum class TQkGrip : uint8_t {
    qkNone,
    qkTopLeft,
    qkTopRight,
    qkBottomRight,
    qkBottomLeft,
    qkLeftSide,
    qkRightSide,
    qkTopSide,
    qkBottomSide,
    qkRotationCenter,
};

class TQkViewLayerDrag {
public:
    // The text shown beside the mouse; `Sizing` is the text whose size the
    // box takes.
    struct THint {
        std::string Text;
        std::string Sizing;
        int32_t X = 0;
        int32_t Y = 0;
    };

    // ---- The handles ----
    // The grips' squares on the screen, `halfSize` around their centres:
    // grip i is TQkGrip i + 1.
    static std::array<TRect, 9> GripRects(TQkLayer& layer, int32_t halfSize);
    // The grip whose square holds (x, y); the rotation centre only when
    // `withCentre`.
    static TQkGrip GripAt(TQkLayer& layer, int32_t halfSize, int32_t x, int32_t y, bool withCentre);
    // The cursor over a grip of the box.
    static TCursor GripCursor(TQkGrip grip);
    // The cursor outside a layer being turned, by the mouse's quadrant
    // around the layer's centre; crDefault on a line through the centre.
    static TCursor TurnCursor(TQkLayer& layer, int32_t x, int32_t y);

    // ---- The press ----
    // A new press: nothing moved yet.
    void NewPress() { moved_ = false; }
    // The next step counts as the drag's first again.
    void ResetSteps() { stepped_ = false; }
    void BeginMove(int32_t layer) { movedLayer_ = layer; }
    void BeginPivot(int32_t layer) { pivotLayer_ = layer; }
    void BeginTurn(int32_t layer, double angle);
    // `box` is the layer's box on the screen at the press.
    void BeginResize(TQkGrip grip, const TRect& box);
    // The view scrolled by (dx, dy): the box taken at the press stays on its
    // image pixels, as the mouse's other points do.
    void ScrollBy(int32_t dx, int32_t dy);
    // Lets go of the layer; the hint stays.
    void Release();

    // The layers held, -1 for none; the grip 0 for none.
    int32_t MovedLayer() const { return movedLayer_; }
    int32_t PivotLayer() const { return pivotLayer_; }
    int32_t TurnedLayer() const { return turnedLayer_; }
    int32_t Grip() const { return grip_; }
    // The moved layer left its place at least once.
    bool Moved() const { return moved_; }
    // The step under way is the drag's first, the one that saves the undo,
    // until StepTaken.
    bool FirstStep() const { return !stepped_; }
    void StepTaken() { stepped_ = true; }

    // ---- The steps, from the screen point `from` to `to` ----
    void Move(TQkLayer& layer, TPoint from, TPoint to);
    // The centre goes under the mouse.
    void PlacePivot(TQkLayer& layer, TPoint at);
    // The turn grows by a quarter of the image pixels moved, signed by the
    // quadrant around the centre; a non-zero `snap` turns by its whole
    // multiples only.
    void Turn(TQkLayer& layer, TPoint from, TPoint to, double snap);
    // The aspect a resize keeps from here: the layer's own.
    void TakeAspect(const TQkLayer& layer);
    // Drags the held grip. `aspectMode`: 1 keeps the aspect when
    // `constrain`, 2 always, 3 on corner grips only, any other never.
    void Resize(TQkLayer& layer, TPoint from, TPoint to, int32_t aspectMode, bool constrain);
    void HintSize(const TQkLayer& layer, TPoint at);

    // ---- The hint ----
    const THint& Hint() const { return hint_; }
    void SetHint(THint hint) { hint_ = std::move(hint); }
    void ClearHint() { hint_.Text.clear(); }

private:
    bool KeepsAspect(int32_t aspectMode, bool constrain) const;

    int32_t movedLayer_ = -1;
    int32_t pivotLayer_ = -1;
    int32_t turnedLayer_ = -1;
    int32_t grip_ = 0;
    bool stepped_ = false;
    bool moved_ = false;
    // The angle the mouse asked for, before snapping.
    double angle_ = 0;
    TRect box_{};
    // Height over width, kept while a resize keeps the aspect.
    double aspect_ = 1;
    THint hint_;
};
