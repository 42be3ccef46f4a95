#include "imaging/formats/BrelvixIO.h"

#include "imaging/core/QkSettings.h"
#include "imaging/core/selection/QkMask.h"
#include "imaging/core/support/QkFileStreams.h"
#include "imaging/core/transform/QkResample.h"
#include "imaging/formats/QkFileFormats.h"
#include "imaging/formats/QkFormatErrors.h"
#include "imaging/formats/avi/QkAviReader.h"
#include "imaging/formats/media/QkDirectShow.h"
#include "imaging/formats/ps/QkPdf.h"
#include "imaging/formats/ps/QkPostScript.h"
#include "imaging/formats/scan/QkTWainParams.h"
#include "imaging/formats/scan/QkWia.h"
#include "platform/core/Exceptions.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Font.h"
#include "platform/ui/Image.h"

TBrelvixIO::TBrelvixIO(TComponent* owner) : TComponent(owner), previewFont_(std::make_unique<TFont>())
{
    attachment_.OnViewBitmapChange = [this](bool destroying) { ViewBitmapChanged(destroying); };
    params_ = std::make_unique<TIOParamsVals>(this);
    twainParams_ = std::make_unique<TQkTWainParams>(this);
}

std::unique_ptr<TBrelvixIO> TBrelvixIO::CreateFromBitmap(TQkBitmap* bitmap)
{
    auto io = std::make_unique<TBrelvixIO>(nullptr);
    io->SetAttachedQkBitmap(bitmap);
    return io;
}

void TBrelvixIO::ClosePSFile()
{
    if (psStream_)
        PSEndDocument(psDocument_, *psStream_);
    psDocument_.reset();
    psStream_.reset();
}

void TBrelvixIO::ClosePdfFile()
{
    if (pdfStream_)
        PDFEndDocument(pdfDocument_, *pdfStream_, *params_);
    pdfDocument_.reset();
    pdfStream_.reset();
}

TBrelvixIO::~TBrelvixIO()
{
    // Workers use everything below until they leave. Nobody wants the
    // loads any more: they stop at their next unit and the queued ones never
    // start, while the saves run to their end. A scan leaves at once: its
    // scanner may not answer for a long time.
    closing_ = true;
    // Freed inside a handler that a worker waits for, as the process ends from it by exit(): the
    // workers wait in what they own, which stays.
    if (workers_->WaitsForCaller())
        KeepForTheProcess(workers_);
    else
        workers_->CancelLoadsAndWait();
    CloseAVIFile();
    FreeCaptureDirectShow();
    // A destructor cannot report a failed write; the document stays cut.
    try {
        ClosePSFile();
    } catch (const Exception&) {}
    try {
        ClosePdfFile();
    } catch (const Exception&) {}
}

// ---- Events ----

TQkFilterProgress TBrelvixIO::NewProgress(bool withCallback)
{
    TQkFilterProgress progress;
    if (withCallback)
        progress.OnProgress = [this](TObject* sender, int32_t percent) { DoProgress(sender, percent); };
    progress.Sender = this;
    progress.Aborting = &aborting_;
    return progress;
}

void TBrelvixIO::Fail()
{
    WaitWorkerThreads(false);
    loadLastError_.clear();
    aborting_ = true;
    DoFinishWork();
}

std::unique_ptr<TQkWideFileStream> TBrelvixIO::OpenFileOrFinish(const std::string& fileName, uint16_t mode)
{
    try {
        return std::make_unique<TQkWideFileStream>(fileName, mode);
    } catch (...) {
        DoFinishWork();
        throw;
    }
}

void TBrelvixIO::NotSupported(int32_t fileType, bool reading)
{
    Fail();
    throw FormatNotSupported(fileType, reading);
}

// ---- Resolution ----

TBitmap* TBrelvixIO::GetTBitmap()
{
    if (Bitmap() != nullptr && Bitmap()->Location() == qkTBitmap)
        return Bitmap()->GetVclBitmap();
    return AttachedTBitmap();
}

// A load on a worker sets the resolution while the view's thread may let the
// view go: the view is read under the lock that guards it, and its
// resolution fields take a value from any thread.
void TBrelvixIO::SetViewDpiX(int32_t dpi) { ApplyDpiToView(dpi, 0); }

void TBrelvixIO::SetViewDpiY(int32_t dpi) { ApplyDpiToView(0, dpi); }

void TBrelvixIO::ApplyDpiToView(int32_t dpiX, int32_t dpiY)
{
    std::lock_guard<std::mutex> lock(viewLock_);
    if (AttachedBrelvix() != nullptr && AttachedBrelvix()->AsBrelvixView() != nullptr)
        AttachedBrelvix()->SetDpi(dpiX, dpiY);
}

