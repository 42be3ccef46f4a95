#pragma once
// The vector view: the image view with a layer of editable vector objects
// drawn over the image. The objects, their stream, their painter and their
// geometry live in this room; the view holds them, draws them after the
// image, saves and loads them, keeps undo snapshots of them and lets the
// user create, select, move and resize them with the mouse.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "imaging/views/BrelvixView.h"
#include "imaging/views/vect/QkVDrawing.h"
#include "imaging/views/vect/QkVObjectGeometry.h"
#include "imaging/views/vect/QkVObjectSet.h"

class TBrush;
class TFont;
class TPicture;
class TQkEdit;
class TQkTextControl;
class TQkVUserObject;
struct TVectGesture;

// What the mouse does with the vector objects.
enum TQkVectInteractItem : uint8_t {
    viMeasureArea,
    viMeasurePolyLength,
    viNewLine,
    viNewBox,
    viNewEllipse,
    viNewBitmap,
    viNewText,
    viSelectObjects,
    viMeasureDrag,
    viNewRuler,
    viNewPolyline,
    viNewAngle,
    viNewMemo,
    viNewLabelLine,
    viEditPolyline,
    viDragOnly,
    viNewUserObject,
};
using TQkVectInteract = TSet<TQkVectInteractItem>;

// Where undo snapshots of the objects go: the view's own list, or the
// processing component's undo stack beside its image snapshots.
enum TQkVUndoMode : uint8_t { qkumSeparated, qkumShared };

enum TQkVValType : uint8_t { qkvtLENGTH, qkvtAREA };

// The grips of an object's box.
enum TQkVGrip : int32_t {
    qkvgNone,
    qkvgFirstCorner,
    qkvgSecondCorner,
    qkvgBody,
    qkvgTopRight,
    qkvgBottomLeft,
    qkvgLeftSide,
    qkvgRightSide,
    qkvgTopSide,
    qkvgBottomSide,
    qkvgAnglePoint1,
    qkvgAnglePoint2,
    qkvgAnglePoint3,
};

using TQkUserSelectObject = std::function<void(TObject* sender, int32_t hobj)>;
using TQkVObjectClickEvent = std::function<void(TObject* sender, int32_t hobj)>;
using TQkVNewObject = std::function<void(TObject* sender, int32_t hobj)>;
using TQkVObjectMoveResizeEvent =
    std::function<void(TObject* sender, int32_t hobj, int32_t grip, int32_t& offsetX, int32_t& offsetY)>;
using TQkVDragLenEndEvent = std::function<void(TObject* sender, double value)>;
using TQkVMeasureHintEvent = std::function<void(TObject* sender, std::string& text, double value)>;
using TQkOnPresentMeasure = std::function<void(TObject* sender, std::string& text, double value, TQkVValType valType)>;
using TQkVDrawObjectEvent = std::function<void(TObject* sender, int32_t hobj, TBitmap& destination,
                                               const TRect& destRect, bool drawingAlpha, bool& handled)>;

// Adds a copy of a record of one set to another; an image it uses gets an
// entry of its own there.
int32_t CopyRecordBetweenSets(const TQkVObject& record, TQkVObjectSet& from, TQkVObjectSet& to);

// True when the position holds a combined layers-and-objects stream; the
// position is restored.
bool IsAllStream(TStream& stream);

class TBrelvixVect : public TBrelvixView, public IBrelvixVect {
public:
    explicit TBrelvixVect(TComponent* owner);
    ~TBrelvixVect() override;
    TBrelvixVect(const TBrelvixVect&) = delete;
    TBrelvixVect& operator=(const TBrelvixVect&) = delete;

    IBrelvixVect* AsBrelvixVect() override { return this; }

