/*
 * Implements jxrlib's WMPStream callbacks over a TStream, with offsets counted from where the
 * stream stood when the TJxrStream was built. The constructor stores the bridge in the stream's
 * state and installs the callbacks. Each callback recovers the bridge from that pointer and
 * catches stream exceptions. It turns them into a jxrlib error code, or into the end for AtEnd,
 * and records them in Failed after NoteMemoryFailure.
 */
#include <algorithm>
#include <cstring>
#include <exception>

#include "imaging/core/support/QkMemoryFailure.h"
#include "imaging/formats/jxr/QkJxrHandles.h"
#include "platform/core/Streams.h"

// jxrlib's stream calls, kept apart from the like-named helpers of other
// units.
namespace JxrStreamCalls {
namespace {

// Relies on the constructor having stored the bridge in pvObj.
TJxrStream& Bridge(WMPStream* stream) { return *static_cast<TJxrStream*>(stream->state.pvObj); }

// The stream belongs to the caller: jxrlib's close only lets go of it.
ERR Close(WMPStream** stream)
{
    *stream = nullptr;
    return WMP_errSuccess;
}

// A stream at position 500 with Start 100 is at offset 400.
int64_t Offset(TJxrStream& bridge) { return bridge.Stream.Position() - bridge.Start; }

Bool AtEnd(WMPStream* stream)
{
    TJxrStream& bridge = Bridge(stream);
    try {
        // At or past Length counts as the end, and so does a stream error.
        return Offset(bridge) >= bridge.Length;
    } catch (const std::exception&) {
        NoteMemoryFailure();
        bridge.Failed = true;
        return TRUE;
    }
}

// jxrlib reads whole packets ahead and takes a short read at the end as
// success; the part past the end reads as zeros rather than stale memory.
ERR Read(WMPStream* stream, void* buffer, size_t count)
{
    TJxrStream& bridge = Bridge(stream);
    try {
        // With Length 1000, offset 990 and a count of 64, 10 bytes are read and the other 54 are
        // zeroed. ReadsPastEnd grows only when nothing at all is left.
        const int64_t left = std::max<int64_t>(0, bridge.Length - Offset(bridge));
        if (left == 0 && count > 0)
            ++bridge.ReadsPastEnd;
        const int64_t wanted = std::min(int64_t(count), left);
        const int64_t got = wanted > 0 ? bridge.Stream.Read(buffer, wanted) : 0;
        std::memset(static_cast<uint8_t*>(buffer) + got, 0, count - size_t(got));
        return WMP_errSuccess;
    } catch (const std::exception&) {
        NoteMemoryFailure();
        bridge.Failed = true;
    }
    return WMP_errFileIO;
}

ERR Write(WMPStream* stream, const void* buffer, size_t count)
{
    TJxrStream& bridge = Bridge(stream);
    try {
        // A short write counts as a failure just as an exception does.
        if (bridge.Stream.Write(buffer, int64_t(count)) == int64_t(count))
            return WMP_errSuccess;
    } catch (const std::exception&) {
        NoteMemoryFailure();
    }
    bridge.Failed = true;
    return WMP_errFileIO;
}

ERR SetPosition(WMPStream* stream, size_t offset)
{
    TJxrStream& bridge = Bridge(stream);
    try {
        // The end itself is a valid position; a negative offset or one past Length is refused.
        if (int64_t(offset) >= 0 && int64_t(offset) <= bridge.Length) {
            bridge.Stream.SetPosition(bridge.Start + int64_t(offset));
            return WMP_errSuccess;
        }
    } catch (const std::exception&) {
        NoteMemoryFailure();
        bridge.Failed = true;
    }
    return WMP_errFileIO;
}

ERR GetPosition(WMPStream* stream, size_t* offset)
{
    TJxrStream& bridge = Bridge(stream);
    try {
        *offset = size_t(Offset(bridge));
        return WMP_errSuccess;
    } catch (const std::exception&) {
        NoteMemoryFailure();
        bridge.Failed = true;
        return WMP_errFileIO;
    }
}

} // namespace
} // namespace JxrStreamCalls

TJxrStream::TJxrStream(TStream& stream, int64_t length) : Stream(stream), Start(stream.Position())
{
    // A negative length means no bound, sized so that Start + Length stays within int64_t.
    Length = length >= 0 ? length : INT64_MAX - Start;
    Base.state.pvObj = this;
    Base.Close = JxrStreamCalls::Close;
    Base.EOS = JxrStreamCalls::AtEnd;
    Base.Read = JxrStreamCalls::Read;
    Base.Write = JxrStreamCalls::Write;
    Base.SetPos = JxrStreamCalls::SetPosition;
    Base.GetPos = JxrStreamCalls::GetPosition;
}
