// The component's loads: the common steps around a format's reader, the
// stream headers, and the general loads that find the format by extension,
// id or content.

#include <algorithm>

#include "imaging/core/selection/QkMask.h"
#include "imaging/core/support/QkFileStreams.h"
#include "imaging/core/support/QkMemoryFailure.h"
#include "imaging/core/support/QkStreams.h"
#include "imaging/core/support/QkTextRoutines.h"
#include "imaging/formats/BrelvixIO.h"
#include "imaging/formats/QkFileFormats.h"
#include "imaging/formats/QkFilterProgress.h"
#include "imaging/formats/QkFormatDetection.h"
#include "imaging/formats/QkFormatSteps.h"
#include "imaging/formats/QkIOSupport.h"
#include "imaging/formats/QkSampleLayout.h"
#include "imaging/formats/QkStreamHeader.h"
#include "platform/core/ScopeExit.h"

namespace {

constexpr int64_t LoadBufferSize = 8192;

// The formats whose readers take their source through a read buffer.
bool BufferedRead(int32_t fileType) { return fileType == ioTIFF || fileType == ioJPEG; }

// Built-in entries that cannot be read (PostScript and PDF).
bool HasReadCase(int32_t fileType) { return fileType != ioPS && fileType != ioPDF; }

bool IsLayeredFileType(int32_t fileType) { return fileType == ioQKV || fileType == ioLYR || fileType == ioALL; }

// What a stream load of a format reads, by the stream header that may stand
// before the image.
struct TQkStreamFraming {
    // A header was expected and another one found.
    bool Refused = false;
    // Bytes the reader may take from its start; -1 up to the stream's end.
    int64_t ByteBudget = -1;
    // Where the stream is left after the load: after the data a header
    // framed; -1 where the reader left it.
    int64_t End = -1;
};

// Reads the stream header, when one is expected, and leaves the stream where
// the reader begins. A JPEG stream header is skipped whenever it is there;
// a PCX reader is given the bytes the header states, or, after the older
// 4-byte form or none, those up to the end.
TQkStreamFraming FrameStreamLoad(TStream& stream, int32_t fileType, bool expectHeader)
{
    TQkStreamFraming framing;
    const char* signature = FormatSteps(fileType).StreamHeader;
    const int64_t start = stream.Position();
    if (signature == nullptr || !(expectHeader || fileType == ioJPEG)) {
        if (fileType == ioPCX)
            framing.ByteBudget = stream.Size() - start;
        return framing;
    }
    const TQkStreamHeader header = ReadStreamHeader(stream);
    if (fileType == ioJPEG && !header.Is("JFIF")) {
        stream.SetPosition(start);
    } else if (fileType == ioPCX && header.Is("PCX")) {
        stream.SetPosition(start + 4);
        framing.ByteBudget = stream.Size() - stream.Position();
    } else if (!header.Is(signature) && !(fileType == ioPCX && header.StartsWith("PCX"))) {
        framing.Refused = true;
    } else {
        framing.ByteBudget = header.Length;
        framing.End = start + StreamHeaderSize + header.Length;
    }
    return framing;
}

// Why a load whose reader gave no reason failed.
std::string UnreadReason(int32_t fileType)
{
    const TQkFileFormatInfo* format = FindFileFormat(fileType);
    return Format("The data cannot be read as %s: it is damaged, cut short or of a kind that is not supported",
                  format != nullptr ? format->FullName.c_str() : "an image");
}

// Where the bytes a stream load of the format reads end: after the data a
// stream header frames; -1 (the stream's end) otherwise. The stream's
// position is left as it was.
int64_t FramedEnd(TStream& stream, int32_t fileType, bool expectHeader)
{
    const int64_t start = stream.Position();
    const int64_t end = FrameStreamLoad(stream, fileType, expectHeader).End;
    stream.SetPosition(start);
    return end;
}

} // namespace