    // ---- Object storage (BrelvixVect.cpp) ----
    TQkVObjectSet& Objects() { return objects_; }
    // The template for qkvTemplate, the newest object for qkvLastObject,
    // nothing for qkvAllObjects, qkvNoObject and unknown handles.
    TQkVObject* GetObjectRecord(int32_t hobj) { return objects_.GetObjectRecord(hobj); }
    int32_t AddObjectRecord(const TQkVObject& source);
    int32_t ObjectCount() const { return objects_.ObjectCount(); }
    // Ends an edit under way, then takes an undo snapshot when automatic
    // undo is on.
    void RemoveAllObjects();
    void SetObjBitmap(int32_t hobj, TQkBitmap* bitmap) { objects_.SetObjBitmap(hobj, bitmap); }
    void SetObjBitmapIndex(int32_t hobj, int32_t index) { objects_.SetObjBitmapIndex(hobj, index); }
    // A system icon drawn at that size becomes the object's image.
    void SetObjBitmapIcon(int32_t hobj, int32_t iconId, int32_t width, int32_t height);
    // The font, and with a TFont its colour as the pen colour. Both refresh
    // unless the handle is the template.
    void SetObjFont(int32_t hobj, const TLogFont& font);
    void SetObjFont(int32_t hobj, const TFont& font);
    // The styles of the object's font; none without a font.
    TFontStyles GetObjFontStyles(int32_t hobj);
    // The caller's data kept with an object and saved with it: the bytes are
    // copied. A new length cuts the block or pads it with zero bytes
    // (EInvalidArgument when negative). Both refresh unless the handle is
    // the template.
    void SetObjUserData(int32_t hobj, std::vector<uint8_t> data);
    void SetObjUserDataLen(int32_t hobj, int32_t length);
    // (0, 0, one past the largest x, one past the largest y) of the objects.
    TRect GetObjectsExtent() override;

    // ---- Streams (BrelvixVectStream.cpp) ----
    void SaveObjectsToStream(TMemoryStream& stream) override;
    void SaveObjectsToStream(TStream& stream);
    // False, with the view unchanged, for a stream that is not an object
    // stream or that is damaged.
    bool LoadObjectsFromStream(TStream& stream) override;
    bool IsObjectsStream(TStream& stream);
    bool LoadObjectsFromFile(const std::string& fileName) override;
    // The layers and the objects: the object stream's offset from the start
    // position, the layers stream, then the object stream.
    void SaveAllToStream(TMemoryStream& stream, int32_t imageFormat) override;
    // Layers and objects change together or not at all.
    bool LoadAllFromStream(TStream& stream) override;
    bool IsAllStream(TStream& stream);
    bool LoadAllFromFile(const std::string& fileName) override;

    // ---- Selection (BrelvixVect.cpp) ----
    const std::vector<int32_t>& Selection() { return objects_.Selection(); }
    void AddSelObject(int32_t hobj) { ::AddSelObject(objects_, ResolveHandle(hobj)); }
    void SelectObjectAndNotify(int32_t hobj);
    bool IsSelObject(int32_t hobj) { return ::IsSelObject(objects_, ResolveHandle(hobj)); }
    void UnSelObject(int32_t hobj);
    void UnSelAllObjects();
    void UnSelAllObjectsAndRefresh();
    TRect GetSelectionBounds();

    // ---- Hit testing and editing ----
    // The nearest object at a bitmap point; qkvAllObjects when none.
    int32_t FindObjectAt(int32_t x, int32_t y, bool selectableOnly, double& distance);
    int32_t ObjectAtScreen(int32_t x, int32_t y, double& distance);
    void MoveObject(int32_t hobj, int32_t dx, int32_t dy);
    // The index in the selection of the first object with a grip under the
    // screen point, with the grip; qkvNoObject when none.
    int32_t GetGripAt(int32_t x, int32_t y, int32_t& grip);
    bool IsPointInGrip(int32_t gripX, int32_t gripY, int32_t x, int32_t y) const;
    // The single selected polyline's point or segment under a screen point,
    // from its last drawing; -1 when none.
    int32_t PolylinePointAt(int32_t x, int32_t y);
    int32_t PolylineSegmentAt(int32_t x, int32_t y);

    // ---- Measuring (BrelvixVect.cpp) ----
    TQkUnits MUnit() const { return mUnit_; }
    void SetMUnit(TQkUnits value);
    int32_t FloatDigits() const { return drawSettings_.FloatDigits; }
    void SetFloatDigits(int32_t value);
    int32_t FloatPrecision() const { return drawSettings_.FloatPrecision; }
    void SetFloatPrecision(int32_t value);
    double MeasureScale() const { return objects_.MeasureScale; }
    void SetMeasureScale(double value);
    void SetDpiX(int32_t value) override;
    void SetDpiY(int32_t value) override;
    // The size of one image pixel in the measuring unit.
    TQkVUnitFactors UnitFactors() const { return unitFactors_; }
    // The area and the length of the view's polygon selection (the area of
    // its mask without one), in the measuring unit.
    double MeasureArea();
    double MeasurePolyLength();
    // Forms the measure at a view point (LastHintPosition: where the hint
    // last was) and shows it there, while the hint is visible; a measure of
    // 0 shows the previous one again.
    static constexpr int32_t LastHintPosition = -1000000;
    void DrawMeasureHint(int32_t x, int32_t y);
    void RefreshMeasureHint(int32_t x, int32_t y) { DrawMeasureHint(x, y); }
    bool MeasureHintVisible() const;

