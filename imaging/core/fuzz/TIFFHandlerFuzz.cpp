// libFuzzer target: the TIFF handler reads any bytes without crashing, and
// whatever it read writes back and reads again.

#include <cstddef>
#include <cstdint>

#include "imaging/core/metadata/QkTIFFHandler.h"
#include "imaging/core/support/QkStreams.h"
#include "platform/core/fuzz/FuzzHeapCap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const TFuzzHeapCap cap(size, WholeDataHeapShare);
    TQkMemStream input(data, static_cast<int64_t>(size));
    TQkTIFFHandler handler;
    // A file without pages reads, but is refused when written back.
    if (!handler.ReadStream(input) || handler.PageCount() == 0)
        return 0;
    for (int page = 0; page < handler.PageCount(); ++page)
        for (const TQkTIFFEntry& entry : handler.Page(page))
            handler.GetTagValue(handler.Page(page), entry.Tag, 0);
    TMemoryStream written;
    handler.WriteStream(written, -1);
    written.SetPosition(0);
    TQkTIFFHandler reread;
    reread.ReadStream(written);
    return 0;
}
