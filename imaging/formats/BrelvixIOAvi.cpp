#include "imaging/core/QkSettings.h"
#include "imaging/formats/BrelvixIO.h"
#include "imaging/formats/avi/QkAviReader.h"
#include "platform/gfx/Bitmap.h"

int32_t TBrelvixIO::OpenAVIFile(const std::string& fileName)
{
    CloseAVIFile();
    BeginOperation();
    params_->AviFrameCount = 0;
    params_->FileName = fileName;
    params_->FileType = 0;
    auto reader = std::make_unique<TQkAviReader>();
    if (!reader->Open(fileName)) {
        aborting_ = true;
        return 0;
    }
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
    if (HandedToWorker(TQkIOCallKind::FrameIndex, [this, index] { ReadAVIFrame(index); }))
        return;
    BeginOperation();
    TBitmap frame;
    const TQkAviFrameRead read =
        PrepareBitmap() && aviReader_ ? aviReader_->ReadFrame(index, frame) : TQkAviFrameRead::Failed;
    if (read == TQkAviFrameRead::Failed) {
        Fail();
        return;
    }
    const TQkAviStreamInfo& info = aviReader_->Info();
    params_->AviFrameCount = static_cast<int32_t>(info.Length);
    params_->AviFrameDelayTime = AviFrameDelay(info.Rate, info.Scale);
    // A dropped frame leaves the image as it was, as a player keeps showing
    // the picture before it.
    if (read == TQkAviFrameRead::Picture)
        TakeAviFrame(frame, info);
    DoFinishWork();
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
    params_->FileName = fileName;
    params_->FileType = ioAVI;
}
