#pragma once
// The image view: a windowed control that shows a stack of layers at any
// zoom and scrolls over them with its scroll bars, the mouse wheel, smooth
// scrolling or program calls. Every change funnels into the layout pass
// (Update), which sizes the geometry, the automatic zoom and the scroll
// bars; painting draws the background and the current layer through the
// geometry.

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "imaging/core/BrelvixProc.h"
#include "imaging/core/QkView.h"
#include "imaging/core/render/QkRender.h"
#include "imaging/core/selection/QkMask.h"
#include "imaging/core/transitions/QkTransitions.h"
#include "imaging/views/QkRotatedLayerCopy.h"
#include "imaging/views/QkViewGeometry.h"
#include "imaging/views/QkViewLayerDrag.h"
#include "imaging/views/QkViewScrolling.h"
#include "imaging/views/QkViewSelection.h"
#include "imaging/views/background/QkViewBackground.h"
#include "imaging/views/layers/QkLayer.h"
#include "platform/core/Set.h"

class TBitmap;
class TBrelvixIO;
class TBrelvixProc;
struct TDrawDib;
class TQkDirectShow;
class TQkTransitionEffects;
class TPen;
class TPicture;
class TTimer;

// Change 0 a new ViewX, 1 a new ViewY, 2 a new zoom.
using TViewChangingEvent = std::function<void(TObject* sender, int32_t change, double newValue)>;
// Change 0 the origin moved, 1 the zoom changed.
using TViewChangeEvent = std::function<void(TObject* sender, int32_t change)>;
using TQkSetCursorEvent = std::function<void(TObject* sender, TCursor& cursor)>;
using TQkZoomEvent = std::function<void(TObject* sender, double& newZoom)>;
using TQkViewProgressEvent = std::function<void(TObject* sender, int32_t percent)>;
using TQkSpecialKeyEvent = std::function<void(TObject* sender, uint16_t charCode, TShiftState shift, bool& handled)>;
using TQkVirtualKeyEvent = std::function<void(TObject* sender, uint32_t virtualKey, LPARAM keyData, bool keyDown)>;

using TQkOnDrawCanvas = std::function<void(TObject* sender, TCanvas* canvas, const TRect& rect)>;
using TQkOnDrawBackground = std::function<void(TObject* sender, TCanvas* canvas, const TRect& rect, bool& handled)>;
using TQkDrawLayerBoxEvent = std::function<void(TObject* sender, TBitmap* bitmap, int32_t layer)>;
using TQkDrawLayerGrip =
    std::function<void(TObject* sender, TBitmap* bitmap, int32_t layer, int32_t grip, const TRect& rect)>;

// What the mouse does in the view.
enum TQkMouseInteractItem : uint8_t {
    miZoom,
    miScroll,
    miSelect,
    miSelectPolygon,
    miSelectCircle,
    miSelectZoom,
    miSelectMagicWand,
    miSelectLasso,
    miMoveLayers,
    miResizeLayers,
    miRotateLayers,
    miMovingScroll,
};
using TQkMouseInteract = TSet<TQkMouseInteractItem>;

// How a selection behaves and is shown.
enum TQkSelectionOption : uint8_t {
    qksoAnimated,
    qksoSizeable,
    qksoMoveable,
    qksoFilled,
    qksoCutBorders,
    qksoMarkOuter,
    qksoCanScroll,
    qksoSelectTranspLayers,
    qksoRightButtonSelectLayers,
    qksoRightButtonTerminatePolySelect,
};
using TQkSelectionOptions = TSet<TQkSelectionOption>;

// The coordinates the selection operations take: the view's client area
// (converted through the current layer) or the layer's bitmap.
enum TQkSelectionBase : uint8_t { qksbClientArea, qksbBitmap };

// What happened to a layer under the mouse.
enum TQkLayerEvent : uint8_t {
    qklSelected,
    qklBeginMoving,
    qklMoving,
    qklMoved,
    qklBeginResizing,
    qklResizing,
    qklResized,
    qklRotating,
    qklRotated,
};
using TQkLayerNotify = std::function<void(TObject* sender, int32_t layer, TQkLayerEvent event)>;
using TQkMouseInResizingGripEvent = std::function<void(TObject* sender, int32_t grip)>;
// Fired per drawn outline vertex: the record index, the point index, the
// canvas and the vertex on screen.
using TQkOnDrawPolygon =
    std::function<void(TObject* sender, int32_t polygon, int32_t point, TCanvas* canvas, int32_t x, int32_t y)>;

// How the parts of the picture outside layer 0 are shown.
enum TQkLayerOutsideMode : uint8_t {
    qkloNormal,
    qkloTransparent, // layers above layer 0 fade there
    qkloChecker,
    qkloLighten,
};

// The screen the view copies its picture to: below 24 bits the copy goes
// through a halftone stretch, at 8 and below through DrawDib. Tests switch it.
struct TQkViewDisplay {
    int32_t BitsPerPixel = 24;
    bool Remote = false;
};
TQkViewDisplay& ViewDisplay();

// Zooms from which the pixel grid is drawn.
constexpr double GridMinZoom = 400;
// Layers with both sides below this are not drawn.
constexpr int32_t MinLayerSize = 2;

// Why a layout pass runs.
enum TQkUpdateReason : uint8_t {
    qkurGeneral,
    qkurCentring,
    qkurZoom,
    qkurSelection,
    qkurBackground, // also a new size or scroll-bar style
};

class TBrelvixView : public TQkView, public IBrelvixView {
public:
    explicit TBrelvixView(TComponent* owner);
    ~TBrelvixView() override;
    TBrelvixView(const TBrelvixView&) = delete;
    TBrelvixView& operator=(const TBrelvixView&) = delete;