// Its alpha channel is kept aside while the reader runs: a new picture comes
// without it, and a load that fails before anything replaced the picture
// leaves it whole.
class TBrelvixIO::TReadTarget {
public:
    TReadTarget(TQkBitmap& picture, bool imageHeldPicture, bool readerMakesPicture)
        : ImageHeldPicture(imageHeldPicture), picture_(picture), alpha_(picture.DetachAlphaChannel()),
          changes_(picture.PictureChanges()), readerMakesPicture_(readerMakesPicture)
    {}
    // Runs the reader. One that makes the picture has the rows its Allocate
    // keeps cleared, as new rows start, so that whatever it fills, no row of
    // the old picture stays; the setting is put back as the reader returns,
    // since the picture may be taken over and gone by the time the load ends
    // (a document's layers that go into the view replace it even while they
    // are read).
    void Read(const std::function<void()>& read)
    {
        if (!readerMakesPicture_) {
            read();
            return;
        }
        const bool cleared = picture_.ClearsKeptRows();
        picture_.SetClearsKeptRows(true);
        const TScopeExit putBack([&] { picture_.SetClearsKeptRows(cleared); });
        read();
    }
    bool Replaced() const { return picture_.PictureChanges() != changes_; }
    // Whether the reader, done without failing, left no picture: its file's
    // header gave none (a width or height of 0, as in a file cut short
    // within it), or it left the picture without pixels (a plug-in that
    // freed it, or allocated it at no size).
    bool GaveNoPicture() const
    {
        return readerMakesPicture_ && (!Replaced() || picture_.GetWidth() == 0 || picture_.GetHeight() == 0);
    }
    // The picture as it was, where nothing replaced it.
    void KeepUnreplaced()
    {
        if (!Replaced())
            picture_.AttachAlphaChannel(std::move(alpha_));
    }

    // Whether the image shown held a picture that the reading may replace:
    // on a worker, which reads apart from it, never.
    const bool ImageHeldPicture;

private:
    TQkBitmap& picture_;
    std::unique_ptr<TQkBitmap> alpha_;
    uint64_t changes_;
    bool readerMakesPicture_;
};

TBrelvixIO::TReadTarget TBrelvixIO::NewReadTarget(bool readerMakesPicture)
{
    return TReadTarget(*Bitmap(), !InWorkerThread() && !attachment_.Bitmap()->IsEmpty(), readerMakesPicture);
}

bool TBrelvixIO::ReadsWithinMemory(const std::function<void()>& read)
{
    const TQkShortageWatch shortage;
    return FinishesWithinMemory(read) && !shortage.Noted();
}

void TBrelvixIO::KeepingParams(const std::function<void()>& load)
{
    std::unique_ptr<TIOParamsVals> kept;
    if (!ReadsWithinMemory([&] {
            kept = std::make_unique<TIOParamsVals>(nullptr);
            kept->CopyFrom(*params_);
        })) {
        FailLoadForMemory();
        return;
    }
    // A load on a worker shows its picture only when it succeeded.
    TQkBitmap* const image = InWorkerThread() ? nullptr : attachment_.Bitmap();
    const uint64_t imageChanges = image != nullptr ? image->PictureChanges() : 0;
    const auto putBackUnlessReplaced = [&] {
        if (image != nullptr && (attachment_.Bitmap() != image || image->PictureChanges() != imageChanges))
            return;
        if (!FinishesWithinMemory([&] { params_->CopyFrom(*kept); }))
            FailLoadForMemory();
        ApplyDpiToView(params_->DpiX, params_->DpiY);
    };
    try {
        load();
    } catch (...) {
        putBackUnlessReplaced();
        throw;
    }
    if (aborting_)
        putBackUnlessReplaced();
}

