#include "app/WatermarkPicture.h"

#include <exception>
#include <memory>

#include "controls/png/pngimage.h"
#include "platform/core/Files.h"
#include "platform/core/Strings.h"
#include "platform/gfx/Picture.h"

namespace {

// Read through the PNG class itself rather than the picture registry: whether a
// conversion keeps its watermark must not hang on which window registered what.
// Null for a file that is no PNG or does not decode.
std::unique_ptr<TPNGObject> ReadWatermarkPng(const std::string& path)
{
    if (!IsPngFile(path))
        return nullptr;
    auto png = std::make_unique<TPNGObject>();
    try {
        png->LoadFromFile(path);
    } catch (const std::exception&) {
        // An undecodable picture is simply not used.
        return nullptr;
    }
    return png;
}

} // namespace

bool IsPngFile(const std::string& path) { return FileExists(path) && AnsiLowerCase(ExtractFileExt(path)) == ".png"; }

bool LoadWatermarkPicture(TPicture& picture, const std::string& path)
{
    const std::unique_ptr<TPNGObject> png = ReadWatermarkPng(path);
    if (!png)
        return false;
    picture.Assign(png.get());
    return true;
}

bool IsReadablePng(const std::string& path) { return ReadWatermarkPng(path) != nullptr; }