    // ---- Layout ----
    // The layout pass; callers set UpdateReason first.
    void Update() override;
    TQkUpdateReason UpdateReason = qkurGeneral;
    const TQkViewGeometry& Geometry() const { return geometry_; }
    void GetMaxViewXY(int32_t& maxX, int32_t& maxY);
    bool IsScrollable();
    int32_t ScreenToBitmapX(int32_t x) const { return geometry_.ScreenToBitmapX(x); }
    int32_t ScreenToBitmapY(int32_t y) const { return geometry_.ScreenToBitmapY(y); }
    int32_t BitmapToScreenX(int32_t column) const { return geometry_.BitmapToScreenX(column); }
    int32_t BitmapToScreenY(int32_t row) const { return geometry_.BitmapToScreenY(row); }
    int32_t GetViewWidth() const { return ClientWidth(); }
    int32_t GetViewHeight() const { return ClientHeight(); }
    // The view lies in a window that exists (the layout waits otherwise).
    bool HasParentWindow() const { return Parent() != nullptr; }
    // Width < 2 and height < 2.
    bool IsImageEmpty();

    // ---- Zoom ----
    double ZoomX() const { return geometry_.ZoomX(); }
    double ZoomY() const { return geometry_.ZoomY(); }
    // Zooms of 0 and below are ignored; each zoomed side stays within
    // MaxZoomedSide (a larger request lands on the largest zoom allowed).
    void ChangeZoom(double zoom);
    void ChangeZoomX(double zoom);
    void ChangeZoomY(double zoom);
    // Keeps the image point under (x, y), or centres it.
    void ZoomAt(int32_t x, int32_t y, bool centerOnPoint, double zoom);
    void GetFitMargins(int32_t& mx, int32_t& my, bool borderX, bool borderY) const;
    double GetFitZoom() const;
    void Fit();
    bool Center() const { return geometry_.Center; }
    void SetCenter(bool value);
    bool AutoFit() const { return autoFit_; }
    void SetAutoFit(bool value);
    bool AutoStretch() const { return autoStretch_; }
    void SetAutoStretch(bool value);
    bool AutoShrink() const { return autoShrink_; }
    void SetAutoShrink(bool value);

    // ---- Origin and scrolling ----
    int32_t ViewX() const { return geometry_.ViewX(); }
    int32_t ViewY() const { return geometry_.ViewY(); }
    void SetViewXY(int32_t x, int32_t y);
    void SetViewX(int32_t x) { SetViewXY(x, ViewY()); }
    void SetViewY(int32_t y) { SetViewXY(ViewX(), y); }
    // Commands: 0 set position, 1 end, 2 start, 3 line forward, 4 line back,
    // 5 page forward, 6 page back; any other scrolls to the start.
    void ScrollHorizontal(int32_t command, int32_t position);
    void ScrollVertical(int32_t command, int32_t position);
    TScrollStyle ScrollBars() const { return scrollBars_; }
    void SetScrollBars(TScrollStyle value);
    // A bar that is not needed stays visible, disabled.
    bool ScrollBarsAlwaysVisible = false;
    TQkScrollBarParams HorizontalScrollBar;
    TQkScrollBarParams VerticalScrollBar;
    TQkMouseWheelParams MouseWheel;
    void DoMouseWheel(int32_t delta, int32_t x, int32_t y, bool ctrlDown);

    // ---- Smooth scrolling ----
    void SmoothScrollTo(int32_t x, int32_t y);
    void SmoothScrollTick();
    void StopSmoothScroll();
    bool SmoothScrolling() const;
    // 0 goes to the target at once.
    int32_t SmoothScrollDivisor = 8;

    // ---- Zoom filter ----
    TResampleFilter ZoomFilter = rfNone;
    // Zooming and scrolling draw unfiltered; the filter comes back once the
    // view has been still for ZoomFilterDelay ticks of the delay timer.
    bool DelayZoomFilter = false;
    int32_t ZoomFilterDelay = 4;
    int32_t SelectionDelay = 2;
    int32_t ZoomFilterDelayCount() const { return zoomFilterDelayCount_; }
    int32_t SelectionDelayCount() const { return selectionDelayCount_; }
    static constexpr uint32_t DelayTickMs = 210;

    // ---- Background ----
    void SetBackground(TColor value) override;
    TQkBackgroundStyle BackgroundStyle() const { return background_.Style; }
    void SetBackgroundStyle(TQkBackgroundStyle value);
    TColor GradientEndColor() const { return background_.GradientEndColor; }
    void SetGradientEndColor(TColor value);
    int32_t ChessboardSize() const { return background_.ChessboardSize; }
    void SetChessboardSize(int32_t value);
    TBrushStyle ChessboardBrushStyle() const { return background_.ChessboardBrushStyle; }
    void SetChessboardBrushStyle(TBrushStyle value);
    TPicture* WallPaper() const { return wallPaper_.get(); }
    // Keeps a copy.
    void SetWallPaper(const TPicture* picture);
    TQkWallPaperStyle WallPaperStyle() const { return background_.WallPaperStyle; }
    void SetWallPaperStyle(TQkWallPaperStyle value);

