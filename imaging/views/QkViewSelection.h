#pragma once
// TQkViewSelection: an image view's selection in the current layer's pixels.
// It holds the mask of the selected pixels, the polygons the mask was drawn
// from (separated by a point whose x is MaskPolygonSeparator) with their
// bounds, and the stack of saved selections. The view converts coordinates,
// draws the outline, repaints and tells its listeners.

#include <cstdint>
#include <memory>
#include <vector>

#include "imaging/core/selection/QkMask.h"
#include "platform/core/Streams.h"
#include "platform/gfx/Geometry.h"

// The separator's y; its x is MaskPolygonSeparator.
constexpr int32_t SelectionSeparatorY = 0xFFFFF;

class TQkViewSelection {
public:
    // A stored record, read whole before it is applied.
    struct TStored {
        int32_t MaskWidth = 0;
        int32_t MaskHeight = 0;
        std::vector<TPoint> Points;
        TRect Bounds{};
        bool Selected = false;
        int32_t LayerLeft = 0;
        int32_t LayerTop = 0;
        int32_t BitsPerPixel = 1;
        bool Full = false;
        std::vector<uint8_t> Rows;
    };

    bool Selected() const { return selected_; }
    void SetSelected(bool value) { selected_ = value; }
    // Always present.
    TQkMask& Mask() { return mask_; }
    const TQkMask& Mask() const { return mask_; }
    const std::vector<TPoint>& Points() const { return points_; }
    int32_t PointCount() const { return static_cast<int32_t>(points_.size()); }
    // Right and bottom inclusive; separators stay out.
    const TRect& Bounds() const { return bounds_; }

    // ---- The polygons ----
    // Takes the points and finds their bounds.
    void SetPolygon(std::vector<TPoint> points);
    // Fills the polygons into the mask; an empty result ends the selection.
    void ApplyToMask();
    // Fills the shape drawn last (the polygon after the last separator) into
    // the mask, which first holds nothing else with `replace`. What the mask
    // held is kept as it is, never drawn again from the points: they hold
    // neither a magic wand's region nor what was taken away from it. An
    // empty result ends the selection.
    void AddLastShapeToMask(bool replace);
    // Whether a shape was drawn before the last one.
    bool HasEarlierShape() const;
    // The mask stretched as a grip stretched the rectangle from `from` to
    // `to` (right and bottom one past): each pixel takes the value of the
    // pixel the stretch brings there, so what the mask holds beside the
    // rectangle, or took away from it, is stretched with it.
    void StretchMask(const TRect& from, const TRect& to);
    // Nothing selected, no polygon, an empty mask.
    void Clear();
    void ClearPolygon();
    void AddPoint(int32_t x, int32_t y);
    // One separator at most between two polygons.
    void AddSeparator();
    // A separator after a polygon already there.
    void BeginSubPolygon();
    void RemoveLastSubPolygon();
    // The last point goes, with the separators it leaves at the end.
    void DropLastPoint();
    // Moves the points and the bounds, each kept within 0..width, 0..height.
    void Translate(int32_t dx, int32_t dy, int32_t width, int32_t height);
    // True for exactly four points whose edges alternate between horizontal
    // and vertical.
    bool IsRectangle() const;
    // Without cutting, the bounds stay inside a width x height image; with
    // it, only a move that would take them wholly outside is limited. False
    // when the bounds cannot be brought inside.
    bool LimitOffset(int32_t& dx, int32_t& dy, bool cutBorders, int32_t width, int32_t height) const;
    // Moves the mask and the points by one offset, limited so that neither
    // the mask's pixels nor the points' bounds leave the image (with
    // cutting, leave it wholly); the mask cuts what passes the edge. Points
    // drawn past the edge before do not limit the move: they are kept
    // inside as they move. False when nothing moves.
    bool Move(int32_t& dx, int32_t& dy, bool cutBorders, int32_t width, int32_t height);
    // A selection past the right or bottom edge moves back so that its far
    // edge is the last column or row.
    void ShiftInside(int32_t width, int32_t height);
    // Over an image whose size became width x height: the mask keeps what of
    // it the new size holds, from the top-left, and the points are kept
    // inside. False when the mask held pixels and now holds none.
    bool FitToSize(int32_t width, int32_t height);

    // ---- Storage ----
    // The record, with the position of the layer it belongs to.
    void SaveToStream(TMemoryStream& stream, TPoint layerOrigin) const;
    // False, with the stream's position anywhere, for a record that is not
    // whole or not possible.
    static bool ReadStored(TStream& stream, TStored& stored);
    // Takes the record's polygons, bounds and mask as they were saved.
    void Take(TStored& stored);
    // The taken mask over a width x height image on the layer at
    // `layerOrigin`: moved from the layer it was saved on (mode 2), kept
    // inside the image (mode 1) or cut to it.
    void FitTaken(const TStored& stored, int32_t mode, TPoint layerOrigin, int32_t width, int32_t height);
    // Selected while the mask holds a pixel; otherwise no polygon either.
    void EndIfMaskEmpty();
    void Push(std::unique_ptr<TMemoryStream> stream) { saved_.push_back(std::move(stream)); }
    // The newest saved record, or nullptr.
    TMemoryStream* Top() const { return saved_.empty() ? nullptr : saved_.back().get(); }
    void Pop() { saved_.pop_back(); }

private:
    void IncludeInBounds(TPoint point);
    void MoveMaskOntoLayer(TPoint from, TPoint layerOrigin, int32_t width, int32_t height);

    TQkMask mask_;
    std::vector<TPoint> points_;
    TRect bounds_{};
    bool selected_ = false;
    std::vector<std::unique_ptr<TMemoryStream>> saved_;
};