void TBrelvixIO::CallReader(const std::function<void()>& read, bool readerMakesPicture)
{
    TReadTarget target = NewReadTarget(readerMakesPicture);
    bool withinMemory = false;
    try {
        withinMemory = ReadsWithinMemory([&] { target.Read(read); });
    } catch (...) {
        target.KeepUnreplaced();
        DoFinishWork();
        throw;
    }
    EndRead(target, withinMemory);
}

void TBrelvixIO::EndRead(TReadTarget& target, bool withinMemory)
{
    if (!withinMemory && target.Replaced())
        DropLoadForMemory(target.ImageHeldPicture);
    else if (!withinMemory)
        FailLoadForMemory();
    else if (target.GaveNoPicture())
        aborting_ = true;
    if (aborting_)
        target.KeepUnreplaced();
}

void TBrelvixIO::NoteLoadFailure(int32_t fileType)
{
    if (aborting_ && loadLastError_.empty())
        loadLastError_ = cancelled_ ? std::string("cancelled") : UnreadReason(fileType);
}

void TBrelvixIO::FailLoadForMemory()
{
    aborting_ = true;
    loadLastError_ = NoMemoryToLoadReason;
}

void TBrelvixIO::DropLoadForMemory(bool heldPicture)
{
    FailLoadForMemory();
    TQkBitmap& picture = *Bitmap();
    TQkBitmap& image = *attachment_.Bitmap();
    // A picture read into the image itself, or in place in its store, left
    // the image half read, its old picture gone.
    const bool imageWritten = &picture == &image || (loadPicture_ && picture.SharesStoreWith(image));
    picture.FreeImage(true);
    if (imageWritten)
        image.FreeImage(true);
    if (imageWritten && heldPicture)
        loadLastError_ = NoMemoryAfterOverwriteReason;
}

void TBrelvixIO::FinishLoad(TQkReadRequest& request, int32_t fileType, const std::string& fileName, bool fileForm)
{
    const TQkFormatSteps steps = FormatSteps(fileType);
    if (steps.FixDpi)
        FixDefaultDpi();
    // The reader's alpha plane becomes the image's alpha channel; a refused
    // load's plane is dropped, so that the rows its data never reached take
    // no memory.
    if (request.AlphaMask && !aborting_)
        if (TQkBitmap* alpha = Bitmap()->GetAlphaChannel())
            alpha->CopyFromMask(request.AlphaMask.get());
    if (!aborting_)
        DescribeLoadedBitmap(*params_, *Bitmap());
    if (autoAdjustDpi_ && steps.AdjustDpi && !aborting_)
        AdjustDpi();
    NoteLoadFailure(fileType);
    params_->FileName = fileForm ? fileName : std::string();
    params_->FileType = fileType;
    if (fileForm ? steps.ApplyDpiAfterFileLoad : steps.ApplyDpiAfterStreamLoad)
        ApplyDpiToView(params_->DpiX, params_->DpiY);
    RefreshAttachedImage();
}

int32_t TBrelvixIO::ReadFormat(TStream& stream, int32_t fileType, int64_t byteBudget, const std::string& fileName,
                               bool fileForm, int64_t endPosition)
{
    int32_t imageCount = 0;
    // The view's layers change while a document's layers go into it: its
    // merged picture is not read into the image's store.
    const bool layersIntoView = fileType == ioPSD && params_->PsdLoadLayers && ViewTakesPsdLayers();
    // The raw reader fills the picture its caller sized, read apart from
    // the image so that a load that fails leaves the image whole; a
    // document's layers that go into the view leave the picture as it is.
    const bool raw = fileType == ioRAWBMP;
    const bool readerMakesPicture = !raw && !layersIntoView;
    const TReadPlace place = raw ? TReadPlace::Apart
        : layersIntoView         ? TReadPlace::ImageOrApart
                                 : TReadPlace::ImageOrItsStore;
    KeepingParams([&] {
        params_->ResetInfo();
        ReadThroughPicture(
            [&] {
                imageCount =
                    ReadFormatInto(stream, fileType, byteBudget, fileName, fileForm, endPosition, readerMakesPicture);
            },
            place);
    });
    DoFinishWork();
    return imageCount;
}