    // ---- Layers (BrelvixViewLayerList.cpp) ----
    // Appends a layer showing `bitmap`; returns its index.
    int32_t AddLayer(std::unique_ptr<TQkBitmap> bitmap) override;
    // Appends a layer of the image's size and format filled with the
    // background; it becomes current. -1, nothing added, when its pixels
    // find no room.
    int32_t AddLayer();
    TQkLayer& Layer(int32_t index) { return *layers_[static_cast<size_t>(index)]; }
    TQkLayer& CurrentLayer() { return Layer(currentLayer_); }
    // The nearest selectable layer at or below `index` becomes current;
    // out-of-range indexes are ignored.
    void SetCurrentLayer(int32_t index);
    void SetLayersCurrent(int32_t index) { SetCurrentLayer(index); }
    // Layer 0 is never removed; a layer's mask goes with it.
    void RemoveLayer(int32_t index);
    void RemoveAllLayers() override;
    // The top layer whose box holds the view point, skipping fully
    // transparent pixels; -1 for none.
    int32_t FindLayerAt(int32_t x, int32_t y, bool selectableOnly);
    bool IsPointInLayer(int32_t x, int32_t y, int32_t index);
    // The current layer shows `bitmap`, which stays the caller's; nullptr
    // gives the layer a new empty bitmap of its own.
    void AttachBitmap(TQkBitmap* bitmap);
    // Fills the image with the background and drops its alpha channel.
    void ClearImage();
    // A 1 x 1 cleared image.
    void ResetImage();
    bool SelectableCheck = true;
    // Index -1: every layer.
    void BakeLayerSizes(int32_t index);
    void CropLayerBorders(int32_t index);
    void BakeLayerRotations(int32_t index);
    bool LayerRotateAntialias = false;
    uint8_t LayerRotateQuality = 0;
    bool LegacyBitmap() const { return legacyBitmap_; }
    // Every layer takes the size of the largest one.
    bool SyncLayerSizes = false;

    // ---- Rendering (BrelvixViewRender.cpp) ----
    // Brings the back buffer up to date and copies `rect` of it to the window.
    void PaintToCanvas(const TRect& rect);
    // The control's canvas, the same one for every call of a drawing pass:
    // outside painting each call of the control's own makes a new canvas
    // and frees the last, which the pass may still be drawing on.
    TCanvas* Canvas();
    // Composes the view into `dest` (the view's size, or larger when
    // flattening). `destRows` is the destination's kept row table.
    void RenderToBitmap(TQkBitmap& dest, TQkRenderTables* destRows, const TRect* clipRect, bool drawBackground,
                        bool drawOverlays);
    // Every layer at 100 % into `dest`, resized to the layers' union; a
    // picture that finds no room leaves `dest` empty.
    void FlattenLayersTo(TQkBitmap& dest) override;
    // The layers merged into layer 0; layers whose merged picture finds no
    // room stay as they were.
    void FlattenLayers() override;
    TQkBitmap& BackBuffer() { return *backBuffer_; }
    bool BackBufferDirty = true;
    bool FullRepaint = true;
    // Stored only: the view always paints through its back buffer.
    bool DoubleBuffer = true;
    bool DrawVersion() const { return drawVersion_; }
    void SetDrawVersion(bool value);
    bool EnableAlphaChannel() const { return enableAlphaChannel_; }
    void SetEnableAlphaChannel(bool value);
    TQkLayerOutsideMode LayerOutsideMode = qkloNormal;
    uint32_t LayerOutsideValue = 60;
    // Copy through DrawDib whatever the screen depth.
    bool ForceDrawDib = false;
    // A lens being resized keeps its bitmap's size while rendering.
    bool MagnifierResizing = false;

    // ---- Palette change (BrelvixViewRender.cpp) ----
    // The DrawDib palette is realised on the main form's canvas, when there
    // is one, and the view repaints. Always answers that the notification
    // was handled.
    bool PaletteChanged(bool foreground) override;

    // ---- Properties (BrelvixViewProperties.cpp) ----
    // Nil clears the image; another view's image or a platform bitmap is
    // copied (1-bit stays 1-bit, every other depth becomes 24-bit). A copy
    // that finds no room leaves the image as it was.
    void Assign(const TPersistent* source) override;
    TQkMouseInteract MouseInteract() const { return mouseInteract_; }
    // Items that cannot work together are dropped; leaving layer rotation
    // bakes every layer's angle into its bitmap.
    virtual void SetMouseInteract(TQkMouseInteract value);
    bool CropLayerBordersOnRotate = true;
    bool ShiftAddsSelection = true;
    // Runs OnSetCursor, remembers the cursor and shows it.
    void SetCursor(TCursor value);
    // A cursor for a while; RestoreCursor brings back the remembered one.
    void SetTempCursor(TCursor value);
    void RestoreCursor();
    TQkSetCursorEvent OnSetCursor;

    // ---- Settings that repaint (BrelvixViewSettings.cpp) ----
    // Also what a mouse interaction that lowered the filter puts back at its
    // end; a change re-renders.
    void SetZoomFilter(TResampleFilter value);
    void SetChessboardStyle(int32_t size, TBrushStyle brushStyle);
    // Re-renders and repaints `rect` of the view, without erasing.
    void InvalidateViewRect(const TRect& rect);

    // ---- Attachments (BrelvixViewAttachments.cpp) ----
    // The view's own components, made on first use with the view's
    // progress and finishing handlers.
    TBrelvixIO& GetIO();
    TBrelvixProc& GetProcessor();
    // Also into the own components made so far.
    void SetOnProgress(TQkViewProgressEvent handler);
    void SetOnFinishWork(TNotifyEvent handler);
    TQkTransitionEffects& Transitions();
    void SetOnTransitionStop(TNotifyEvent handler);
    void SetOnTransitionStep(TQkTransitionStepEvent handler);
    void SetOnTransitionPaint(TQkOnTransitionPaint handler);
    TNotifyEvent OnDShowNewFrame;
    TNotifyEvent OnDShowEvent;
    TQkSaveUndoEvent OnSaveUndo;

