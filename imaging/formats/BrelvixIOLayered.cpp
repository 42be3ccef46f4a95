// The steps that reach into an image view's layers: Photoshop documents
// load their layers into the attached view and save the view's layers, and
// the layered files (vector objects, layers, both) load through the view's
// own loaders, or through a temporary view when none is attached.

#include <algorithm>
#include <string>

#include "imaging/core/QkSettings.h"
#include "imaging/core/support/QkFileStreams.h"
#include "imaging/core/support/QkMemoryFailure.h"
#include "imaging/formats/BrelvixIO.h"
#include "imaging/formats/QkFileFormats.h"
#include "imaging/formats/QkFilterProgress.h"
#include "imaging/formats/psd/QkLayerComposite.h"
#include "imaging/formats/psd/QkPsd.h"
#include "platform/core/Streams.h"
#include "platform/core/Threads.h"

namespace {

// Layer 0 is the document's canvas: a first layer that is not the canvas's
// rectangle (one that starts elsewhere, or is larger or smaller) lies over a
// locked, fully transparent background of the document's size. It takes
// the layers' pixel format where the view's store holds it; a TBitmap store
// of legacy mode holds 8-bit gray for 16-bit gray and 24-bit colour for
// other formats, and the save then still takes its depth from the layers
// (LayeredDocumentFormat). Raises EOutOfMemory when the background finds no
// memory.
void MakeBackgroundLayer(IQkLayer& layer, int32_t width, int32_t height, TQkPixelFormat layersFormat)
{
    layer.SetDefaults();
    layer.SetLocked(true);
    TQkBitmap& bitmap = *layer.Bitmap();
    TQkPixelFormat format = layersFormat;
    if (!bitmap.AllocatesEveryFormat())
        format = QkTBitmapKeptFormat(layersFormat) == qk8g ? qk8g : qk24RGB;
    if (!bitmap.Allocate(width, height, format) || bitmap.GetAlphaChannel() == nullptr)
        throw EOutOfMemory(NoMemoryToLoadReason);
    bitmap.Fill(0);
    bitmap.GetAlphaChannel()->Fill(0);
}

// A first layer of the document's canvas rectangle goes into the view's
// layer where the layers start; any other lies over a background layer.
bool CoversCanvas(IQkLayer& first, const TIOParamsVals& params)
{
    return first.PosX() == 0 && first.PosY() == 0 && first.GetWidth() == params.Width &&
        first.GetHeight() == params.Height;
}

// Why the view cannot take the layers read; empty when it can. Layers added
// take every format, but a first layer replacing the view's layers goes
// into the view's own layer 0, whose store (a TBitmap in legacy mode) may
// hold no picture of its format. Asked before anything changes, so that a
// refused load leaves every layer as it was rather than half placed.
std::string LayersRefusal(IBrelvixView& view, TQkLayerList& layers, const TIOParamsVals& params)
{
    IQkLayer& first = *layers.front();
    if (!params.PsdReplaceLayers || !CoversCanvas(first, params) || first.Bitmap() == nullptr)
        return {};
    return view.GetLayer(0)->Bitmap()->CopyRefusal(first.Bitmap()->GetPixelFormat());
}

// The layers read go into the view, after its own or in their place.
void PlaceLayers(IBrelvixView& view, TQkLayerList& layers, const TIOParamsVals& params)
{
    int32_t target = 0;
    if (params.PsdReplaceLayers)
        view.RemoveAllLayers();
    else
        target = view.AddLayer(nullptr);
    IQkLayer& first = *layers.front();
    if (!CoversCanvas(first, params)) {
        MakeBackgroundLayer(*view.GetLayer(target), params.Width, params.Height, first.Bitmap()->GetPixelFormat());
        target = view.AddLayer(nullptr);
    }
    view.GetLayer(target)->Assign(*layers.front());
    for (size_t i = 1; i < layers.size(); ++i)
        view.GetLayer(view.AddLayer(nullptr))->Assign(*layers[i]);
}

std::string NoMemoryForPage(int32_t width, int32_t height)
{
    return "There is not enough memory for the objects' image of " + std::to_string(width) + " x " +
        std::to_string(height) + " pixels";
}

} // namespace

