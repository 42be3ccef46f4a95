// libFuzzer target: any bytes read as a maker note without crashing, in
// either byte order of the enclosing file; what was read writes back (byte
// for byte where the handler carries the note as read) and reads again to
// the same entries.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "imaging/core/metadata/QkTagsHandler.h"
#include "imaging/core/support/QkStreams.h"
#include "platform/core/fuzz/FuzzHeapCap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const TFuzzHeapCap cap(size, WholeDataHeapShare);
    if (size < 1)
        return 0;
    const bool littleEndian = data[0] & 1;
    TQkMemStream input(data + 1, static_cast<int64_t>(size - 1));
    TQkTagsHandler handler;
    handler.ReadFromStream(input, static_cast<int32_t>(size - 1), littleEndian);
    if (handler.RawData().empty())
        return 0;
    TMemoryStream written;
    const int32_t length = handler.WriteToStream(written, littleEndian);
    if (length == 0)
        return 0;
    const auto* bytes = static_cast<const uint8_t*>(written.Memory());
    if (handler.WrittenAsRead() &&
        (size_t(length) != size - 1 || !std::equal(bytes, bytes + length, handler.RawData().begin())))
        std::abort();
    written.SetPosition(0);
    TQkTagsHandler reread;
    reread.ReadFromStream(written, length, littleEndian);
    if (reread.Entries() != handler.Entries())
        std::abort();
    return 0;
}