    // ---- Overlays (BrelvixViewOverlays.cpp) ----
    bool ShowAllLayerBoxes = false;
    TPen& LayerBoxPen() { return *layerBoxPen_; }
    TColor LayerGripOutlineColor = clBlack;
    TColor LayerGripFillColor = 0xBAFFFF;
    TBrushStyle LayerGripFillStyle = bsSolid;
    int32_t LayerGripHalfSize = 5;
    // 0 square, 1 round.
    uint8_t LayerGripShape = 1;
    bool ShowPixelGrid = false;
    // The image pixel outlined on the grid; negative for none.
    int32_t HighlightedCellX = -1;
    int32_t HighlightedCellY = -1;
    void DrawLayerBox(TQkBitmap& bitmap, int32_t index);
    void DrawLayerGrips(TQkBitmap& bitmap, int32_t index);
    void DrawRotationCenterGrip(TQkBitmap& bitmap, int32_t index);
    // Grip i is TQkGrip i + 1.
    std::array<TRect, 9> GetLayerGripRects(int32_t index);
    TQkGrip FindLayerGripAt(int32_t x, int32_t y);
    void ShadeOutsideLayer(TQkBitmap& bitmap, int32_t index);
    void DrawPixelGrid(TQkBitmap& bitmap);
    // With qksoFilled the selected pixels show inverted; with qksoMarkOuter
    // the unselected ones are tinted.
    void DrawSelectionOverlay(TQkBitmap& bitmap);
    bool DrawSelectionOnBuffer = true;
    TColor OuterTintColor = clWhite;
    // -1 lays a gray checker in place of the tint.
    int32_t OuterTintOpacity = -1;
    void DrawVersionBanner();
    std::string BrelvixVersion() const;
    // Writing is ignored: the version is the library's.
    void SetBrelvixVersion(const std::string&) {}

    // ---- Selection storage (BrelvixViewSelectionStream.cpp) ----
    TQkSelectionOptions SelectionOptions{qksoAnimated, qksoSizeable, qksoMoveable, qksoCanScroll};
    // Polygons in the current layer's pixels, separated by a point whose x
    // is MaskPolygonSeparator.
    void SetSelectionPolygon(std::vector<TPoint> points);
    const TRect& SelectionPolygonBounds() const { return selection_.Bounds(); }
    // Fills the polygon into the mask; an empty result ends the selection.
    void ApplySelectionToMask();
    void Deselect();
    // Mode 2 moves the selection onto the current layer from the layer it
    // was saved on; mode 1 keeps it inside the image; others cut it. A
    // stream without a whole record answers false and changes nothing.
    bool LoadSelectionFromStream(TStream& stream, int32_t mode);
    void PushSelection();
    // False on an empty stack.
    bool PopSelection(bool remove, int32_t mode);

    // ---- Selections (BrelvixViewSelections.cpp, BrelvixViewSelectionShapes.cpp) ----
    // Also gives the outline its animation and grips.
    void SetSelectionOptions(TQkSelectionOptions value);
    TQkSelectionBase SelectionBase = qksbClientArea;
    TColor SelectionDashColor1() const { return outline_.Color1; }
    void SetSelectionDashColor1(TColor value) { outline_.Color1 = value; }
    TColor SelectionDashColor2() const { return outline_.Color2; }
    void SetSelectionDashColor2(TColor value) { outline_.Color2 = value; }
    TColor SelectionGripOutlineColor = clBlack;
    TColor SelectionGripFillColor = 0xBAFFFF;
    TBrushStyle SelectionGripFillStyle = bsSolid;
    int32_t SelectionGripHalfSize = 5;
    // 0 square, 1 round; other values draw no grip.
    uint8_t SelectionGripShape = 1;
    bool SelectionGripsAtSides = true;
    // -1 free; 0 a fixed SelectionFixedWidth x SelectionFixedHeight; above 0
    // the height is the ratio times the width.
    double SelectionShapeRatio = -1.0;
    int32_t SelectionFixedWidth = 100;
    int32_t SelectionFixedHeight = 100;
    // Act as if Alt were held.
    bool ConstrainAlways = false;
    int32_t SelectionGridCells = 1;
    int32_t WandTolerance = 15;
    // 0 outline, 1 connected flood fill, 2 global colour match.
    int32_t WandMode = 0;
    bool WandNeighbourFilter = false;
    int32_t WandMaskValue = 1;
    bool SelectionVisible() const { return outline_.Visible; }
    int32_t SelectionPhase() const { return outline_.Phase; }
    // The outline timer, once an animated selection was drawn.
    TTimer* SelectionTimer() const { return selectionTimer_.get(); }
    void AddSelectionPoint(int32_t x, int32_t y);
    void AppendSelectionPoint(int32_t x, int32_t y);
    void BeginSubPolygon();
    void BuildRectSelection(int32_t x1, int32_t y1, bool shiftInside, bool constrain, bool add, int32_t x2, int32_t y2);
    void WandSelect(int32_t x, int32_t y, bool add);
    void ShiftSelection(int32_t dx, int32_t dy);
    void ShowSelectionPolygon(bool redraw);
    void HideSelectionPolygon(bool repaint);
    void DrawSelections(TObject* sender, bool honourCanvasLock);
    virtual void DrawSelectionGrid(TCanvas& canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void ClearSelectionPolygon();
    void RemoveLastSubPolygon();
    void DropLastSelectionPoint();
    void AddPolygonSeparator();
    void AddPolygonPoint(int32_t x, int32_t y);
    void TranslateSelectionPolygon(int32_t dx, int32_t dy);
    // True for exactly four points whose edges alternate between horizontal
    // and vertical.
    bool SelectionIsRectangle() const;
    void DragRectSelection(int32_t x, int32_t y, TShiftState shift);
    void BuildFixedRectSelection(int32_t x, int32_t y, bool constrain, bool add);
    TPoint CircleRadii(TPoint centre, TPoint mouse, bool constrain) const;
    void DragCircleSelection(int32_t x, int32_t y, TShiftState shift);
    // Returns the grip now held (a grip dragged past the opposite edge
    // becomes its mirror).
    int32_t DragSelectionGrip(int32_t grip, int32_t x, bool keepRatio, int32_t y);
    void OffsetSelection(int32_t dx, int32_t dy, bool cutBorders);
    // 1..4 the corners, 5..8 the left, right, top and bottom sides; 0 none.
    int32_t GetSelectionGripAt(int32_t x, int32_t y);
    int32_t FindSelectionGrip(int32_t x, int32_t y, TShiftState shift);
    // 0 when a press there moves the selection, else -1.
    int32_t CanMoveSelectionAt(int32_t x, int32_t y, TShiftState shift);
    void SelectionTimerTick();
    // Ends a polygon being drawn and fills the mask from it.
    void EndPolygonSelection(bool keepMask, bool dropLastPoint);
    void ZoomSelection(bool keepAspect, bool fireZoomIn);
    // A rectangle in SelectionBase coordinates; without `add` it replaces
    // the selection.
    void SelectRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, bool add);
    // 0 makes the selection a fixed-size frame that can move but not be
    // resized; any other ratio lets it be resized again.
    void SetSelectionShapeRatio(double ratio);
    // The selection's box in the current layer's pixels: the polygon's
    // while a shape is drawn, moved or resized, else the mask's.
    int32_t GetSelectionLeft() const { return SelectionBox().Left; }
    int32_t GetSelectionTop() const { return SelectionBox().Top; }
    int32_t GetSelectionRight() const { return SelectionBox().Right; }
    int32_t GetSelectionBottom() const { return SelectionBox().Bottom; }
    TNotifyEvent OnSelectionChange;
    TNotifyEvent OnSelectionChanging;
    TNotifyEvent OnBeforeSelectionChange;
    TNotifyEvent OnMouseInSel;
    TQkMouseInResizingGripEvent OnMouseInResizingGrip;
    TQkOnDrawPolygon OnDrawPolygon;

