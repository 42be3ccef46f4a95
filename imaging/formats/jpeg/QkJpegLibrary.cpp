/*
 * Provides libjpeg's error manager, data source and destination, tying the library to a TStream
 * and an optional atomic aborting flag. The error manager prints nothing. Its error_exit sets the
 * flag and longjmps to the manager's Jump, which must be set before any library call. The source
 * reads JpegIoBufferSize bytes at a time and feeds an end-of-image marker once the stream runs
 * dry. The destination writes each full buffer and the remainder at termination. Stream exceptions
 * are swallowed and become short reads or writes. RaiseJpegError turns the recorded message code
 * into a C++ exception.
 */
#include "imaging/formats/jpeg/QkJpegLibrary.h"

#include <string>

#include "imaging/core/support/QkMemoryFailure.h"
#include "imaging/formats/jpeg/QkJpeg.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"

#include <jerror.h>

namespace {

void SetFlag(std::atomic<bool>* flag)
{
    if (flag)
        *flag = true;
}

void ErrorExit(j_common_ptr info)
{
    auto* errors = reinterpret_cast<TJpegErrorManager*>(info->err);
    SetFlag(errors->Aborting);
    // Never returns: the library frames between the jump target and here are abandoned, so nothing
    // in them may hold destructors or exceptions.
    std::longjmp(errors->Jump, 1);
}

void EmitMessage(j_common_ptr info, int level)
{
    // libjpeg passes -1 for warnings, which are only counted; trace levels are dropped.
    if (level == -1)
        ++info->err->num_warnings;
}

void OutputMessage(j_common_ptr) {}

// Messages are never formatted; callers read msg_code instead.
void FormatMessage(j_common_ptr, char* buffer) { buffer[0] = 0; }

void ResetErrors(j_common_ptr info)
{
    info->err->num_warnings = 0;
    info->err->msg_code = 0;
}

// Stream reads may raise; nothing may leave a library callback but a
// return, so a failing stream reads as one that ended.
int64_t ReadQuietly(TStream& stream, void* buffer, int64_t count)
{
    try {
        return stream.Read(buffer, count);
    } catch (...) {
        NoteMemoryFailure();
        return 0;
    }
}

bool WriteQuietly(TStream& stream, const void* buffer, int64_t count)
{
    try {
        return stream.Write(buffer, count) == count;
    } catch (...) {
        NoteMemoryFailure();
        return false;
    }
}

TJpegSource& SourceOf(j_decompress_ptr info) { return *reinterpret_cast<TJpegSource*>(info->src); }

void InitSource(j_decompress_ptr info) { SourceOf(info).StartOfFile = true; }

boolean FillInputBuffer(j_decompress_ptr info)
{
    TJpegSource& source = SourceOf(info);
    int64_t got = ReadQuietly(*source.Stream, source.Buffer.data(), JpegIoBufferSize);
    // A stream that gives nothing on the very first fill sets the aborting flag. A later end just
    // gets an end-of-image marker, so decoding of cut-off data finishes with what was read.
    if (got <= 0) {
        if (source.StartOfFile)
            SetFlag(source.Aborting);
        source.Buffer[0] = 0xFF;
        source.Buffer[1] = JPEG_EOI;
        source.Ended = true;
        got = 2;
    }
    source.Pub.next_input_byte = source.Buffer.data();
    source.Pub.bytes_in_buffer = size_t(got);
    source.StartOfFile = false;
    return TRUE;
}

void SkipInputData(j_decompress_ptr info, long count)
{
    if (count <= 0)
        return;
    TJpegSource& source = SourceOf(info);
    // Refills until the skip fits in the buffer. Past the stream's end, each refill is the 2-byte
    // marker, which the skip consumes.
    while (size_t(count) > source.Pub.bytes_in_buffer) {
        count -= long(source.Pub.bytes_in_buffer);
        FillInputBuffer(info);
    }
    source.Pub.next_input_byte += count;
    source.Pub.bytes_in_buffer -= size_t(count);
}

void TermSource(j_decompress_ptr) {}

TJpegDestination& DestinationOf(j_compress_ptr info) { return *reinterpret_cast<TJpegDestination*>(info->dest); }

void InitDestination(j_compress_ptr info)
{
    TJpegDestination& destination = DestinationOf(info);
    destination.Pub.next_output_byte = destination.Buffer.data();
    destination.Pub.free_in_buffer = JpegIoBufferSize;
}

boolean EmptyOutputBuffer(j_compress_ptr info)
{
    TJpegDestination& destination = DestinationOf(info);
    // Always writes the whole buffer. On failure it flags aborting but resets the buffer anyway,
    // so the library keeps running.
    if (!WriteQuietly(*destination.Stream, destination.Buffer.data(), JpegIoBufferSize))
        SetFlag(destination.Aborting);
    InitDestination(info);
    return TRUE;
}

void TermDestination(j_compress_ptr info)
{
    TJpegDestination& destination = DestinationOf(info);
    // The bytes filled since the last full buffer.
    const size_t used = JpegIoBufferSize - destination.Pub.free_in_buffer;
    if (used > 0 && !WriteQuietly(*destination.Stream, destination.Buffer.data(), int64_t(used)))
        SetFlag(destination.Aborting);
}

} // namespace