int32_t TBrelvixIO::ReadFormatInto(TStream& stream, int32_t fileType, int64_t byteBudget, const std::string& fileName,
                                   bool fileForm, int64_t endPosition, bool readerMakesPicture)
{
    std::unique_ptr<TQkBufferedReadStream> buffered;
    const bool bufferHad = !BufferedRead(fileType) ||
        FinishesWithinMemory([&] { buffered = std::make_unique<TQkBufferedReadStream>(stream, true, LoadBufferSize); });
    TQkFilterProgress progress = NewProgress(true);
    progress.FailureReason = &loadLastError_;
    TQkReadRequest request(buffered ? *buffered : stream, *Bitmap(), *params_, progress);
    request.ByteBudget = byteBudget;
    request.IgnoreAlpha = fileType == ioBMP && !params_->BmpAlpha;
    if (!bufferHad || (fileType == ioRAWBMP && !StartFromTheImage()))
        FailLoadForMemory();
    else if (fileType == ioPSD)
        CallReader([&] { ReadPsd(request); }, readerMakesPicture);
    else
        CallReader([&] { FormatRow(fileType).Read(request); }, readerMakesPicture);
    CountImagesRead(request);
    buffered.reset();
    if (endPosition >= 0)
        stream.SetPosition(std::min(endPosition, stream.Size()));
    FinishLoad(request, fileType, fileName, fileForm);
    return request.ImageCount;
}

int32_t TBrelvixIO::LoadFormatFromFile(const std::string& fileName, int32_t fileType)
{
    if (fileType == ioGIF)
        return LoadGifFromFile(fileName);
    if (fileType == ioWMF || fileType == ioEMF) {
        ImportMetafileFromFile(fileName, -1, -1, true);
        return 0;
    }
    if (IsLayeredFileType(fileType)) {
        LoadLayeredFromFile(fileName, fileType);
        return 0;
    }
    if (HandedToWorker(TQkIOCallKind::FileFunction,
                       [this, fileName, fileType] { LoadFormatFromFile(fileName, fileType); }))
        return -1;
    aborting_ = true;
    loadLastError_.clear();
    if (!FormatRow(fileType).Read)
        NotSupported(fileType, true);
    if (!PrepareBitmap()) {
        DoFinishWork();
        return 0;
    }
    std::unique_ptr<TQkWideFileStream> file = OpenFileOrFinish(fileName, fmOpenRead | fmShareDenyWrite);
    BeginOperation();
    return ReadFormat(*file, fileType, -1, fileName, true, -1);
}

