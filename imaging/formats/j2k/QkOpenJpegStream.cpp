/*
 * Connects OpenJPEG's C stream callbacks to a TStream through a TJ2kStreamBridge. The bridge holds
 * the stream, the position it began at, the byte length OpenJPEG may use, and a write-failure
 * flag. MakeJ2kBridge records the start and clamps the length. OpenJ2kInput and OpenJ2kOutput
 * register the bridge's address as user data, so the bridge must outlive the OpenJPEG stream.
 * Offsets OpenJPEG seeks to count from the bridge's start. Each callback catches stream
 * exceptions, notes them, and returns OpenJPEG's failure value.
 */
#include <algorithm>
#include <exception>

#include "imaging/core/support/QkMemoryFailure.h"
#include "imaging/formats/j2k/QkOpenJpeg.h"
#include "platform/core/Streams.h"

// OpenJPEG's stream calls, kept apart from the like-named helpers of other
// units.
namespace OpjStreamCalls {
namespace {

// (OPJ_SIZE_T)-1 is what OpenJPEG's read and write callbacks return for end or failure.
constexpr OPJ_SIZE_T Failed = OPJ_SIZE_T(-1);

TJ2kStreamBridge& BridgeOf(void* data) { return *static_cast<TJ2kStreamBridge*>(data); }

int64_t Offset(TJ2kStreamBridge& bridge) { return bridge.Stream.Position() - bridge.Start; }

// OpenJPEG is C: no exception of the stream may cross it.
OPJ_SIZE_T ReadBytes(void* buffer, OPJ_SIZE_T count, void* data)
{
    TJ2kStreamBridge& bridge = BridgeOf(data);
    try {
        // Reads stop at Length. Getting nothing reports Failed, which OpenJPEG takes as the end of
        // the data.
        const int64_t left = bridge.Length - Offset(bridge);
        const int64_t got = left > 0 ? bridge.Stream.Read(buffer, std::min<int64_t>(left, int64_t(count))) : 0;
        return got > 0 ? OPJ_SIZE_T(got) : Failed;
    } catch (const std::exception&) {
        NoteMemoryFailure();
        return Failed;
    }
}

OPJ_SIZE_T WriteBytes(void* buffer, OPJ_SIZE_T count, void* data)
{
    TJ2kStreamBridge& bridge = BridgeOf(data);
    try {
        // A partial write counts as failed. The bridge's WriteFailed is what Encode checks.
        if (bridge.Stream.Write(buffer, int64_t(count)) == int64_t(count))
            return count;
    } catch (const std::exception&) {
        NoteMemoryFailure();
    }
    bridge.WriteFailed = true;
    return Failed;
}

OPJ_BOOL SeekTo(OPJ_OFF_T offset, void* data)
{
    TJ2kStreamBridge& bridge = BridgeOf(data);
    // With Start 100 and Length 50, offset 50 seeks to 150 and offset 51 is refused.
    if (offset < 0 || offset > bridge.Length)
        return OPJ_FALSE;
    try {
        return bridge.Stream.Seek(bridge.Start + offset, soBeginning) == bridge.Start + offset;
    } catch (const std::exception&) {
        NoteMemoryFailure();
        return OPJ_FALSE;
    }
}

OPJ_OFF_T SkipBytes(OPJ_OFF_T count, void* data)
{
    TJ2kStreamBridge& bridge = BridgeOf(data);
    try {
        // Skipping is a seek relative to the current offset, so a skip past Length returns -1.
        return SeekTo(Offset(bridge) + count, data) ? count : -1;
    } catch (const std::exception&) {
        NoteMemoryFailure();
        return -1;
    }
}

} // namespace
} // namespace OpjStreamCalls

namespace {

void Quiet(const char*, void*) {}

} // namespace

TJ2kStreamBridge MakeJ2kBridge(TStream& stream, int64_t length)
{
    const int64_t start = stream.Position();
    // A position already past the stream's end leaves 0 bytes available.
    const int64_t available = std::max<int64_t>(0, stream.Size() - start);
    // A negative length takes everything up to the end. With size 1000 and start 200, a length of
    // 5000 is cut to 800.
    return {stream, start, length < 0 ? available : std::min(length, available)};
}

TOpjStream OpenJ2kInput(TJ2kStreamBridge& bridge)
{
    TOpjStream stream(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE));
    if (!stream)
        return stream;
    opj_stream_set_user_data(stream.get(), &bridge, nullptr);
    // Tells OpenJPEG where the data ends, using the clamped length.
    opj_stream_set_user_data_length(stream.get(), OPJ_UINT64(bridge.Length));
    opj_stream_set_read_function(stream.get(), OpjStreamCalls::ReadBytes);
    opj_stream_set_skip_function(stream.get(), OpjStreamCalls::SkipBytes);
    opj_stream_set_seek_function(stream.get(), OpjStreamCalls::SeekTo);
    return stream;
}

TOpjStream OpenJ2kOutput(TJ2kStreamBridge& bridge)
{
    // The JP2 writer seeks back to fill in box lengths: any offset written so
    // far is in reach.
    bridge.Length = INT64_MAX;
    TOpjStream stream(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE));
    if (!stream)
        return stream;
    opj_stream_set_user_data(stream.get(), &bridge, nullptr);
    opj_stream_set_write_function(stream.get(), OpjStreamCalls::WriteBytes);
    opj_stream_set_skip_function(stream.get(), OpjStreamCalls::SkipBytes);
    opj_stream_set_seek_function(stream.get(), OpjStreamCalls::SeekTo);
    return stream;
}

// A null codec passes through as an empty handle. Otherwise every message kind goes to Quiet.
TOpjCodec SilentCodec(opj_codec_t* codec)
{
    if (codec) {
        opj_set_info_handler(codec, Quiet, nullptr);
        opj_set_warning_handler(codec, Quiet, nullptr);
        opj_set_error_handler(codec, Quiet, nullptr);
    }
    return TOpjCodec(codec);
}
