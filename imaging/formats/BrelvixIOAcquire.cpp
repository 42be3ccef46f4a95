/*
 * Scanned pages arrive through a WIA object created on first use, and each page becomes this
 * object's bitmap with its size, sample layout and DPI. Acquire may rerun itself on a worker, and
 * wraps the scan in BeginOperation and DoFinishWork. DirectShow objects are also made on demand.
 */
#include "imaging/formats/BrelvixIO.h"
#include "imaging/formats/QkSampleLayout.h"
#include "imaging/formats/media/QkDirectShow.h"
#include "imaging/formats/scan/QkTWainParams.h"
#include "imaging/formats/scan/QkWia.h"

void TBrelvixIO::DoAcquireBitmap(TQkBitmap& bitmap, const TQkAcquiredParams& acquired)
{
    if (!PrepareBitmap())
        return;
    bool handled = false;
    // A handler that sets handled to true keeps the page, and no parameters are updated.
    if (OnAcquireBitmap)
        OnAcquireBitmap(this, bitmap, handled);
    if (handled)
        return;
    // A page's pixels are taken, not copied.
    if (!TakeOverPicture(bitmap))
        return;
    // Sizes are read after the takeover, so they match the new page.
    params_->Width = params_->StoredWidth = Bitmap()->GetWidth();
    params_->Height = params_->StoredHeight = Bitmap()->GetHeight();
    SetBitmapSampleLayout(*params_, *Bitmap());
    params_->SetDpiX(acquired.DpiX);
    params_->SetDpiY(acquired.DpiY);
    if (autoAdjustDpi_)
        AdjustDpi();
    RefreshAttachedImage();
}

TQkWia* TBrelvixIO::GetWia()
{
    if (!wia_) {
        wia_ = std::make_unique<TQkWia>(this);
        wia_->ProgressCallback = [this](int32_t percent) { return WiaProgress(percent); };
        // Returning true stops the transfer once aborting or closing.
        wia_->CancelCallback = [this] { return aborting_ || closing_; };
        wia_->TransferCallback = [this](TQkBitmap& page, int32_t dpiX, int32_t dpiY) {
            DoAcquireBitmap(page, TQkAcquiredParams{dpiX, dpiY});
            // Counted even when DoAcquireBitmap returned early.
            ++acquireCounter_;
        };
    }
    return wia_.get();
}

bool TBrelvixIO::WiaProgress(int32_t percent)
{
    DoProgress(this, percent);
    // Returning false asks WIA to stop.
    return !aborting_;
}

void TBrelvixIO::Acquire()
{
    // When handed off, the lambda calls Acquire again on the worker.
    if (HandedToWorker(TQkIOCallKind::Acquisition, [this] { Acquire(); }))
        return;
    BeginOperation();
    // A failed scan is treated as aborted before finishing.
    if (!GetWia()->Acquire())
        aborting_ = true;
    DoFinishWork();
}

TQkDirectShow* TBrelvixIO::GetDirectShow()
{
    if (!directShow_) {
        directShow_ = std::make_unique<TQkDirectShow>();
        // The notify window is set only if a control is attached at creation.
        if (AttachedBrelvix() != nullptr)
            directShow_->SetNotifyWindow(AttachedBrelvix()->Handle(), QKM_DSHOWNEWFRAME, QKM_DSHOWEVENT);
    }
    return directShow_.get();
}

void TBrelvixIO::FreeCaptureDirectShow()
{
    if (captureDirectShow_)
        captureDirectShow_->Disconnect();
    captureDirectShow_.reset();
}