IBrelvixView* TBrelvixIO::AttachedImageView() const
{
    return AttachedBrelvix() != nullptr ? AttachedBrelvix()->AsBrelvixView() : nullptr;
}

bool TBrelvixIO::ViewTakesPsdLayers()
{
    std::lock_guard<std::mutex> lock(viewLock_);
    return AttachedImageView() != nullptr;
}

void TBrelvixIO::ReadPsd(TQkReadRequest& request)
{
    if (!params_->PsdLoadLayers || request.ParamsOnly || !ViewTakesPsdLayers()) {
        ReadPsdFile(request);
        return;
    }
    TQkLayerList layers;
    ReadPsdImage(request, true, &layers);
    if (layers.empty())
        return;
    // The view changes only once the document was read, and in the main
    // thread, between two paints; a load cancelled, failed or refused by then
    // leaves it as it was.
    TThread::Synchronize(nullptr, [&] {
        IBrelvixView* view = AttachedImageView();
        if (view == nullptr || *request.Progress.Aborting)
            return;
        const std::string refusal = LayersRefusal(*view, layers, *params_);
        if (refusal.empty())
            PlaceLayers(*view, layers, *params_);
        else
            Refuse(request.Progress, refusal);
    });
}

// The document's merged image is the composite of the view's layers with the
// transparency they leave, as readers of the layers compose them, in the
// document's pixel format (LayeredDocumentFormat); the layers themselves
// follow it. The view's flattening is what it shows, over its background
// colour, which the document does not hold. The document is the canvas the
// view flattens to: a layer past the top or left edge grows it there, as one
// past the right or bottom edge does, and every layer moves with its corner,
// so that each lies on the merged image where it was composed, and a
// layer that grew the canvas does not lie before its corner, which some
// readers (pillow) refuse.
void TBrelvixIO::WritePsd(TQkWriteRequest& request)
{
    IBrelvixView* view = AttachedImageView();
    if (view == nullptr) {
        WritePsdFile(request);
        return;
    }
    TQkBitmap merged;
    merged.SetLocation(qkMemory);
    TQkLayerRefs layers;
    TRect canvas;
    // The main thread changes the layers between two paints; a view on its
    // way out (its component waits for this save) is not composed.
    bool composed = false;
    TThread::Synchronize(nullptr, [&] {
        IBrelvixView* current = AttachedImageView();
        if (current == nullptr || current != view)
            return;
        layers = LayersOf(*view);
        canvas = LayersCanvas(layers);
        ComposeLayers(layers, merged);
        composed = true;
    });
    if (!composed) {
        ::SetAborting(request.Progress);
        return;
    }
    RequireRoom(merged.ConvertToPixelFormat(LayeredDocumentFormat(layers)));
    TQkWriteRequest flattened{request.Stream, merged, request.Params, request.Progress};
    WritePsdImage(flattened, layers, {canvas.Left, canvas.Top});
}

// The view a layered file of this type loads into: the attached one when it
// is of the right class, else nullptr.
TQkView* TBrelvixIO::LayeredFileView(int32_t fileType) const
{
    if (AttachedBrelvix() == nullptr)
        return nullptr;
    const bool objects = fileType != ioLYR;
    return (objects ? AttachedBrelvix()->AsBrelvixVect() != nullptr : AttachedBrelvix()->AsBrelvixView() != nullptr)
        ? AttachedBrelvix()
        : nullptr;
}

// A file that cannot be opened still finishes the operation once before the
// error goes to the caller.
void TBrelvixIO::LoadLayeredFromFile(const std::string& fileName, int32_t fileType)
{
    loadLastError_.clear();
    TQkView* attached = LayeredFileView(fileType);
    const std::unique_ptr<TQkView> temporary = attached ? nullptr : CreateTemporaryView();
    TQkView* view = attached ? attached : temporary.get();
    if (view == nullptr || view->AsBrelvixView() == nullptr || (fileType != ioLYR && view->AsBrelvixVect() == nullptr))
        NotSupported(fileType, true);
    if (!attached && !PrepareBitmap()) {
        Fail();
        return;
    }
    try {
        // The view's own loaders read a file whole before they change it.
        const bool withinMemory = ReadsWithinMemory([&] {
            aborting_ = !LoadLayeredFileInto(*view, fileName, fileType);
            if (!temporary || aborting_)
                return;
            if (!FlattenTemporaryView(*view, fileType)) {
                FailLoadForMemory();
                return;
            }
            Bitmap()->Assign(view->GetImageBitmap());
            RefreshAttachedImage();
        });
        if (!withinMemory)
            FailLoadForMemory();
    } catch (...) {
        Fail();
        throw;
    }
    params_->FileType = fileType;
    DoFinishWork();
}

