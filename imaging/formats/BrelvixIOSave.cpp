// The component's saves: the common steps around a format's writer, the
// stream headers, and the general saves that find the format by extension
// or id.

#include "imaging/core/support/QkMemoryFailure.h"
#include "imaging/core/support/QkStreams.h"
#include "imaging/core/support/QkTextRoutines.h"
#include "imaging/formats/BrelvixIO.h"
#include "imaging/formats/QkFileFormats.h"
#include "imaging/formats/QkFilterProgress.h"
#include "imaging/formats/QkFormatSteps.h"
#include "imaging/formats/QkJpegMarkerSteps.h"
#include "imaging/formats/QkStreamHeader.h"
#include "imaging/formats/jpeg/QkJpeg.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Files.h"
#include "platform/core/ReplacingFileStream.h"

namespace {

constexpr int64_t WriterBufferSize = int64_t(1) << 20;

// False when the conversion finds no room.
bool ConvertForWriter(TQkBitmap& bitmap, bool keepsSixteenBitSamples)
{
    return !SaveConvertsPixels(bitmap.GetPixelFormat(), keepsSixteenBitSamples) || bitmap.SetPixelFormat(qk24RGB);
}

// The built-in formats with a stream save of their own.
bool HasSaveCase(int32_t fileType)
{
    return FindFileFormat(fileType) != nullptr && FindFileFormat(fileType)->WriteFunction;
}

} // namespace

// Common to every save before the destination opens. An empty image would
// reach writers that divide by its size: it is refused like a failed save.
bool TBrelvixIO::PrepareSave(int32_t fileType, bool convert)
{
    saveLastError_.clear();
    if (!PrepareBitmap()) {
        DoFinishWork();
        return false;
    }
    if (Bitmap()->IsEmpty()) {
        saveLastError_ = EmptyImageReason;
        Fail();
        return false;
    }
    if (fileType != 0 && !FormatRow(fileType).Write)
        NotSupported(fileType, false);
    // A conversion that runs out of memory leaves the image as it was.
    bool converted = false;
    if (convert && (!FinishesWithinMemory([&] {
            converted = ConvertForWriter(*Bitmap(), FormatSteps(fileType).KeepsSixteenBitSamples);
        }) || !converted)) {
        FailSaveForMemory();
        DoFinishWork();
        return false;
    }
    return true;
}

// Writers put out a row, or a few bytes, at a time: they write through a
// buffer, which the destination takes in large pieces.
void TBrelvixIO::RunWriter(TStream& stream, int32_t fileType)
{
    TQkFilterProgress progress = SaveProgress();
    RunSaveStep([&] {
        if (fileType == ioJPEG)
            RebuildJpegMarkers(*params_, SavedJpegColorSpace(*params_, *Bitmap()));
        TQkBufferedWriteStream buffered(stream, WriterBufferSize);
        TQkWriteRequest request{buffered, *Bitmap(), *params_, progress};
        if (fileType == ioPSD)
            WritePsd(request);
        else
            FormatRow(fileType).Write(request);
        if (!buffered.Flush())
            aborting_ = true;
    });
}

void TBrelvixIO::RunExternalWriter(TStream& stream, int32_t fileType)
{
    TQkFilterProgress progress = SaveProgress();
    RunSaveStep([&] { FindFileFormat(fileType)->WriteFunction(stream, *Bitmap(), *params_, progress); });
}

// A save with no writer to call; no reason of an earlier save stays. It
// waits for the saves handed to workers first: their reasons are theirs.
void TBrelvixIO::FailSave()
{
    WaitWorkerThreads(false);
    saveLastError_.clear();
    Fail();
}

void TBrelvixIO::NoteCancel()
{
    if (aborting_ && cancelled_ && saveLastError_.empty())
        saveLastError_ = "cancelled";
}

TQkFilterProgress TBrelvixIO::SaveProgress()
{
    TQkFilterProgress progress = NewProgress(true);
    progress.FailureReason = &saveLastError_;
    return progress;
}

void TBrelvixIO::RunSaveStep(const std::function<void()>& work)
{
    try {
        const TQkShortageWatch shortage;
        if (!FinishesWithinMemory(work) || shortage.Noted())
            FailSaveForMemory();
    } catch (...) {
        DoFinishWork();
        throw;
    }
}

void TBrelvixIO::FailSaveForMemory()
{
    aborting_ = true;
    saveLastError_ = NoMemoryToSaveReason;
}