    // ---- Navigator (BrelvixViewNavigator.cpp) ----
    // `view` shows this view's image whole, with a frame over the part this
    // view shows; moving the frame scrolls this view. Options: 1 the
    // navigator's wheel zooms this view, 2 the navigator darkens the image
    // outside its frame. nullptr detaches the navigator, which is never
    // owned: whichever of the two views goes first, the other forgets it.
    void SetNavigator(TBrelvixView* view, uint8_t options);
    TBrelvixView* Navigator() const { return navigator_.Get(); }
    bool IsNavigator() const { return navigatorFlag_; }
    uint8_t NavigatorOptions() const { return navigatorOptions_; }
    // Places the navigator's frame over the part of the image shown here.
    void UpdateNavigatorFrame();
    // The frame on a navigator's screen; empty without a selection.
    TRect NavigatorFrameRect();

    // ---- Mouse interaction (BrelvixViewMouse.cpp, BrelvixViewLayerDrag.cpp) ----
    bool SelectZoomUniform = true;
    double MouseScrollFactor = 1.0;
    // 1 with Alt or ConstrainAlways, 2 always, 3 on corner grips only.
    int32_t LayerResizeAspectMode = 1;
    int32_t LayerRotationStep = 45;
    bool LayerDragUndo = false;
    bool EnableInteractionHints = true;
    TQkLayerNotify OnLayerNotify;
    void DoLayerNotify(int32_t layer, TQkLayerEvent event);
    // Stores the hint shown while a layer is dragged; `sizing` is the text
    // whose size the box takes.
    void SetInteractionHint(const std::string& text, int32_t x, const std::string& sizing, int32_t y);
    const std::string& InteractionHint() const { return layerDrag_.Hint().Text; }
    // Scrolls while the pointer lies outside the shown image; true when it
    // scrolled. Ends on release, capture loss or the view's destruction.
    bool AutoScrollToCursor();
    virtual void ShiftInteractionPoints(int32_t dx, int32_t dy);
    void DragLayerGrip(int32_t x, int32_t y, bool constrain);
    // Drawn on the window last, over the version banner.
    void DrawInteractionHint();
    void DrawPolygonRubberLine();

    // ---- Events ----
    TNotifyEvent OnPaint;
    TNotifyEvent OnDrawBackBuffer;
    TQkOnDrawCanvas OnDrawCanvas;
    TQkOnDrawBackground OnDrawBackground;
    TQkDrawLayerBoxEvent OnDrawLayerBox;
    TQkDrawLayerGrip OnDrawLayerGrip;
    TViewChangingEvent OnViewChanging;
    TViewChangeEvent OnViewChange;
    TQkZoomEvent OnZoomIn;
    TQkZoomEvent OnZoomOut;
    TQkViewProgressEvent OnProgress;
    TNotifyEvent OnFinishWork;
    TNotifyEvent OnImageChange;
    TQkSpecialKeyEvent OnSpecialKey;
    TQkVirtualKeyEvent OnVirtualKey;

    // ---- The base control's image operations ----
    TQkBitmap* GetImageBitmap() override;
    TBitmap* GetLegacyBitmap() override;
    void DoImageChange() override;
    IBrelvixView* AsBrelvixView() override { return this; }

