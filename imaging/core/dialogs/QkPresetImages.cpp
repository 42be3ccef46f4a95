/*
 * Keeps the preset pictures' list behind a file-level pointer that BuildPresetImageList fills and
 * FreePresetImageList clears; the static init and final calls wrap these two.
 */
#include "imaging/core/dialogs/QkPresetImages.h"

#include <memory>

#include "imaging/core/QkSettings.h"
#include "imaging/core/dialogs/QkPresetImageData.h"

namespace {

struct TInnerRect {
    int32_t Left, Top, Right, Bottom;
};

// Entry i belongs to PresetImageBytes[i] and holds left, top, right and bottom in that order.
constexpr TInnerRect InnerRects[PresetImageCount] = {{18, 29, 140, 119},
                                                     {13, 1, 95, 98},
                                                     {30, 14, 147, 92},
                                                     {17, 17, 131, 131}};

std::unique_ptr<std::vector<TQkPresetImage>> presetImages;

} // namespace

void BuildPresetImageList()
{
    presetImages = std::make_unique<std::vector<TQkPresetImage>>();
    for (int i = 0; i < PresetImageCount; ++i) {
        const TInnerRect& r = InnerRects[i];
        presetImages->push_back(
            {PresetImageBytes[i].Size, PresetImageBytes[i].Data, ioPNG, r.Left, r.Top, r.Right, r.Bottom});
    }
}

void FreePresetImageList() { presetImages.reset(); }

const std::vector<TQkPresetImage>* PresetImageList() { return presetImages.get(); }

void PresetImagesStaticInit() { BuildPresetImageList(); }

void PresetImagesStaticFinal() { FreePresetImageList(); }