// Every save by name ends here. The bytes go to a new file beside the
// target, which takes the target's place only once the writer has written
// the whole image: a save that fails or is cancelled leaves an existing
// file as it was and creates none.
void TBrelvixIO::SaveWholeFile(const std::string& fileName, int32_t fileType,
                               const std::function<void(TStream&)>& write)
{
    std::unique_ptr<TReplacingFileStream> file;
    RunSaveStep([&] { file = std::make_unique<TReplacingFileStream>(fileName); });
    if (!file) {
        DoFinishWork();
        return;
    }
    BeginOperation();
    write(*file);
    params_->FileName = fileName;
    params_->FileType = fileType;
    // The finishing 100 % comes before the file is replaced: a cancel there
    // still keeps the old file, and none can come once the new one stands.
    DoProgress(this, 100);
    KeepWholeFile(*file);
    file.reset();
    NotifyFinished();
}

// A failed write keeps the target as it was, with the disk's reason when
// the writer gave none; so does a flush to the disk that fails at the end.
void TBrelvixIO::KeepWholeFile(TReplacingFileStream& file)
{
    if (aborting_) {
        if (saveLastError_.empty())
            saveLastError_ = file.WriteFailure();
        NoteCancel();
        return;
    }
    try {
        file.Commit();
    } catch (const EWriteError& error) {
        aborting_ = true;
        saveLastError_ = error.Message();
    }
}

void TBrelvixIO::WriteWithHeader(TStream& stream, int32_t fileType, const char* signature)
{
    const int64_t start = stream.Position();
    WriteStreamHeader(stream, signature, 0);
    RunWriter(stream, fileType);
    const int64_t end = stream.Position();
    if (fileType == ioPCX && aborting_)
        return;
    stream.SetPosition(start);
    WriteStreamHeader(stream, signature, static_cast<uint32_t>(end - start - StreamHeaderSize));
    stream.SetPosition(end);
}

void TBrelvixIO::SaveFormatToFile(const std::string& fileName, int32_t fileType)
{
    if (SaveHandedToWorker(TQkIOCallKind::FileProcedure,
                           [this, fileName, fileType] { SaveFormatToFile(fileName, fileType); }))
        return;
    aborting_ = true;
    if (!PrepareSave(fileType, FormatSteps(fileType).ConvertOnSave))
        return;
    SaveWholeFile(fileName, fileType, [this, fileType](TStream& file) { RunWriter(file, fileType); });
}

// A stream save runs on the caller's thread, after the operations handed
// off before it: what it writes goes into the caller's stream, which a
// worker could not keep alive.
void TBrelvixIO::SaveFormatToStream(TStream& stream, int32_t fileType)
{
    BeginOperation();
    const TQkFormatSteps steps = FormatSteps(fileType);
    if (!PrepareSave(fileType, steps.ConvertOnSave))
        return;
    // A multipage PCX stream holds one page: what lay before it stays.
    if (fileType == ioDCX)
        stream.SetSize(stream.Position());
    if (streamHeaders_ && steps.StreamHeader != nullptr)
        WriteWithHeader(stream, fileType, steps.StreamHeader);
    else
        RunWriter(stream, fileType);
    NoteCancel();
    DoFinishWork();
}

void TBrelvixIO::SaveToFile(const std::string& fileName)
{
    if (fileName.empty())
        return;
    const std::string extension = ExtractFileExtLower(fileName, false);
    const TQkFileFormatInfo* format = FindFileFormatByExtension(extension);
    if (extension == "win")
        format = FindFileFormat(ioTGA);
    if (format == nullptr || !format->WriteFunction)
        FailSave();
    else if (format->InternalFormat)
        SaveFormatToFile(fileName, format->FileType);
    else
        SaveExternalToFile(fileName, format->FileType);
}

void TBrelvixIO::SaveExternalToFile(const std::string& fileName, int32_t fileType)
{
    if (SaveHandedToWorker(TQkIOCallKind::FileWithType,
                           [this, fileName, fileType] { SaveExternalToFile(fileName, fileType); }))
        return;
    aborting_ = true;
    if (!PrepareSave(0, true))
        return;
    SaveWholeFile(fileName, fileType, [this, fileType](TStream& file) { RunExternalWriter(file, fileType); });
}

void TBrelvixIO::SaveToStream(TStream& stream, int32_t fileType)
{
    const TQkFileFormatInfo* format = FindFileFormat(fileType);
    if (!HasSaveCase(fileType))
        FailSave();
    else if (format->InternalFormat)
        SaveFormatToStream(stream, fileType);
    else
        SaveExternalToStream(stream, fileType);
}

// On the caller's thread, as SaveFormatToStream.
void TBrelvixIO::SaveExternalToStream(TStream& stream, int32_t fileType)
{
    BeginOperation();
    if (!PrepareSave(0, true))
        return;
    params_->FileType = fileType;
    RunExternalWriter(stream, fileType);
    NoteCancel();
    DoFinishWork();
}