// A resolution of no unit is shown at the default DPI, and keeps its aspect
// ratio for a save.
void TBrelvixIO::FixDefaultDpi()
{
    const double aspectX = params_->ExifXResolution;
    const double aspectY = params_->ExifYResolution;
    if (params_->DpiX < 2)
        params_->SetDpiX(DefaultDpiX);
    if (params_->DpiY < 2)
        params_->SetDpiY(DefaultDpiY);
    if (params_->ExifResolutionUnit == NoResolutionUnit) {
        params_->ExifXResolution = aspectX;
        params_->ExifYResolution = aspectY;
    }
}

bool TBrelvixIO::ResampleForDpi(TQkBitmap& image, TQkBitmap& resized)
{
    if (image.HasAlphaChannel()) {
        TQkBitmap& alpha = *resized.GetAlphaChannel();
        if (alpha.IsEmpty())
            return false;
        ResampleUnfiltered(*image.GetAlphaChannel(), alpha, nullptr, nullptr);
    }
    if (!filteredAdjustDpi_) {
        ResampleUnfiltered(image, resized, nullptr, nullptr);
        return true;
    }
    // The filter works in 24-bit colour: the loaded image, which the
    // resampled one replaces, is converted in place, sparing a copy.
    return image.SetPixelFormat(qk24RGB) && ResampleFiltered(image, resized, rfFastLinear, nullptr, nullptr);
}

void TBrelvixIO::AdjustDpi()
{
    TIOParamsVals& params = *params_;
    if (!PrepareBitmap() || params.DpiX == params.DpiY || params.DpiX <= 0 || params.DpiY <= 0 || Bitmap()->IsEmpty() ||
        params.Width <= 0 || params.Height <= 0)
        return;
    int32_t width = params.Width;
    int32_t height = params.Height;
    const bool newHeight = height < width;
    if (newHeight)
        height = static_cast<int32_t>(Trunc(static_cast<long double>(height) / params.DpiY * params.DpiX));
    else
        width = static_cast<int32_t>(Trunc(static_cast<long double>(width) / params.DpiX * params.DpiY));
    // A target the readers would refuse, or one that cannot be allocated,
    // keeps the image as loaded, and says why.
    if (width <= 0 || height <= 0 || !WithinDecodeLimit(width, height)) {
        aborting_ = true;
        loadLastError_ = DecodeLimitMessage(width, height);
        return;
    }
    TQkBitmap& image = *Bitmap();
    TQkBitmap resized;
    resized.SetLocation(image.TakeOverLocation());
    if (!resized.Allocate(width, height, filteredAdjustDpi_ ? qk24RGB : image.GetPixelFormat()) ||
        !ResampleForDpi(image, resized) || !image.TakeOver(resized)) {
        FailLoadForMemory();
        return;
    }
    if (newHeight) {
        params.Height = height;
        params.DpiY = params.DpiX;
    } else {
        params.Width = width;
        params.DpiX = params.DpiY;
    }
}

// ---- The image source ----

TQkBitmap* TBrelvixIO::Bitmap()
{
    if (TQkBitmap* decoded = workers_->DecodedImage())
        return decoded;
    if (loadPicture_ && !InWorkerThread())
        return loadPicture_.get();
    return attachment_.Bitmap();
}

bool TBrelvixIO::PrepareBitmap()
{
    if (attachment_.Bitmap() == nullptr)
        return false;
    // Stored where the image can take the pixels over without a copy.
    if (workers_->DecodedImage() == nullptr)
        workers_->NewDecodedImage(*attachment_.Bitmap());
    attachment_.Rewrap(false);
    return true;
}

void TBrelvixIO::SetBWByThreshold(bool value) { bwByThreshold_ = value; }

TColor TBrelvixIO::Background() const
{
    return AttachedBrelvix() != nullptr ? AttachedBrelvix()->Background() : backgroundColor_;
}

void TBrelvixIO::SetBackground(TColor value)
{
    if (AttachedBrelvix() == nullptr)
        backgroundColor_ = value;
}

void TBrelvixIO::SetAttachedBrelvix(TQkView* view) { attachment_.AttachView(view); }

void TBrelvixIO::SetAttachedTImage(TImage* image) { attachment_.AttachImage(image); }

void TBrelvixIO::SetAttachedQkBitmap(TQkBitmap* bitmap) { attachment_.AttachBitmap(bitmap); }

void TBrelvixIO::ViewBitmapChanged(bool destroying)
{
    if (destroying) {
        // The view's picture is no longer wanted, and a save still reading
        // the view's image ends before the image goes; what they post or
        // synchronise meanwhile finds no view.
        workers_->CancelLoadsAndWait();
        return;
    }
    params_->SetDpiX(attachment_.View()->DpiX());
    params_->SetDpiY(attachment_.View()->DpiY());
}

void TBrelvixIO::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    attachment_.Notification(component, operation);
}
