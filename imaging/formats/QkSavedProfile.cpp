#include "imaging/formats/QkSavedProfile.h"

#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/metadata/QkIOParams.h"
#include "imaging/formats/QkWriterBitmaps.h"

namespace {

bool Open(const TQkICC* profile) { return profile != nullptr && profile->IsValid(); }

// The colour space a profile's bytes declare, from its header; None for
// bytes no profile can be opened from.
TQkColorSpace SpaceOfBytes(const std::vector<uint8_t>& bytes)
{
    TQkICC profile;
    profile.LoadFromBuffer(bytes.data(), int32_t(bytes.size()));
    return profile.ColorSpace();
}

} // namespace

std::vector<uint8_t> SavedProfile(const TIOParamsVals& params, TQkColorSpace pixels)
{
    if (pixels == TQkColorSpace::None || pixels == TQkColorSpace::Other)
        return {};
    const TQkICC* input = params.InputICCProfile.get();
    // Colour management converts from the file's profile, or from the
    // default one when the file has none.
    const TQkICC* source = Open(input) ? input : params.DefaultICCProfile.get();
    if (Open(source) && source->ConvertedPixels()) {
        const std::vector<uint8_t>& target = source->ConvertedTo();
        return SpaceOfBytes(target) == pixels ? target : std::vector<uint8_t>();
    }
    if (Open(input) && input->ColorSpace() == pixels)
        return input->RawData();
    return {};
}

TQkPixelFormat SavedGrayFormat(TQkBitmap& bitmap, const TIOParamsVals& params, bool withAlpha,
                               TQkGrayAlphaReading reading)
{
    if (!IsGrayPicture(bitmap, params))
        return qkNone;
    if (withAlpha && reading == TQkGrayAlphaReading::Narrow && SavedProfile(params, TQkColorSpace::Gray).empty())
        return qkNone;
    const TQkPixelFormat pixels = bitmap.GetPixelFormat();
    return pixels == qk16g || pixels == qkRGB48 ? qk16g : qk8g;
}
