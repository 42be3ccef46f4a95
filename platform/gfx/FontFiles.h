#pragma once
// Font files open in FreeType once for every face that uses them, however
// many heights and styles resolve to them. A face holds a size of its own
// on the shared file, made active for each use under the file's lock, so
// its glyphs and metrics are those of a file opened for it alone.

#include "platform/gfx/FontLookup.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

struct FT_FaceRec_;
struct FT_SizeRec_;
struct hb_font_t;

class TOpenFontFile {
public:
    // The file as open now, or opened; raises EInvalidGraphic when FreeType
    // cannot read it.
    static std::shared_ptr<TOpenFontFile> Open(const TFontFile& file);
    // How many font files the process holds open.
    static size_t OpenCount();
    ~TOpenFontFile();
    TOpenFontFile(const TOpenFontFile&) = delete;
    TOpenFontFile& operator=(const TOpenFontFile&) = delete;

    FT_FaceRec_* Face() const { return face_; }
    // Held for every FreeType call on the face.
    std::mutex Lock;

private:
    explicit TOpenFontFile(FT_FaceRec_* face) : face_(face) {}

    FT_FaceRec_* face_;
};

// One face's pixel size on an open file, with HarfBuzz's view of the file
// at that size when the face shapes text.
class TFontSize {
public:
    TFontSize(std::shared_ptr<TOpenFontFile> file, int32_t pixelsPerEm);
    ~TFontSize();
    TFontSize(const TFontSize&) = delete;
    TFontSize& operator=(const TFontSize&) = delete;

    // The file locked with this size active: the face may be called while
    // the lock is held.
    std::unique_lock<std::mutex> Use();
    FT_FaceRec_* Face() const { return file_->Face(); }
    const TOpenFontFile& File() const { return *file_; }
    // Made on first use; call it inside Use().
    hb_font_t* Shaper(int32_t loadFlags);

private:
    std::shared_ptr<TOpenFontFile> file_;
    FT_SizeRec_* size_ = nullptr;
    hb_font_t* shaper_ = nullptr;
};