    // ---- Drawing (BrelvixVectDrawing.cpp) ----
    bool ShareBitmaps() const { return objects_.ShareBitmaps; }
    void SetShareBitmaps(bool value) { objects_.ShareBitmaps = value; }
    bool ZoomObjectsWidth() const { return drawSettings_.ZoomObjectsWidth; }
    void SetZoomObjectsWidth(bool value);
    bool ObjAntialias() const { return drawSettings_.ObjAntialias; }
    void SetObjAntialias(bool value);
    TResampleFilter BitmapResampleFilter() const { return drawSettings_.BitmapResampleFilter; }
    void SetBitmapResampleFilter(TResampleFilter value);
    bool OffscreenObjectDrawing() const { return drawSettings_.OffscreenObjectDrawing; }
    virtual void SetOffscreenObjectDrawing(bool value);
    // The drawing settings without setters of their own (HideObjects,
    // KeepRulerTextUpright, AngleAbove180, FastDrawWhileDragging).
    TQkVDrawSettings& DrawSettings() { return drawSettings_; }
    bool NoObjectRendering = false;
    // Draws the objects, the grips and, while editing points, the polyline's
    // points onto a bitmap of the view's size.
    void DrawObjectsOnBitmap(TBitmap& bitmap);
    // Draws the objects permanently into the image; false when memory runs
    // out first (IBrelvixVect).
    bool DrawObjectsIntoImage(bool antiAlias) override;
    // False, the bitmap unchanged, when memory runs out while the objects
    // are drawn.
    bool DrawObjectsToBitmap(TQkBitmap& bitmap, bool antiAlias, int32_t hobj);
    void DrawGrips(TCanvas& canvas);
    // The points of the single selected polyline as red dots.
    void DrawPolylinePoints(TCanvas& canvas);
    // Objects are drawn roughly while the left button is held.
    bool FastDrawing() const;
    void FastDrawTimerTick();
    static constexpr uint32_t FastDrawTickMs = 50;
    TQkDrawObjectEvent& OnBeforeDrawObject() { return painter_.OnBeforeDrawObject; }
    TQkDrawObjectEvent& OnAfterDrawObject() { return painter_.OnAfterDrawObject; }

    // ---- Grips and bands ----
    int32_t GripSize = 5;
    // 0 square, 1 round.
    uint8_t GripShape = 1;
    TPen& GripPen() { return *gripPen_; }
    // A picture drawn centred as each grip instead of the square or circle;
    // while it holds a graphic, GripSize is half its larger side. Changing
    // it redraws.
    TPicture& ObjGripImage() { return *gripImage_; }
    void SetObjGripImage(const TPicture* picture);
    TBrush& GripBrush() { return *gripBrush_; }
    TPen& DragPen() { return *dragPen_; }
    TFont& HintFont() { return *hintFont_; }
    TBrush& HintBrush() { return *hintBrush_; }
    std::array<TColor, 2> HintColors{0x808080, 0xFFFFFF};

    // ---- Interaction settings (BrelvixVectMouse.cpp) ----
    TQkVectInteract VectInteract() const { return vectInteract_; }
    void SetVectInteract(TQkVectInteract value);
    TQkVHitSettings& HitSettings() { return hitSettings_; }
    int32_t BodyHitDistance = 1;
    bool CenterGripOnly = false;
    bool AllowMoveOutside = true;
    bool RubberBandSelect = true;
    bool EditAfterCreate = true;
    bool CreateCentered = false;
    bool PointsOutsideImage = false;
    uint8_t PolylineMode = 0;
    bool IncludeLiveSegment = true;
    bool SelectOnMouseDown = true;
    // Any mouse interaction of the image view ends the vector creation and
    // editing modes.
    void SetMouseInteract(TQkMouseInteract value) override;
    // Creation bands keep to their image pixels while the view auto-scrolls.
    void ShiftInteractionPoints(int32_t dx, int32_t dy) override;
    void ResetInteraction();

    // ---- In-place editing (BrelvixVectEditing.cpp) ----
    void StartTextEdit(int32_t hobj);
    void EndTextEdit();
    bool IsEditing() const;
    int32_t EditedObject() const;
    virtual void PlaceTextEditor();
    TQkEdit& TextEditor() { return *textEdit_; }
    TQkTextControl& MemoEditor() { return *memoEdit_; }
    TNotifyEvent OnTextEditCursorMoved() const;
    void SetOnTextEditCursorMoved(TNotifyEvent handler);
    void Update() override;