    // ---- The image view as the core uses it ----
    int32_t LayersCurrent() const override { return currentLayer_; }
    bool Selected() const override { return selection_.Selected(); }
    TQkMask& SelectionMask() override { return selection_.Mask(); }
    const TPoint* GetSelectionPolygon() const override { return selection_.Points().data(); }
    int32_t GetSelectionPolygonCount() const override { return selection_.PointCount(); }
    int32_t GetLayerCount() const override { return static_cast<int32_t>(layers_.size()); }
    IQkLayer* GetLayer(int32_t index) override { return layers_[static_cast<size_t>(index)].get(); }
    // Undo restores a selection kept inside the image (mode 1).
    void SaveSelectionToStream(TMemoryStream& stream) override;
    bool LoadSelectionFromStream(TStream& stream, bool rebuild) override
    {
        return LoadSelectionFromStream(stream, rebuild ? 1 : 0);
    }
    // The layers stream: every layer with its image in `imageFormat` (-1
    // raw through zlib, -2 raw, else a file type). A load replaces the
    // layers only when the whole stream was read; otherwise it answers
    // false and the view is as it was.
    void SaveLayersToStream(TMemoryStream& stream, int32_t imageFormat) override;
    bool LoadLayersFromStream(TStream& stream) override;
    // Opened for reading with writing denied to others.
    bool LoadLayersFromFile(const std::string& fileName) override;
    void DrawBackground(TCanvas& canvas) override;
    void SetLegacyBitmap(bool value) override;
    void BeginUpdateLock() override { ++updateLock_; }
    void EndUpdateLockNoRefresh() override { updateLock_ = std::max(updateLock_ - 1, 0); }
    // Runs Update when the lock reaches 0.
    void EndUpdateLock();

protected:
    void CreateParams(TCreateParams& params) override;
    void Dispatch(TMessage& message) override;
    void Paint() override;
    bool DoMouseWheel(TShiftState shift, int32_t wheelDelta, TPoint mousePos) override;
    void KeyDown(uint16_t& key, TShiftState shift) override;
    void KeyUp(uint16_t& key, TShiftState shift) override;
    void DoViewChanging(int32_t change, double newValue);
    void DoViewChange(int32_t change);
    void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    // Runs on the freshly rendered back buffer before OnDrawBackBuffer.
    virtual void AfterRenderBackBuffer(TQkBitmap& buffer);
    void Notification(TComponent* component, TOperation operation) override;
    // Auto-scrolls; false when the drag ended or the view went meanwhile.
    bool DragSurvivesAutoScroll();
    // Expires with the view: a handler that a method calls may destroy the
    // view, and the method must not touch it afterwards.
    std::weak_ptr<bool> Lifetime() const { return alive_; }
    // A polygon or lasso selection whose last sub-polygon is not closed yet.
    bool SelectionStillDrawn() const { return drag_.PolygonInProgress; }

private:
    // Holds the view's canvas from its start to its end (the outermost one
    // of nested passes).
    class TDrawingPass {
    public:
        explicit TDrawingPass(TBrelvixView& view);
        ~TDrawingPass();
        TDrawingPass(const TDrawingPass&) = delete;
        TDrawingPass& operator=(const TDrawingPass&) = delete;

    private:
        TBrelvixView& view_;
        bool outermost_;
    };
    // Holds a navigator's painting while this view changes. The hold ends
    // with Release or with the change, also when a handler destroyed this
    // view meanwhile, and leaves a navigator that a handler destroyed alone.
    class TNavigatorPaintHold {
    public:
        explicit TNavigatorPaintHold(TBrelvixView* navigator);
        ~TNavigatorPaintHold() { Release(); }
        TNavigatorPaintHold(const TNavigatorPaintHold&) = delete;
        TNavigatorPaintHold& operator=(const TNavigatorPaintHold&) = delete;
        void Release();

    private:
        TBrelvixView* navigator_;
        std::weak_ptr<bool> alive_;
    };

