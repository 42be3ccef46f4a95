/*
 * Opens each font file in FreeType once per path and face index and hands out shared handles to
 * it. A registry of weak pointers, guarded by FilesLock, returns the handle still alive or opens a
 * new one, and the file closes when its last holder lets go. LibraryLock serialises the opening
 * and closing of faces on the one library. TFontSize gives each user a FreeType size of its own on
 * the shared face; Use() takes the file's lock and makes that size active, so calls on the face
 * under the lock see its pixel size. Shaper makes the HarfBuzz font lazily.
 */
#include "platform/gfx/FontFiles.h"

#include "platform/core/Strings.h"
#include "platform/gfx/Graphic.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H

#include <hb-ft.h>

#include <map>
#include <string>
#include <utility>

namespace {

// Guards the library's list of faces: opening and closing files.
std::mutex LibraryLock;

FT_Library Library()
{
    // Made once, on the first call. If initialisation throws, the static is left unset and the
    // next call tries again.
    static FT_Library library = [] {
        FT_Library lib = nullptr;
        if (FT_Init_FreeType(&lib) != 0)
            throw EInvalidGraphic("Cannot initialise the font renderer");
        return lib;
    }();
    return library;
}

std::mutex FilesLock;

// Never destroyed, as the other font caches: windows that a static owner
// frees as the program ends measure their text after this file's statics
// went.
std::map<std::pair<std::string, int>, std::weak_ptr<TOpenFontFile>>& OpenFiles()
{
    static auto& files = *new std::map<std::pair<std::string, int>, std::weak_ptr<TOpenFontFile>>;
    return files;
}

} // namespace

std::shared_ptr<TOpenFontFile> TOpenFontFile::Open(const TFontFile& file)
{
    std::lock_guard<std::mutex> guard(FilesLock);
    // operator[] inserts an empty slot for a new key, and lock() on an empty or expired slot gives
    // null. Expired slots stay in the map and are skipped by OpenCount.
    std::weak_ptr<TOpenFontFile>& slot = OpenFiles()[{file.Path, file.Index}];
    if (std::shared_ptr<TOpenFontFile> open = slot.lock())
        return open;
    FT_Face face = nullptr;
    {
        // FilesLock is still held here, so two threads asking for the same file cannot both open
        // it. The lock order is always FilesLock, then LibraryLock.
        std::lock_guard<std::mutex> library(LibraryLock);
        if (FT_New_Face(Library(), file.Path.c_str(), file.Index, &face) != 0)
            throw EInvalidGraphic(Format("Cannot open font file \"%s\"", file.Path.c_str()));
    }
    std::shared_ptr<TOpenFontFile> open(new TOpenFontFile(face));
    // The map keeps only a weak reference, so the destructor below runs when the last shared
    // holder goes.
    slot = open;
    return open;
}

size_t TOpenFontFile::OpenCount()
{
    std::lock_guard<std::mutex> guard(FilesLock);
    size_t count = 0;
    for (const auto& [key, file] : OpenFiles())
        count += file.expired() ? 0 : 1;
    return count;
}

TOpenFontFile::~TOpenFontFile()
{
    std::lock_guard<std::mutex> library(LibraryLock);
    FT_Done_Face(face_);
}

TFontSize::TFontSize(std::shared_ptr<TOpenFontFile> file, int32_t pixelsPerEm) : file_(std::move(file))
{
    // The size is activated before the pixel size is set, so the setting lands on this size and
    // not on another user's. A width of 0 tells FreeType to use the height for both.
    std::lock_guard<std::mutex> guard(file_->Lock);
    if (FT_New_Size(Face(), &size_) != 0)
        throw EInvalidGraphic("Cannot size a font");
    FT_Activate_Size(size_);
    FT_Set_Pixel_Sizes(Face(), 0, static_cast<FT_UInt>(pixelsPerEm));
}

TFontSize::~TFontSize()
{
    std::lock_guard<std::mutex> guard(file_->Lock);
    // The shaper is destroyed before the size, under the same lock.
    if (shaper_ != nullptr)
        hb_font_destroy(shaper_);
    FT_Done_Size(size_);
}

std::unique_lock<std::mutex> TFontSize::Use()
{
    std::unique_lock<std::mutex> lock(file_->Lock);
    // Another TFontSize on the same file may have activated its own size since, so this one is
    // made active again on every use.
    FT_Activate_Size(size_);
    return lock;
}

hb_font_t* TFontSize::Shaper(int32_t loadFlags)
{
    if (shaper_ == nullptr) {
        // The load flags are set only when the shaper is made, so flags passed on later calls have
        // no effect.
        shaper_ = hb_ft_font_create_referenced(Face());
        hb_ft_font_set_load_flags(shaper_, loadFlags);
    }
    return shaper_;
}