bool TBrelvixIO::LoadLayeredFileInto(TQkView& view, const std::string& fileName, int32_t fileType)
{
    if (fileType == ioLYR)
        return view.AsBrelvixView()->LoadLayersFromFile(fileName);
    if (fileType == ioALL)
        return view.AsBrelvixVect()->LoadAllFromFile(fileName);
    return LoadObjectsFileInto(view, fileName);
}

// Objects alone get an image of their extent, white and fully transparent,
// so that only the objects show. Objects may be dragged as far as the user
// likes: a file whose extent the library cannot hold is refused, saying
// why, and the view keeps the objects and the image it had.
bool TBrelvixIO::LoadObjectsFileInto(TQkView& view, const std::string& fileName)
{
    IBrelvixVect& objects = *view.AsBrelvixVect();
    TMemoryStream kept;
    objects.SaveObjectsToStream(kept);
    if (!objects.LoadObjectsFromFile(fileName))
        return false;
    const TRect extent = objects.GetObjectsExtent();
    const int32_t width = std::max(extent.Right, 1);
    const int32_t height = std::max(extent.Bottom, 1);
    TQkBitmap& image = *view.GetImageBitmap();
    TQkBitmap page;
    page.SetLocation(image.TakeOverLocation());
    const bool withinLimit = WithinBitmapLimit(width, height);
    const bool made = withinLimit && page.Allocate(width, height, qk24RGB);
    if (made) {
        page.Fill(0xFFFFFF);
        page.GetAlphaChannel()->Fill(0);
    }
    if (!made || !image.TakeOver(page)) {
        loadLastError_ = withinLimit ? NoMemoryForPage(width, height) : BitmapLimitMessage(width, height);
        kept.SetPosition(0);
        objects.LoadObjectsFromStream(kept);
        return false;
    }
    view.Update();
    return true;
}

// A temporary view's result is one picture: its layers merged and its
// objects drawn in. Drawing leaves the alpha channel alone, so the
// transparent page that objects alone are loaded onto would hide them: that
// picture is made opaque, objects on white.
bool TBrelvixIO::FlattenTemporaryView(TQkView& view, int32_t fileType)
{
    if (fileType != ioQKV)
        view.AsBrelvixView()->FlattenLayers();
    if (fileType == ioLYR)
        return true;
    if (!view.AsBrelvixVect()->DrawObjectsIntoImage(true))
        return false;
    if (fileType == ioQKV)
        view.GetImageBitmap()->RemoveAlphaChannel(false, clWhite);
    return true;
}

// Only an attached view of the right kind takes a stream; anything else
// loads nothing and says so. A download's worker has the view loaded in the
// main thread, which paints it.
void TBrelvixIO::LoadLayeredFromStream(TStream& stream, int32_t fileType)
{
    if (InWorkerThread()) {
        TThread::Synchronize(nullptr, [&] { LoadLayeredFromStream(stream, fileType); });
        return;
    }
    loadLastError_.clear();
    TQkView* view = LayeredFileView(fileType);
    const bool withinMemory = ReadsWithinMemory([&] {
        if (view == nullptr)
            aborting_ = true;
        else if (fileType == ioLYR)
            aborting_ = !view->AsBrelvixView()->LoadLayersFromStream(stream);
        else if (fileType == ioQKV)
            aborting_ = !view->AsBrelvixVect()->LoadObjectsFromStream(stream);
        else
            aborting_ = !view->AsBrelvixVect()->LoadAllFromStream(stream);
    });
    if (!withinMemory)
        FailLoadForMemory();
    params_->FileType = fileType;
}