    // ---- Undo (BrelvixVectUndo.cpp) ----
    int32_t ObjUndoLimit = 1;
    bool ObjAutoUndo = false;
    TQkVUndoMode ObjUndoMode = qkumSeparated;
    void SaveUndoAuto();
    // False when the limit lets no snapshot be kept.
    bool SaveObjUndo();
    void PushObjUndo(std::unique_ptr<TMemoryStream> stream);
    void DropLastObjUndo();
    void ClearObjUndo();
    int32_t ObjUndoCount() const { return static_cast<int32_t>(undo_.size()); }
    // The newest snapshot, nullptr when there is none.
    TMemoryStream* LastObjUndo() { return undo_.empty() ? nullptr : undo_.back().get(); }
    virtual void DoVectorialChanged();
    virtual void DoVectorialChangedOnce();

    // ---- Clipboard (BrelvixVectClipboard.cpp) ----
    // The selected objects, or all when none is selected, as an object
    // stream in the "BRELVIX VECT" format.
    bool CopyObjectsToClipboard();
    // Adds the objects on the clipboard, or in a stream, and selects them;
    // false, with nothing added, when there are none or they are damaged.
    bool PasteObjectsFromClipboard();
    bool PasteObjectsFromStream(TStream& stream);

    // ---- Copying (BrelvixVectUndo.cpp) ----
    void Assign(const TPersistent* source) override;
    void CopyObjectsTo(TBrelvixVect& destination);
    int32_t CopyObjectTo(int32_t hobj, TBrelvixVect& destination);

    // ---- Events ----
    TNotifyEvent OnSelectObject;
    TQkUserSelectObject OnUserSelectObject;
    TQkUserSelectObject OnUserDeselectObject;
    TQkVMeasureHintEvent OnMeasureHint;
    TQkOnPresentMeasure OnPresentMeasure;
    TQkVDragLenEndEvent OnDragLenEnd;
    TQkVNewObject OnNewObject;
    TQkVObjectMoveResizeEvent OnObjectMoveResize;
    TQkVObjectClickEvent OnObjectClick;
    TQkVObjectClickEvent OnObjectDblClick;
    TQkVObjectClickEvent OnObjectOver;
    TNotifyEvent OnVectorialChanged;
    TNotifyEvent OnBeforeVectorialChanged;
    // Sender is the editor.
    TKeyEvent OnTextKeyDown;
    TNotifyEvent OnActivateTextEdit;
    TNotifyEvent OnDeactivateTextEdit;

protected:
    void AfterRenderBackBuffer(TQkBitmap& buffer) override;
    void Paint() override;
    void Dispatch(TMessage& message) override;
    void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void KeyDown(uint16_t& key, TShiftState shift) override;