    // ---- Layout (BrelvixViewLayout.cpp) ----
    bool LayoutAllowed() const;
    void RunLayout();
    void SyncLayers();
    void GrowLayersToLargest();
    void TakeClientSizes();
    void ApplyAutoZoom();
    // False when the mask held pixels and the image's new size holds none.
    bool FitSelectionMask();
    void ClampOrigin();
    void UpdateScrollBars();
    void UpdateScrollBar(int32_t bar, int32_t maxOrigin, int32_t viewSize, int32_t origin, double& scale);
    void ShowScrollBar(int32_t bar, bool show);
    void HideScrollBar(int32_t bar);
    void SetScrollPositions();
    bool ShowsBar(int32_t bar) const;
    // ---- Zoom and origin (BrelvixViewZoom.cpp) ----
    void ChangeZoomOf(double zoom, bool x, bool y);
    // The selection's delay always; the filter's when a caller set it.
    void ArmDelays();
    void DelayTick();
    void Relayout(TQkUpdateReason reason);
    // ---- Input (BrelvixViewInput.cpp) ----
    void ScrollMessage(TMessage& message, bool vertical);
    // The zoom a wheel turn with `wheel`'s settings asks for, through the
    // zoom events, about (x, y) when the settings say so.
    void ApplyWheelZoom(const TQkMouseWheelParams& wheel, int32_t delta, int32_t x, int32_t y);
    bool KeyMessage(TMessage& message);
    // ---- Painting ----
    template <typename T>
    void SetBackgroundOption(T TQkBackgroundOptions::*option, T value);
    // ---- Rendering (BrelvixViewRender.cpp, BrelvixViewLayerDrawing.cpp) ----
    // One composition's state across its layers.
    struct TLayerPass {
        bool DrawBackground = false;
        bool First = true;
        // The layers drawn, whose boxes and grips go on over all of them.
        std::vector<int32_t> Rendered = {};
    };
    // Where a layer lies on the screen, the part of its picture drawn there
    // and its displayed size in image pixels.
    struct TLayerArea {
        TQkRenderRect Target;
        TQkRenderRect Source;
        int32_t DisplayedWidth = 0;
        int32_t DisplayedHeight = 0;
    };
    void RenderLayer(TQkBitmap& dest, TQkRenderTables* destRows, const TRect* clipRect, int32_t index,
                     TLayerPass& pass);
    // The layer covers the image, drawn through the view's tables.
    bool DrawnThroughTables(const TQkLayer& layer) const;
    // Each sets the layer's screen rectangles, which the overlays and the
    // mouse read: over the image, or by the layer's own placement as it
    // stands now, its picture of the size given (a turned layer's box).
    TLayerArea PlaceOverImage(TQkLayer& layer);
    TLayerArea PlaceLayer(TQkLayer& layer, int32_t sourceWidth, int32_t sourceHeight);
    // A hidden layer, or one too small to draw, is placed as if drawn.
    void PlaceUndrawnLayer(TQkLayer& layer);
    void RenderFastPath(TQkBitmap& dest, TQkRenderTables* destRows, TQkLayer& layer, TQkRenderOptions& options);
    void RenderGeneralPath(TQkBitmap& dest, TQkRenderTables* destRows, TQkLayer& layer, TQkRenderOptions& options);
    void ClipLayerToBackground(TQkLayer& layer, TLayerArea& area);
    // A lens layer's bitmap shows the magnified picture beneath it.
    void PrepareLens(TQkBitmap& dest, TQkLayer& layer, TResampleFilter filter);
    void RenderBackgroundStep(TQkBitmap& dest, const TRect* clipRect, TQkLayer* firstLayer);
    bool CoversDestOpaquely(TQkBitmap& dest, TQkLayer& layer);
    void ShadeOutsideLayerZero(TQkBitmap& dest);
    void DrawLayerOverlays(TQkBitmap& dest, int32_t index);
    bool FitsView(TQkBitmap& buffer);
    // FlattenLayersTo; false when the picture or a buffer of its rendering
    // finds no room.
    bool FlattenInto(TQkBitmap& dest);
    // Gives the back buffer the view's size; false, the buffer left empty
    // and dirty, when its memory is refused.
    bool FitBackBufferToView();
    void CopyBackBuffer(const TRect& rect);
    // ---- Navigator (BrelvixViewNavigator.cpp) ----
    void ReleaseNavigator();
    // Drops the link to a navigator that is going, without touching it.
    void ForgetNavigator();
    // The navigator shows the image this view shows now.
    void FollowImageInNavigator();
    void NavigatorFrameMoved();
    void NavigatorMouseWheel(int32_t delta, TPoint mousePos);
    // On a navigator: the back buffer with the outside of the frame darkened.
    void PaintNavigatorFrame(const TRect& rect);
    // After the mouse changed the selection: a navigator, whose picture
    // stays, only repaints; any other view lays itself out again.
    void RefreshAfterSelectionChange();
    TResampleFilter LayerFilter(const TQkLayer& layer) const;
    // The picture a rotated layer shows, kept until the next layout pass.
    TQkRotatedLayerCopy& RotatedLayerCopy(TQkLayer& layer);
    std::unique_ptr<TQkBitmap> MaskedAlpha(TQkLayer& layer, TQkLayer& mask);
    void DropRenderCaches();
    // ---- Video ----
    // The own video object while it draws an active graph, else nullptr.
    TQkDirectShow* ActiveVideo();
    void VideoMessage(const TMessage& message, bool newFrame);
    void PlaceVideo(TQkDirectShow& video);
    // A window made again gets the video object's messages from then on.
    void FollowWindowForVideo();
    HWND lastPaintedWindow_ = 0;
    // ---- Cursors ----
    bool FireSetCursor(TCursor& cursor);
    bool ShowOwnCursor();
    // The cursor set before the first paint shows once the view paints.
    void ApplyPendingCursor();
    // ---- Layer list and selections ----
    void MakeCurrent(int32_t index);
    // The current layer's position, which a stored selection carries.
    TPoint CurrentLayerOrigin();

