// Parameters-only reads: the fields of a file, stream or memory block
// without its pixels. They catch every error: a failure leaves FileType 0.

#include "imaging/core/support/QkFileStreams.h"
#include "imaging/core/support/QkStreams.h"
#include "imaging/formats/BrelvixIO.h"
#include "imaging/formats/QkFileFormats.h"
#include "imaging/formats/QkFormatDetection.h"
#include "imaging/formats/QkFormatErrors.h"
#include "imaging/formats/QkStreamHeader.h"

namespace {

// The size of the read buffer put around each source before its parameters are read.
constexpr int64_t ParamsBufferSize = 8192;

// Ids whose files hold no parameters to read: nothing is read for them.
bool HasParamsReader(int32_t fileType)
{
    switch (fileType) {
    case ioAVI:
    case ioPS:
    case ioPDF:
    case ioRAWBMP:
    case ioQKV:
    case ioLYR:
    case ioALL: return false;
    // The listed ids, and any id outside 1 to ioFileTypeLimit-1, have no reader. Both 0
    // (undetected) and 30 give false.
    default: return fileType > 0 && fileType < ioFileTypeLimit;
    }
}

// The bytes of a stream header that detection found before the data.
int64_t StreamHeaderBytes(TStream& stream, int32_t fileType)
{
    if (!StartsWithStreamHeader(stream, fileType))
        return 0;
    const int64_t start = stream.Position();
    const TQkStreamHeader header = ReadStreamHeader(stream);
    // The position is restored, so the caller's skip starts from where detection left the stream.
    // A PCX header counts 4 bytes; every other header counts StreamHeaderSize.
    stream.SetPosition(start);
    return header.Is("PCX") ? 4 : StreamHeaderSize;
}

} // namespace

void TBrelvixIO::ReadParamsAs(TStream& stream, int32_t fileType, int64_t skip)
{
    const TQkFileFormatInfo* format = FindFileFormat(fileType);
    TQkFilterProgress progress = NewProgress(false);
    // Without an image of its own the component lends the reader a scratch one.
    TQkBitmap scratch;
    TQkBitmap& bitmap = Bitmap() != nullptr ? *Bitmap() : scratch;
    // An external format is read by its own ReadFunction with parameters-only set; the skip is not
    // applied on that path.
    if (format != nullptr && !format->InternalFormat) {
        if (format->ReadFunction)
            format->ReadFunction(stream, bitmap, *params_, true, progress);
        return;
    }
    if (format == nullptr || !HasParamsReader(fileType))
        return;
    const TQkFormatReader& reader = FormatRow(fileType).ReadParams;
    if (!reader) {
        aborting_ = true;
        // An internal format without a params reader aborts and throws; the callers catch the
        // exception and set FileType to 0.
        throw FormatNotSupported(fileType, true);
    }
    stream.Seek(skip, soCurrent);
    TQkReadRequest request(stream, bitmap, *params_, progress);
    request.ParamsOnly = true;
    request.IgnoreAlpha = true;
    // The budget is the byte count left after the skip.
    request.ByteBudget = stream.Size() - stream.Position();
    reader(request);
    CountImagesRead(request);
}

void TBrelvixIO::ParamsFromFileFormat(const std::string& fileName, int32_t fileType)
{
    BeginOperation();
    params_->FileType = fileType;
    try {
        params_->ResetInfo();
        // The flag stays set when opening or buffering throws, so the operation ends as failed. It
        // is cleared only once the stream exists.
        aborting_ = true;
        TQkWideFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
        TQkBufferedReadStream buffered(file, false, ParamsBufferSize);
        aborting_ = false;
        ReadParamsAs(buffered, fileType, 0);
    } catch (const std::exception&) {
        params_->FileType = 0;
    }
    // A reader can abort without throwing, so this covers that case too.
    if (aborting_)
        params_->FileType = 0;
    params_->FileName = fileName;
    DoFinishWork();
}

void TBrelvixIO::ParamsFromFile(const std::string& fileName)
{
    ParamsFromFileFormat(fileName, DetectFileFormat(fileName, true));
}

void TBrelvixIO::ParamsFromStreamFormat(TStream& stream, int32_t fileType)
{
    ReadParamsFromStream(stream, fileType, 0);
}

void TBrelvixIO::ParamsFromStream(TStream& stream)
{
    const int32_t fileType = DetectStreamFormat(stream);
    int64_t skip = 0;
    try {
        // A header that fails to read counts as no header, and the parameters are read from the
        // current position.
        skip = StreamHeaderBytes(stream, fileType);
    } catch (const std::exception&) {
        skip = 0;
    }
    ReadParamsFromStream(stream, fileType, skip);
}

void TBrelvixIO::ReadParamsFromStream(TStream& stream, int32_t fileType, int64_t skip)
{
    BeginOperation();
    TQkBufferedReadStream buffered(stream, false, ParamsBufferSize);
    params_->FileType = fileType;
    try {
        params_->ResetInfo();
        ReadParamsAs(buffered, fileType, skip);
    } catch (const std::exception&) {
        params_->FileType = 0;
    }
    if (aborting_)
        params_->FileType = 0;
    DoFinishWork();
}

void TBrelvixIO::ParamsFromBuffer(const void* buffer, int64_t size, int32_t fileType)
{
    // A null or empty block starts an operation that ends aborted, without reaching any reader.
    if (buffer == nullptr || size <= 0) {
        BeginOperation();
        aborting_ = true;
        return;
    }
    TQkMemStream stream(buffer, size);
    // An id of 0 means the format is detected from the bytes.
    if (fileType != 0)
        ParamsFromStreamFormat(stream, fileType);
    else
        ParamsFromStream(stream);
}