    // The bands follow the mouse on the back buffer, drawn after the objects.
    virtual void DrawRubberBandLine(TCanvas& canvas);
    virtual void DrawDragBox(TCanvas& canvas);
    virtual void DrawDragEllipse(TCanvas& canvas);
    virtual void DrawDragRuler(TBitmap& bitmap);
    virtual void DrawDragAngle(TBitmap& bitmap);
    virtual void DoObjectMoveResize(int32_t hobj, int32_t grip, int32_t& dx, int32_t& dy);
    virtual void DoObjectClick(int32_t hobj);
    virtual void DoObjectDblClick(int32_t hobj);
    virtual void DoObjectOver(int32_t hobj);
    virtual void DoNewObject(int32_t hobj);
    virtual void DoUserSelectObject(int32_t hobj);
    virtual void DoUserDeselectObject(int32_t hobj);

private:
    int32_t ResolveHandle(int32_t hobj) { return hobj == qkvLastObject ? ObjectCount() - 1 : hobj; }
    // Run by the object set before its records go; false when a handler
    // destroyed the view.
    bool LetGoOfObjects();
    void FireSelectObject();
    void RecomputeUnitFactors();
    TQkVMapping ViewMapping() const;
    TRect ImageScreenArea() const;
    TRect MappedBox(const TQkVObject& record) const;
    TPoint ToBitmap(TPoint screen) const;
    TPoint ClampToImage(int32_t x, int32_t y) const;
    // ---- Streams ----
    bool LoadObjectsInto(TStream& stream, TQkVObjectSet& set);
    void TakeObjects(TQkVObjectSet& loaded);
    bool LoadFromFile(const std::string& fileName, bool (TBrelvixVect::*load)(TStream&));
    // ---- Drawing ----
    void DrawGrip(TCanvas& canvas, int32_t kind, int32_t x, int32_t y);
    void FitGripSizeToImage();
    void DrawObjectGrips(TCanvas& canvas, const TQkVObject& record);
    void DrawBands(TBitmap& bitmap);
    void DrawHint(TBitmap& bitmap);
    void ShowMeasureHint(bool visible);
    TQkVObject* SingleSelectedPolyline();
    // ---- Undo and copying ----
    void DropUselessSnapshot();
    void DropSnapshot();
    int32_t AddCopyOf(const TQkVObject& record, TQkVObjectSet& from);
    // ---- Mouse ----
    int32_t CreationKindFor(TQkVectInteract interact) const;
    // Alt, or the view's ConstrainAlways, keeps a box's proportions.
    bool KeepsAspect(TShiftState shift) const { return (shift & ssAlt) != 0 || ConstrainAlways; }
    int32_t GripOf(const TQkVObject& record, int32_t x, int32_t y);
    // False when a handler destroyed the view.
    bool DeselectOthers(int32_t keep);
    void SelectOnly(int32_t hobj);
    void SelectAt(TShiftState shift, int32_t x, int32_t y, bool atPress);
    void SelectPress(TShiftState shift, int32_t x, int32_t y);
    void AngleClick(TShiftState shift, TPoint clamped);
    void PolylineClick(TShiftState shift, TPoint point);
    void FinishPolyline();
    void FinishClickCreation(int32_t hobj);
    void DragCreation(TShiftState shift, int32_t x, int32_t y);
    TPoint StepOffset(int32_t x, int32_t y);
    bool StaysInsideImage(int32_t dx, int32_t dy);
    void DragGrip(TShiftState shift, int32_t x, int32_t y);
    void DragPolylinePoint(int32_t x, int32_t y);
    void DragBand(TShiftState shift, int32_t x, int32_t y);
    void Hover(TShiftState shift, int32_t x, int32_t y);
    void FinishCreation(bool click);
    void FinishGesture(TShiftState shift, int32_t x, int32_t y, bool click);
    void OrderSelectedCorners();
    void PassToUserObject(int32_t x, int32_t y, const std::function<void(TQkVUserObject&)>& call);
    void TrackUserObject(TShiftState shift, int32_t x, int32_t y);
    // ---- In-place editing ----
    void CreateTextEditors();
    // `hasSnapshot`: the edit is a gesture of its own, whose undo snapshot
    // was just taken.
    void BeginTextEdit(int32_t hobj, bool hasSnapshot);
    // F2: a snapshot, then the edit.
    void StartEditGesture(int32_t hobj);
    // Ends an edit under way; false when a handler destroyed the view.
    bool EndEditSurvives();
    // The editor's text (and a memo's runs) into the record; the memo
    // editor gives its content up when the edit ends.
    void TakeEditorText(TQkVObject& record, bool ending);
    // A save, a copy or an undo snapshot during an edit holds what was typed.
    void KeepTypedText();
    void TextEditChange();
    bool FireTextKeyDown(TWinControl& editor, uint16_t& key, TShiftState shift);
    void TextEditKeyDown(uint16_t& key, TShiftState shift);
    void MemoEditKeyDown(uint16_t& key, TShiftState shift);

    TQkVObjectSet objects_;
    TQkVDrawSettings drawSettings_;
    TQkVHitSettings hitSettings_;
    TQkVObjectPainter painter_{objects_, drawSettings_};
    TQkVUnitFactors unitFactors_;
    TQkUnits mUnit_ = qkuPIXELS;
    TQkVectInteract vectInteract_;
    std::unique_ptr<TPen> gripPen_;
    std::unique_ptr<TBrush> gripBrush_;
    std::unique_ptr<TPicture> gripImage_;
    std::unique_ptr<TPen> dragPen_;
    std::unique_ptr<TFont> hintFont_;
    std::unique_ptr<TBrush> hintBrush_;
    std::vector<std::unique_ptr<TMemoryStream>> undo_;
    std::unique_ptr<TTimer> fastDrawTimer_;
    std::unique_ptr<TVectGesture> gesture_;
    // Children of the view, hidden until an edit starts.
    TQkEdit* textEdit_ = nullptr;
    TQkTextControl* memoEdit_ = nullptr;
    bool destroying_ = false;
    bool changed_ = false;
    bool announced_ = false;
    bool snapshotTaken_ = false;
};
