/*
 * Opens an AVI file through a reader the object keeps, reads frames from it into the image, and
 * closes it. OpenAVIFile drops any earlier reader and keeps the new one only once it opens.
 * ReadAVIFrame hands itself to a worker when it can; otherwise it reads a frame into a TBitmap,
 * copies it into the image with its size and sample layout, and refreshes the attached view.
 * LoadAviFrame chains open, read and close for one frame.
 */
#include "imaging/core/QkSettings.h"
#include "imaging/formats/BrelvixIO.h"
#include "imaging/formats/avi/QkAviReader.h"
#include "platform/gfx/Bitmap.h"

int32_t TBrelvixIO::OpenAVIFile(const std::string& fileName)
{
    // CloseAVIFile waits for worker threads first, so a handed-off frame read never finds the old
    // reader freed.
    CloseAVIFile();
    BeginOperation();
    params_->AviFrameCount = 0;
    params_->FileName = fileName;
    params_->FileType = 0;
    aviLastError_.clear();
    auto reader = std::make_unique<TQkAviReader>();
    if (!reader->Open(fileName)) {
        aviLastError_ = reader->LastError();
        aborting_ = true;
        // LoadAviFrame reads aborting_ after this return and finishes the operation without
        // reading a frame.
        return 0;
    }
    // aviReader_ stays null after a failed open, so ReadAviFrameInto then reports that no file is
    // open.
    aviReader_ = std::move(reader);
    const TQkAviStreamInfo& info = aviReader_->Info();
    params_->AviFrameCount = static_cast<int32_t>(info.Length);
    params_->AviFrameDelayTime = AviFrameDelay(info.Rate, info.Scale);
    return params_->AviFrameCount;
}

void TBrelvixIO::CloseAVIFile()
{
    // A handed-off frame read may still be using the reader.
    WaitWorkerThreads(false);
    aviReader_.reset();
}

void TBrelvixIO::ReadAVIFrame(int32_t index)
{
    // Inside the worker, GoesToWorker is false, so this same call reads the frame there.
    if (HandedToWorker(TQkIOCallKind::FrameIndex, [this, index] { ReadAVIFrame(index); }))
        return;
    BeginOperation();
    TBitmap frame;
    if (!ReadAviFrameInto(index, frame)) {
        Fail();
        return;
    }
    const TQkAviStreamInfo& info = aviReader_->Info();
    params_->AviFrameCount = static_cast<int32_t>(info.Length);
    params_->AviFrameDelayTime = AviFrameDelay(info.Rate, info.Scale);
    TakeAviFrame(frame, info);
    DoFinishWork();
}

bool TBrelvixIO::ReadAviFrameInto(int32_t index, TBitmap& frame)
{
    aviLastError_.clear();
    // The checks run in order (image, open reader, frame read), and only the first failure's
    // message is kept.
    if (!PrepareBitmap())
        aviLastError_ = "there is no image to read into";
    else if (!aviReader_)
        aviLastError_ = "no AVI file is open";
    else if (aviReader_->ReadFrame(index, frame))
        return true;
    else
        aviLastError_ = aviReader_->LastError();
    return false;
}

void TBrelvixIO::TakeAviFrame(TBitmap& frame, const TQkAviStreamInfo& info)
{
    Bitmap()->CopyFromTBitmap(frame);
    AviSampleLayout(info.BitCount, params_->BitsPerSample, params_->SamplesPerPixel);
    params_->SetDpiX(DefaultDpiX);
    params_->SetDpiY(DefaultDpiY);
    params_->Width = params_->StoredWidth = Bitmap()->GetWidth();
    params_->Height = params_->StoredHeight = Bitmap()->GetHeight();
    params_->FreeColorMap();
    RefreshAttachedImage();
}

void TBrelvixIO::LoadAviFrame(const std::string& fileName, int32_t frameIndex)
{
    OpenAVIFile(fileName);
    if (aborting_) {
        DoFinishWork();
        return;
    }
    ReadAVIFrame(frameIndex);
    CloseAVIFile();
    // OpenAVIFile left FileType at 0; the AVI type is recorded only after the read and the close.
    params_->FileName = fileName;
    params_->FileType = ioAVI;
}