    // ---- Selections ----
    // The outline's own state: colours, animation and visibility.
    struct TSelectionOutline {
        TColor Color1 = clBlack;
        TColor Color2 = clWhite;
        bool Animated = true;
        bool Sizeable = true;
        bool Visible = true;
        int32_t Phase = 0;
        int32_t DashCounter = 0;
    };
    TRect SelectionToBitmap(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    TPoint ToLayerBitmap(int32_t x, int32_t y, bool clamp);
    TPoint LayerBitmapToScreen(TPoint point);
    void ClampToImage(int32_t& x, int32_t& y);
    void AppendRectangle(TRect box);
    // False when the box saved at the press has no height.
    bool KeepRatioStep(int32_t& grip, int32_t& x, int32_t& y);
    void FitRatioRectInImage(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2, double ratio);
    void WandFillMask(int32_t x, int32_t y, bool add);
    void WandTraceOutline(int32_t x, int32_t y, bool add);
    bool ShapeBeingDrawn() const { return drag_.RectDrag || drag_.PolygonInProgress || drag_.EllipseDrag; }
    // A shape is being drawn, resized by a grip or moved.
    bool SelectionBeingChanged() const { return ShapeBeingDrawn() || drag_.Grip != 0 || drag_.MoveState == 0; }
    TRect SelectionBox() const;
    void DrawSelectionGrips(TCanvas& canvas);
    // The part of the current layer's drawn rectangle that lies within
    // `bounds` (the window's client area, or the bitmap drawn on): its
    // corner, and the layer pixel under each of its screen columns and
    // rows as the mouse maps them, where the selection's overlays show the
    // mask. Only what is shown is sampled, with one layer or many, however
    // far the view is zoomed in.
    TQkMaskSampling SelectionSampling(const TRect& bounds, TPoint& corner);
    void DrawMaskOutline(TCanvas& canvas);
    void DrawPolygonOutline(TCanvas& canvas);
    void DrawDashedLine(TCanvas& canvas, TPoint from, TPoint to);
    void UpdateSelectionTimer(bool animated);
    // Fills a finished shape into the mask.
    void ApplyDragResult(bool add);
    void ApplyGripResult();
    // ---- Mouse interaction ----
    // The drag in progress, kept from the press to the release.
    struct TDragState {
        TPoint PressRaw;
        TPoint PressClamped;
        TPoint PressInImage;
        TPoint PreviousRaw;
        TPoint PreviousClamped;
        TPoint RubberEnd;
        TPoint OriginAtPress;
        int32_t CountAtPress = 0;
        TRect BoundsAtPress{};
        bool PolygonInProgress = false;
        bool Lasso = false;
        bool RectDrag = false;
        bool EllipseDrag = false;
        int32_t Grip = 0;
        int32_t MoveState = -1;
        TResampleFilter SavedZoomFilter = rfNone;
        TQkSelectionBase SavedSelectionBase = qksbClientArea;
        bool AutoScrolling = false;
        bool FilterLowered = false;
    };
    // Runs `handler` with SelectionBase swapped back to the caller's. These
    // and the other firing helpers answer false when the handler destroyed
    // the view.
    template <typename Handler>
    bool WithCallerSelectionBase(Handler&& handler);
    bool FireSelectionChanging();
    bool FireBeforeSelectionChange();
    bool AnnounceSelectionPress();
    // Of the current layer.
    bool NotifyLayer(TQkLayerEvent event);
    bool Constrain(TShiftState shift) const { return (shift & ssAlt) != 0 || ConstrainAlways; }
    bool Adds(TShiftState shift) const { return (shift & ssShift) != 0 && ShiftAddsSelection; }
    TPoint ClampToLayerScreen(int32_t x, int32_t y);
    void RecordPress(int32_t x, int32_t y, TPoint clamped);
    // False when no selection mode takes the press.
    bool PressSelectionMode(TShiftState shift, int32_t x, int32_t y, TPoint clamped);
    void PressPolygonPoint(TShiftState shift, TPoint clamped);
    void PressLayerMode(int32_t x, int32_t y);
    void MoveCaptured(TShiftState shift, int32_t x, int32_t y, TPoint clamped);
    void MoveLayerOperation(TShiftState shift, int32_t x, int32_t y);
    void MoveHover(TShiftState shift, int32_t x, int32_t y);
    void HoverSelectionCursor(TShiftState shift, int32_t x, int32_t y);
    void HoverLayerCursor(int32_t x, int32_t y);
    void MoveRubberLine(TShiftState shift, TPoint clamped);
    void MovingScrollTowards(int32_t x, int32_t y);
    void ZoomClick(TMouseButton button, int32_t x, int32_t y);
    bool ReleaseSelectionMode(TShiftState shift, int32_t x, int32_t y, bool click);
    void ReleaseLayerOperations(bool click, int32_t x, int32_t y);
    void StepMovedLayer(int32_t x, int32_t y);
    void StepTurnedLayer(TShiftState shift, int32_t x, int32_t y);
    void StepLayerGrip(TShiftState shift, int32_t x, int32_t y);
    void UpdateAndNotifyLayer(TQkLayerEvent event);
    // False when the undo's handler destroyed the view.
    bool SaveLayerUndo(TQkUndoSource source);
    void SnapPolygonPoint(TPoint& point);

    TSelectionOutline outline_;
    TDragState drag_;
    TQkViewLayerDrag layerDrag_;
    std::unique_ptr<TTimer> selectionTimer_;
    // The canvas of the drawing pass under way, or none.
    TCanvas* passCanvas_ = nullptr;
    std::unique_ptr<TBitmap> dashPixel_;
    TRect selectionScreenRect_{};
    int32_t outlinePhase_ = 0;
    // Cleared by the destructor: an auto-scroll loop pumping messages finds
    // out that a handler destroyed the view.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    TQkViewGeometry geometry_;
    std::vector<std::unique_ptr<TQkLayer>> layers_;
    int32_t currentLayer_ = 0;
    bool legacyBitmap_ = true;
    TQkViewSelection selection_;
    TQkBackgroundOptions background_;
    std::unique_ptr<TPicture> wallPaper_;
    std::unique_ptr<TBrelvixIO> io_;
    std::unique_ptr<TBrelvixProc> processor_;
    std::unique_ptr<TQkTransitionEffects> transitions_;
    std::unique_ptr<TQkBitmap> backBuffer_;
    TQkRenderTables backBufferRows_;
    std::unique_ptr<TPen> layerBoxPen_;
    std::vector<std::unique_ptr<TQkRotatedLayerCopy>> rotatedCopies_;
    TQkMouseInteract mouseInteract_;
    TCursor savedCursor_ = 1785;
    bool cursorPending_ = true;
    bool drawVersion_ = false;
    bool enableAlphaChannel_ = true;
    std::unique_ptr<TDrawDib> drawDib_;
    bool autoFit_ = false;
    bool autoStretch_ = false;
    bool autoShrink_ = false;
    int32_t updateLock_ = 0;
    bool updateRunning_ = false;
    bool updateReentered_ = false;
    TScrollStyle scrollBars_ = ssBoth;
    bool horizontalBarShown_ = false;
    bool verticalBarShown_ = false;
    double hScrollScale_ = 1.0;
    double vScrollScale_ = 1.0;
    int32_t smoothTargetX_ = 0;
    int32_t smoothTargetY_ = 0;
    std::unique_ptr<TTimer> smoothTimer_;
    int32_t zoomFilterDelayCount_ = 0;
    int32_t selectionDelayCount_ = 0;
    std::unique_ptr<TTimer> delayTimer_;
    // The navigator this view drives, and on a navigator the view it serves.
    TComponentRef<TBrelvixView> navigator_{this};
    TBrelvixView* navigatorMaster_ = nullptr;
    TBitmapChangeHandle navigatorImageHandle_ = 0;
    bool navigatorFlag_ = false;
    uint8_t navigatorOptions_ = 0;
    // Set while the frame is placed or followed, so neither runs the other.
    bool navigatorBusy_ = false;
    std::unique_ptr<TQkBitmap> navigatorBuffer_;
};

template <typename Handler>
bool TBrelvixView::WithCallerSelectionBase(Handler&& handler)
{
    const std::weak_ptr<bool> alive = alive_;
    std::swap(SelectionBase, drag_.SavedSelectionBase);
    handler();
    if (alive.expired())
        return false;
    std::swap(SelectionBase, drag_.SavedSelectionBase);
    return true;
}
