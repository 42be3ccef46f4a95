/*
 * Wraps libjpeg decompression in TJpegDecompressor. Its state lives in a heap
 * TJpegDecompressorState, whose fixed address the library holds as client_data. Every library call
 * runs through Step, which turns a library error into a C++ exception. An exception from a
 * caller's fill function is caught inside the callback, carried out of the library by the error
 * exit, and rethrown afterwards. Callers follow libjpeg's order: construct, optionally set a fill
 * or buffer, ReadHeader, Start, ReadScanlines, then Finish.
 */
#include "imaging/formats/jpeg/QkJpegDecompressor.h"

#include <exception>
#include <utility>

#include "imaging/formats/jpeg/QkJpeg.h"
#include "imaging/formats/jpeg/QkJpegLibrary.h"

struct TJpegDecompressorState {
    TJpegErrorManager Errors;
    jpeg_decompress_struct Info{};
    TJpegSource Source;
    jpeg_progress_mgr Monitor{};
    // Handed back to the caller's fill function.
    TJpegDecompressor* Owner = nullptr;
    TJpegDecompressor::TFillInput Fill = nullptr;
    void* FillContext = nullptr;
    // What the caller's fill raised, held while the library is left by its
    // error exit: nothing may unwind through the library's frames.
    std::exception_ptr FillFailure;
    // Set only once creation has returned, so the destructor never destroys a structure that was
    // never created.
    bool Created = false;

    // Runs one library step; a library error, or the fill's, raises.
    template <typename TStep>
    void Step(TStep&& step)
    {
        // The fill's captured exception takes precedence over the library's message. std::exchange
        // clears it, so a later step cannot rethrow it again.
        if (JpegGuarded(Errors, step))
            return;
        if (FillFailure)
            std::rethrow_exception(std::exchange(FillFailure, nullptr));
        RaiseJpegError(Errors);
    }
};

namespace {

// Stands in for the stream source's fill_input_buffer once SetFillInput is called. It returns TRUE
// unless the fill raised, in which case error_exit never returns.
boolean FillFromCaller(j_decompress_ptr info)
{
    auto& state = *static_cast<TJpegDecompressorState*>(info->client_data);
    try {
        state.Fill(*state.Owner, state.FillContext);
    } catch (...) {
        state.FillFailure = std::current_exception();
    }
    // The error exit jumps back to the step, out of the library's frames.
    if (state.FillFailure)
        info->err->error_exit(reinterpret_cast<j_common_ptr>(info));
    return TRUE;
}

} // namespace

TJpegDecompressor::TJpegDecompressor(TStream& stream) : FState(std::make_unique<TJpegDecompressorState>())
{
    TJpegDecompressorState& state = *FState;
    state.Owner = this;
    InitJpegErrors(state.Errors, nullptr);
    state.Info.err = &state.Errors.Pub;
    jpeg_decompress_struct& info = state.Info;
    // Runs under Step, so a failed create raises before Created is set.
    state.Step([&info] { jpeg_create_decompress(&info); });
    state.Created = true;
    // FillFromCaller finds the state through this pointer.
    state.Info.client_data = &state;
    // The progress hook refuses streams with more scans than JpegScanLimit.
    state.Monitor.progress_monitor = RefuseScansPastLimit;
    state.Info.progress = &state.Monitor;
    SetJpegSource(state.Info, state.Source, stream, nullptr);
}

TJpegDecompressor::~TJpegDecompressor()
{
    if (FState->Created)
        jpeg_destroy_decompress(&FState->Info);
}

void TJpegDecompressor::SetFillInput(TFillInput fill, void* context)
{
    FState->Fill = fill;
    FState->FillContext = context;
    // Only the fill callback is replaced; the other source callbacks set by SetJpegSource stay.
    FState->Source.Pub.fill_input_buffer = FillFromCaller;
}

void TJpegDecompressor::SetSourceBuffer(const uint8_t* bytes, size_t count)
{
    FState->Source.Pub.next_input_byte = bytes;
    // The bytes are pointed to, not copied, so they must stay valid until the library has consumed
    // them.
    FState->Source.Pub.bytes_in_buffer = count;
}

int TJpegDecompressor::ReadHeader(bool requireImage)
{
    jpeg_decompress_struct& info = FState->Info;
    int result = 0;
    FState->Step([&info, &result, requireImage] { result = jpeg_read_header(&info, requireImage); });
    return result;
}

void TJpegDecompressor::Start()
{
    jpeg_decompress_struct& info = FState->Info;
    FState->Step([&info] { jpeg_start_decompress(&info); });
}

uint32_t TJpegDecompressor::OutputWidth() const { return FState->Info.output_width; }
uint32_t TJpegDecompressor::OutputHeight() const { return FState->Info.output_height; }
int TJpegDecompressor::OutputComponents() const { return FState->Info.output_components; }
uint32_t TJpegDecompressor::OutputScanline() const { return FState->Info.output_scanline; }

uint32_t TJpegDecompressor::ReadScanlines(uint8_t* const* rows, uint32_t count)
{
    jpeg_decompress_struct& info = FState->Info;
    JDIMENSION read = 0;
    // libjpeg's JSAMPARRAY is not const-qualified; the library writes into the rows, not into the
    // pointer array.
    auto* rowArray = const_cast<JSAMPARRAY>(rows);
    FState->Step([&info, &read, rowArray, count] { read = jpeg_read_scanlines(&info, rowArray, count); });
    // The count may be smaller than asked.
    return read;
}

void TJpegDecompressor::Finish()
{
    jpeg_decompress_struct& info = FState->Info;
    FState->Step([&info] { jpeg_finish_decompress(&info); });
}
