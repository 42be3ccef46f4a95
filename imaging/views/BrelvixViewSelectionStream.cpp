// The selection's storage on the view: the record carries the current
// layer's position, and a load lays the view out again.

#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/views/BrelvixView.h"

void TBrelvixView::SetSelectionPolygon(std::vector<TPoint> points) { selection_.SetPolygon(std::move(points)); }

void TBrelvixView::ApplySelectionToMask() { selection_.ApplyToMask(); }

void TBrelvixView::Deselect()
{
    // A polygon being drawn ends with the selection.
    drag_.PolygonInProgress = false;
    drag_.Lasso = false;
    selection_.Clear();
    UpdateReason = qkurSelection;
    Update();
}

TPoint TBrelvixView::CurrentLayerOrigin()
{
    const TQkLayer& layer = Layer(currentLayer_);
    return {layer.Left, layer.Top};
}

void TBrelvixView::SaveSelectionToStream(TMemoryStream& stream)
{
    selection_.SaveToStream(stream, CurrentLayerOrigin());
}

bool TBrelvixView::LoadSelectionFromStream(TStream& stream, int32_t mode)
{
    // The start position is kept so that a failed read leaves the stream where it was before the
    // call.
    const int64_t start = stream.Position();
    TQkViewSelection::TStored stored;
    if (!TQkViewSelection::ReadStored(stream, stored)) {
        stream.SetPosition(start);
        return false;
    }
    // The stored record is taken first; fitting it to the view happens under the update lock, so
    // the view is laid out again only by the Update after the lock ends.
    selection_.Take(stored);
    BeginUpdateLock();
    TQkBitmap& image = *GetImageBitmap();
    // Fitting uses the load mode, the current layer's origin and the image's size.
    selection_.FitTaken(stored, mode, CurrentLayerOrigin(), image.GetWidth(), image.GetHeight());
    selection_.EndIfMaskEmpty();
    EndUpdateLock();
    Update();
    return true;
}

void TBrelvixView::PushSelection()
{
    // Each push saves into its own new memory stream, which the selection then holds.
    auto stream = std::make_unique<TMemoryStream>();
    SaveSelectionToStream(*stream);
    selection_.Push(std::move(stream));
}

bool TBrelvixView::PopSelection(bool remove, int32_t mode)
{
    // Null when nothing has been pushed, and the pop reports false.
    TMemoryStream* stream = selection_.Top();
    if (!stream)
        return false;
    // Rewound first, since a pop that kept the stream read it through to its end.
    stream->SetPosition(0);
    const bool loaded = LoadSelectionFromStream(*stream, mode);
    // The stream is removed even when it failed to load.
    if (remove)
        selection_.Pop();
    return loaded;
}