void TBrelvixIO::LoadCameraRawFromFile(const std::string& fileName)
{
    if (HandedToWorker(TQkIOCallKind::FileProcedure, [this, fileName] { LoadCameraRawFromFile(fileName); }))
        return;
    const int32_t owner = FileTypeOfExtension("RAW");
    if (owner == ioRAW) {
        LoadFormatFromFile(fileName, ioRAW);
        return;
    }
    std::unique_ptr<TQkWideFileStream> file = OpenFileOrFinish(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStreamFormat(*file, owner);
}

void TBrelvixIO::LoadCameraRawFromStream(TStream& stream)
{
    if (StreamHandedToWorker(TQkIOCallKind::StreamProcedure, stream, -1,
                             [this](TStream& copy) { LoadCameraRawFromStream(copy); }))
        return;
    const int32_t owner = FileTypeOfExtension("RAW");
    if (owner == ioRAW)
        LoadFormatFromStream(stream, ioRAW);
    else
        LoadFromStreamFormat(stream, owner);
}

int32_t TBrelvixIO::LoadFormatFromStream(TStream& stream, int32_t fileType)
{
    return LoadFormatStream(stream, fileType, streamHeaders_);
}

int32_t TBrelvixIO::LoadFormatStream(TStream& stream, int32_t fileType, bool expectHeader)
{
    if (fileType == ioGIF)
        return LoadGifFromStream(stream);
    if (fileType == ioWMF || fileType == ioEMF) {
        ImportMetafileFromStream(stream, -1, -1, true);
        return 0;
    }
    if (IsLayeredFileType(fileType)) {
        LoadLayeredFromStream(stream, fileType);
        return 0;
    }
    // Only a worker's copy needs to know where the load's bytes end: a load
    // here reads the stream header once, as it goes.
    const int64_t end = GoesToWorker() ? FramedEnd(stream, fileType, expectHeader) : -1;
    if (StreamHandedToWorker(TQkIOCallKind::StreamFunction, stream, end, [this, fileType, expectHeader](TStream& copy) {
            LoadFormatStream(copy, fileType, expectHeader);
        }))
        return -1;
    BeginOperation();
    if (!FormatRow(fileType).Read)
        NotSupported(fileType, true);
    if (!PrepareBitmap()) {
        DoFinishWork();
        return 0;
    }
    const TQkStreamFraming framing = FrameStreamLoad(stream, fileType, expectHeader);
    if (framing.Refused) {
        Fail();
        return 0;
    }
    return ReadFormat(stream, fileType, framing.ByteBudget, std::string(), false, framing.End);
}

// ---- General loads ----

void TBrelvixIO::LoadFromFile(const std::string& fileName)
{
    if (Bitmap() == nullptr)
        return;
    if (fileName.empty()) {
        Fail();
        return;
    }
    if (GetURLKind(fileName) != 0) {
        LoadFromURL(fileName);
        return;
    }
    if (ExtractFileExtLower(fileName, true) == ".avi") {
        LoadAviFrame(fileName, params_->ImageIndex);
        return;
    }
    const TQkFileFormatInfo* format = FindFileFormatByExtension(ExtractFileExtLower(fileName, false));
    if (format == nullptr)
        Fail();
    else if (format->InternalFormat)
        LoadInternalFromFile(fileName, format->FileType);
    else
        LoadExternalFromFile(fileName, format->FileType, true);
}

void TBrelvixIO::LoadInternalFromFile(const std::string& fileName, int32_t fileType)
{
    if (HasReadCase(fileType) && fileType != ioRAWBMP)
        LoadFormatFromFile(fileName, fileType);
    else
        Fail();
}

void TBrelvixIO::LoadFromFileFormat(const std::string& fileName, int32_t fileType)
{
    const TQkFileFormatInfo* format = FindFileFormat(fileType);
    if (format == nullptr)
        Fail();
    else if (!format->InternalFormat)
        LoadExternalFromFile(fileName, fileType, false);
    else if (fileType == ioRAWBMP)
        LoadFormatFromFile(fileName, fileType);
    else if (HasReadCase(fileType))
        LoadFormatFromFile(fileName, fileType);
    else
        LoadFromFile(fileName);
}

void TBrelvixIO::LoadFromFileAuto(const std::string& fileName)
{
    const int32_t fileType = DetectFileFormat(fileName, false);
    if (fileType != 0)
        LoadFromFileFormat(fileName, fileType);
    else
        LoadFromFile(fileName);
}

void TBrelvixIO::LoadExternalFromFile(const std::string& fileName, int32_t fileType, bool catchErrors)
{
    // Handed off before the parameters change: a worker may still be using them.
    if (HandedToWorker(TQkIOCallKind::FileWithType, [this, fileName, fileType, catchErrors] {
            LoadExternalFromFile(fileName, fileType, catchErrors);
        }))
        return;
    const TQkFileFormatInfo& format = *FindFileFormat(fileType);
    if (!format.ReadFunction) {
        Fail();
        return;
    }
    aborting_ = true;
    loadLastError_.clear();
    if (!PrepareBitmap()) {
        DoFinishWork();
        return;
    }
    std::unique_ptr<TQkWideFileStream> file = OpenFileOrFinish(fileName, fmOpenRead | fmShareDenyWrite);
    BeginOperation();
    KeepingParams([&] {
        params_->ResetInfo();
        params_->FileName = fileName;
        params_->FileType = fileType;
        ReadThroughPicture([&] { ReadExternal(*file, format, catchErrors); });
    });
    file.reset();
    DoFinishWork();
}

void TBrelvixIO::ReadExternal(TStream& stream, const TQkFileFormatInfo& format, bool catchErrors)
{
    TQkFilterProgress progress = NewProgress(true);
    progress.FailureReason = &loadLastError_;
    TReadTarget target = NewReadTarget(true);
    try {
        const bool withinMemory = ReadsWithinMemory(
            [&] { target.Read([&] { format.ReadFunction(stream, *Bitmap(), *params_, false, progress); }); });
        EndRead(target, withinMemory);
    } catch (...) {
        target.KeepUnreplaced();
        if (!catchErrors) {
            DoFinishWork();
            throw;
        }
        aborting_ = true;
    }
    if (!aborting_)
        DescribeLoadedBitmap(*params_, *Bitmap());
    if (!catchErrors || !aborting_) {
        if (autoAdjustDpi_ && !aborting_)
            AdjustDpi();
        ApplyDpiToView(params_->DpiX, params_->DpiY);
    }
    NoteLoadFailure(format.FileType);
    RefreshAttachedImage();
}

void TBrelvixIO::LoadFromStream(TStream& stream)
{
    const int64_t start = stream.Position();
    const int32_t fileType = DetectStreamFormat(stream);
    if (FindFileFormat(fileType) == nullptr) {
        Fail();
        return;
    }
    stream.SetPosition(start);
    LoadFromStreamEntry(stream, fileType, true);
}

void TBrelvixIO::LoadFromStreamFormat(TStream& stream, int32_t fileType)
{
    if (fileType == 0) {
        LoadFromStream(stream);
        return;
    }
    if (FindFileFormat(fileType) == nullptr) {
        Fail();
        return;
    }
    LoadFromStreamEntry(stream, fileType, false);
}

void TBrelvixIO::LoadFromStreamEntry(TStream& stream, int32_t fileType, bool detected)
{
    if (!FindFileFormat(fileType)->InternalFormat) {
        LoadExternalFromStream(stream, fileType);
        return;
    }
    if (!HasReadCase(fileType)) {
        Fail();
        return;
    }
    // Detection knows the TIFF and PCX stream headers; a load that found one
    // skips it whatever StreamHeaders says.
    const bool header = streamHeaders_ || (detected && StartsWithStreamHeader(stream, fileType));
    LoadFormatStream(stream, fileType, header);
}

void TBrelvixIO::LoadExternalFromStream(TStream& stream, int32_t fileType)
{
    const TQkFileFormatInfo& format = *FindFileFormat(fileType);
    if (StreamHandedToWorker(TQkIOCallKind::StreamWithType, stream, -1,
                             [this, fileType](TStream& copy) { LoadExternalFromStream(copy, fileType); }))
        return;
    if (!format.ReadFunction) {
        Fail();
        return;
    }
    BeginOperation();
    if (!PrepareBitmap()) {
        DoFinishWork();
        return;
    }
    KeepingParams([&] {
        params_->ResetInfo();
        params_->FileName.clear();
        params_->FileType = fileType;
        ReadThroughPicture([&] { ReadExternal(stream, format, false); });
    });
    DoFinishWork();
}

void TBrelvixIO::LoadFromBuffer(const void* buffer, int64_t size, int32_t fileType)
{
    if (buffer == nullptr || size <= 0) {
        Fail();
        return;
    }
    TQkMemStream stream(buffer, size);
    if (fileType != 0)
        LoadFromStreamFormat(stream, fileType);
    else
        LoadFromStream(stream);
}
