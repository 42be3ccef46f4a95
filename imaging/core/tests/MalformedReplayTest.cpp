/*
 * Replays each file of the source tree's malformed folder through the reader its name's prefix
 * picks: a DIB copy or draw, an ICC profile, a raw bitmap, annotations, IPTC, tags or a TIFF
 * stream. The readers' answers are never checked, so a file passes when its call returns. A
 * failure is recorded only for a name no prefix matches.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/bitmap/QkDIBBridge.h"
#include "imaging/core/bitmap/QkDibbitmap.h"
#include "imaging/core/bitmap/QkRawBitmap.h"
#include "imaging/core/metadata/QkICC.h"
#include "imaging/core/metadata/QkIPTCInfoList.h"
#include "imaging/core/metadata/QkImagingAnnot.h"
#include "imaging/core/metadata/QkTIFFHandler.h"
#include "imaging/core/metadata/QkTagsHandler.h"
#include "imaging/core/render/QkDrawDib.h"
#include "imaging/core/support/QkStreams.h"

// Inputs that once crashed a reader under the fuzzers, named after the
// reader: each is read again and must be read safely.
TEST(MalformedInputs, ReadSafely)
{
    const std::filesystem::path folder = std::filesystem::path(TEST_SOURCE_DIR) / "malformed";
    // The directory iterator gives no set order, so the trace below is what names the file behind
    // any failure.
    for (const auto& file : std::filesystem::directory_iterator(folder)) {
        const std::string name = file.path().filename().string();
        SCOPED_TRACE(name);
        std::ifstream in(file.path(), std::ios::binary);
        // Reads the whole file as bytes; an empty file gives size 0, which the readers get as it
        // is.
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        const auto size = static_cast<int64_t>(bytes.size());
        // rfind with position 0 can only match at the start, so each test asks whether the name
        // begins with the prefix.
        if (name.rfind("dib-", 0) == 0) {
            TQkBitmap bitmap;
            CopyDIBToBitmap(bytes.data(), size, bitmap);
        } else if (name.rfind("drawdib-", 0) == 0) {
            TQkDibbitmap target;
            DrawDIBToDibbitmap(TDIBBytes{bytes.data(), size}, target);
        } else if (name.rfind("icc-", 0) == 0) {
            TQkICC profile;
            profile.LoadFromBuffer(bytes.data(), static_cast<int32_t>(size));
        } else if (name.rfind("raw-", 0) == 0) {
            TQkBitmap bitmap;
            bitmap.SetLocation(qkMemory);
            LoadRawFromStream(bitmap, bytes.data(), size);
        } else if (name.rfind("annot-", 0) == 0) {
            TQkImagingAnnot annot;
            annot.LoadFromBuffer(bytes.data(), size);
        } else if (name.rfind("iptc-", 0) == 0) {
            TQkIPTCInfoList list;
            list.LoadFromBuffer(bytes.data(), size);
        } else if (name.rfind("tags-", 0) == 0 && size > 0) {
            // As the fuzzer feeds it: the enclosing file's order, then the note.
            TQkMemStream stream(bytes.data() + 1, size - 1);
            // The size > 0 guard keeps size - 1 from going negative; a 10-byte file gives a 9-byte
            // stream after its first byte.
            TQkTagsHandler handler;
            handler.ReadFromStream(stream, static_cast<int32_t>(size - 1), bytes[0] & 1);
        } else if (name.rfind("tiff-", 0) == 0) {
            TQkMemStream stream(bytes.data(), size);
            TQkTIFFHandler handler;
            handler.ReadStream(stream);
        } else {
            // ADD_FAILURE does not stop the loop, so the remaining files are still read; an empty
            // tags- file also ends here.
            ADD_FAILURE() << "no reader for " << name;
        }
    }
}