void InitJpegErrors(TJpegErrorManager& errors, std::atomic<bool>* aborting)
{
    jpeg_std_error(&errors.Pub);
    errors.Pub.error_exit = ErrorExit;
    errors.Pub.emit_message = EmitMessage;
    errors.Pub.output_message = OutputMessage;
    errors.Pub.format_message = FormatMessage;
    errors.Pub.reset_error_mgr = ResetErrors;
    errors.Aborting = aborting;
}

void RefuseScansPastLimit(j_common_ptr info)
{
    if (!info->is_decompressor)
        return;
    const int scans = reinterpret_cast<j_decompress_ptr>(info)->input_scan_number;
    // ERREXIT1 records JERR_BAD_SCAN_SCRIPT with the scan number and goes to error_exit.
    if (scans > JpegScanLimit)
        ERREXIT1(info, JERR_BAD_SCAN_SCRIPT, scans);
}

void StopWhenAborting(j_common_ptr info)
{
    // Only the flag given to InitJpegErrors is polled; a null flag never stops decoding.
    const std::atomic<bool>* aborting = reinterpret_cast<TJpegErrorManager*>(info->err)->Aborting;
    if (aborting && aborting->load())
        info->err->error_exit(info);
}

void RaiseJpegShortage(const TJpegErrorManager& errors)
{
    // Only an out-of-memory code raises here; any other code returns.
    if (errors.Pub.msg_code == JERR_OUT_OF_MEMORY)
        throw EOutOfMemory("libjpeg ran out of memory");
}

void RaiseJpegError(const TJpegErrorManager& errors)
{
    RaiseJpegShortage(errors);
    // Codes JpegMessageText does not know become "Corrupted".
    throw EQkJpegException(JpegMessageText(errors.Pub.msg_code));
}

void SetJpegSource(jpeg_decompress_struct& info, TJpegSource& source, TStream& stream, std::atomic<bool>* aborting)
{
    source.Pub.init_source = InitSource;
    source.Pub.fill_input_buffer = FillInputBuffer;
    source.Pub.skip_input_data = SkipInputData;
    source.Pub.resync_to_restart = jpeg_resync_to_restart;
    source.Pub.term_source = TermSource;
    // An empty buffer makes the library's first read call the fill. StartOfFile is set later by
    // InitSource.
    source.Pub.next_input_byte = nullptr;
    source.Pub.bytes_in_buffer = 0;
    source.Stream = &stream;
    source.Ended = false;
    source.Aborting = aborting;
    info.src = &source.Pub;
}

void SetJpegDestination(jpeg_compress_struct& info, TJpegDestination& destination, TStream& stream,
                        std::atomic<bool>* aborting)
{
    destination.Pub.init_destination = InitDestination;
    destination.Pub.empty_output_buffer = EmptyOutputBuffer;
    destination.Pub.term_destination = TermDestination;
    destination.Stream = &stream;
    destination.Aborting = aborting;
    info.dest = &destination.Pub;
}
