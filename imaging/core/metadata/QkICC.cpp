#include "imaging/core/metadata/QkICC.h"

#include <lcms2.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "imaging/core/bitmap/QkBitmap.h"
#include "platform/core/ByteReader.h"
#include "platform/core/Streams.h"

// Never destroyed: workers convert CMYK pictures while the process ends.
TQkCmykProfileSource& CmykProfileSource = *new TQkCmykProfileSource;

namespace {

// Intent and flags of every transform: relative colorimetric, evaluated
// through the profiles' own curves and tables (the most exact mode), and
// without the one-pixel cache, so threads may share a built transform.
constexpr cmsUInt32Number TransformIntent = INTENT_RELATIVE_COLORIMETRIC;
constexpr cmsUInt32Number TransformFlags = cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE;
// Profile texts longer than this are not taken.
constexpr int64_t MaxTextLength = 1000;
// A tag count above this stops ReadTexts before it walks the table.
constexpr uint32_t MaxTagCount = 1000;
// The tag count follows the 128-byte header; each tag entry holds a 4-byte signature, a 4-byte
// offset and a 4-byte size.
constexpr int64_t HeaderSize = 128;
constexpr int64_t TagEntrySize = 12;

// A bad profile is an answer, not an event: LittleCMS keeps quiet.
void IgnoreLcmsError(cmsContext, cmsUInt32Number, const char*) {}

// Installs the quiet handler once per process, whichever thread first opens or creates a profile.
void SilenceLcms()
{
    static std::once_flag once;
    std::call_once(once, [] { cmsSetLogErrorHandler(IgnoreLcmsError); });
}

// Maps 0..255 exactly onto 0..65535: 255 × 257 = 65535 and 128 × 257 = 32896.
uint16_t Widen(uint8_t value) { return static_cast<uint16_t>(value * 257); }

// Channels per pixel in the 16-bit buffers given to LittleCMS.
int32_t CodeChannels(int32_t code)
{
    switch (code) {
    case icCMYK:
    case icInkCMYK: return 4;
    case icGray: return 1;
    default: return 3;
    }
}

// The LittleCMS buffer format of a code; 0 for an unknown code.
cmsUInt32Number CodeFormat(int32_t code)
{
    switch (code) {
    case icRGB:
    case icBGR:
    case icRGB48:
    case icRGB48BigEndian: return TYPE_RGB_16;
    case icCMYK:
    case icInkCMYK: return TYPE_CMYK_16;
    case icLab: return TYPE_Lab_16;
    case icGray: return TYPE_GRAY_16;
    // Three 16-bit channels with no colour space stated, so a profile of any three-channel space
    // can take them.
    case icThreeChannel: return COLORSPACE_SH(PT_ANY) | CHANNELS_SH(3) | BYTES_SH(2);
    default: return 0;
    }
}

// Bytes between input pixels.
int32_t CodeStride(int32_t code)
{
    switch (code) {
    case icCMYK: return 4;
    case icInkCMYK:
    case icRGB48:
    case icRGB48BigEndian: return 6;
    case icGray: return 1;
    default: return 3;
    }
}

void WidenPixel(const uint8_t* in, int32_t code, uint16_t* out)
{
    switch (code) {
    case icBGR: out[0] = Widen(in[2]), out[1] = Widen(in[1]), out[2] = Widen(in[0]); break;
    case icCMYK:
        for (int c = 0; c < 4; ++c)
            out[c] = static_cast<uint16_t>(65535 - Widen(in[c]));
        break;
    case icInkCMYK:
        for (int c = 0; c < 4; ++c)
            out[c] = Widen(in[c]);
        break;
    case icLab:
        // The 16-bit Lab encoding puts a = b = 0 at 128 x 257.
        out[0] = Widen(in[0]);
        // a and b are read as signed bytes: −128 becomes 0, and 0 becomes 128 and then 32896.
        out[1] = Widen(static_cast<uint8_t>(static_cast<int8_t>(in[1]) + 128));
        out[2] = Widen(static_cast<uint8_t>(static_cast<int8_t>(in[2]) + 128));
        break;
    case icGray: out[0] = Widen(in[0]); break;
    case icRGB48:
        for (int c = 0; c < 3; ++c)
            out[c] = LoadLe16(in + 2 * c);
        break;
    case icRGB48BigEndian:
        for (int c = 0; c < 3; ++c)
            out[c] = LoadBe16(in + 2 * c);
        break;
    default: // icRGB, icThreeChannel
        for (int c = 0; c < 3; ++c)
            out[c] = Widen(in[c]);
        break;
    }
}

// Narrowing keeps the high byte only, so 32896 gives 128 and 65535 gives 255.
uint8_t High(uint16_t value) { return static_cast<uint8_t>(value >> 8); }

// Writes one result; codes without an output form write nothing.
void WritePixel(const uint16_t* in, int32_t code, uint8_t* out)
{
    switch (code) {
    case icBGR: out[0] = High(in[2]), out[1] = High(in[1]), out[2] = High(in[0]); break;
    case icCMYK:
        for (int c = 0; c < 4; ++c)
            out[c] = static_cast<uint8_t>(255 - High(in[c]));
        break;
    case icLab:
        out[0] = High(in[0]);
        // The reverse of the Lab widening: a high byte of 128 gives an a or b of 0.
        out[1] = static_cast<uint8_t>(static_cast<int8_t>(High(in[1]) - 128));
        out[2] = static_cast<uint8_t>(static_cast<int8_t>(High(in[2]) - 128));
        break;
    case icGray: out[0] = High(in[0]); break;
    case icRGB48:
        for (int c = 0; c < 3; ++c) {
            // icRGB48 results are written little-endian, low byte first.
            out[2 * c] = static_cast<uint8_t>(in[c]);
            out[2 * c + 1] = High(in[c]);
        }
        break;
    default: break;
    }
}

int32_t OutputStride(int32_t code) { return code == icLab ? 3 : CodeStride(code); }

// The pixel code of a bitmap format; -1 for a format without one.
int32_t FormatCode(TQkPixelFormat format)
{
    // Only these five bitmap formats can take part in ConvertBitmap.
    switch (format) {
    case qk8g: return icGray;
    case qk24RGB: return icBGR;
    case qkCMYK: return icCMYK;
    case qkRGB48: return icRGB48;
    case qkCIELab: return icLab;
    default: return -1;
    }
}

} // namespace

void TQkICCProfileCloser::operator()(void* profile) const { cmsCloseProfile(profile); }

void TQkICCTransformDeleter::operator()(void* transform) const { cmsDeleteTransform(transform); }

TQkICC::~TQkICC() { Clear(); }

// CloseProfile can set applied_ through FreeTransform; resetting applied_ afterwards leaves a
// cleared object marked unconverted.
void TQkICC::Clear()
{
    CloseProfile();
    raw_.clear();
    applied_ = false;
    convertedTo_.clear();
}

// Null data or a length of zero or less keeps no raw bytes, so OpenProfile opens nothing and the
// texts stay empty.
void TQkICC::LoadFromBuffer(const void* data, int32_t length)
{
    Clear();
    if (data != nullptr && length > 0) {
        const auto* bytes = static_cast<const uint8_t*>(data);
        raw_.assign(bytes, bytes + length);
    }
    OpenProfile();
}

void TQkICC::Assign(const TQkICC& other)
{
    if (&other == this)
        return;
    // The built-in sRGB has no bytes to copy; a copy of it is that profile
    // again, or every copied parameter set would lose its output profile.
    if (other.IsValid() && other.raw_.empty()) {
        LoadStandardSRGB();
    } else {
        Clear();
        raw_ = other.raw_;
        OpenProfile();
    }
    // Runs after either branch, because Clear and LoadStandardSRGB both reset the conversion state
    // copied here.
    applied_ = other.ConvertedPixels();
    convertedTo_ = other.convertedTo_;
}

// Unless rawOnly, a 4-byte little-endian length comes first; a profile without raw bytes, such as
// the built-in sRGB, writes a length of 0 and nothing else.
void TQkICC::SaveToStream(TStream& stream, bool rawOnly) const
{
    if (!rawOnly) {
        uint8_t length[4];
        StoreLe32(length, static_cast<uint32_t>(raw_.size()));
        stream.WriteBuffer(length, 4);
    }
    if (!raw_.empty())
        stream.WriteBuffer(raw_.data(), static_cast<int64_t>(raw_.size()));
}

// Raw bytes are returned as they stand, and an invalid profile returns the empty raw_; only a
// valid profile without raw bytes is serialised, by asking LittleCMS for the size first and then
// filling a buffer of that size.
std::vector<uint8_t> TQkICC::ProfileBytes() const
{
    if (!raw_.empty() || !IsValid())
        return raw_;
    cmsUInt32Number size = 0;
    if (!cmsSaveProfileToMem(profile_.get(), nullptr, &size) || size == 0)
        return {};
    std::vector<uint8_t> bytes(size);
    if (!cmsSaveProfileToMem(profile_.get(), bytes.data(), &size))
        return {};
    bytes.resize(size);
    return bytes;
}

TQkColorSpace TQkICC::ColorSpace() const
{
    if (!IsValid())
        return TQkColorSpace::None;
    switch (cmsGetColorSpace(profile_.get())) {
    case cmsSigGrayData: return TQkColorSpace::Gray;
    case cmsSigRgbData: return TQkColorSpace::Rgb;
    case cmsSigCmykData: return TQkColorSpace::Cmyk;
    case cmsSigLabData: return TQkColorSpace::Lab;
    default: return TQkColorSpace::Other;
    }
}

void TQkICC::LoadStandardSRGB()
{
    Clear();
    SilenceLcms();
    profile_.reset(cmsCreate_sRGBProfile());
}

void TQkICC::OpenProfile()
{
    SilenceLcms();
    // With no raw bytes the handle is left as Clear left it; a failed open leaves a null handle.
    if (!raw_.empty())
        profile_.reset(cmsOpenProfileFromMem(raw_.data(), static_cast<cmsUInt32Number>(raw_.size())));
    ReadTexts();
}

void TQkICC::CloseProfile()
{
    FreeTransform();
    profile_.reset();
    // Resetting key_ drops the stored target handle, so no later key matches a transform built
    // before.
    key_ = {};
}

// applied_ becomes true only when there was a transform to free.
void TQkICC::FreeTransform()
{
    if (transform_ == nullptr)
        return;
    transform_.reset();
    applied_ = true;
}

// Walks the tag table of the raw bytes for the "cprt" and "desc" texts;
// every entry, offset and text stays inside the data.
void TQkICC::ReadTexts()
{
    rightsText_.clear();
    description_.clear();
    const int64_t length = static_cast<int64_t>(raw_.size());
    // Data too short for the header and the tag count gives no texts.
    if (length < HeaderSize + 4)
        return;
    const uint32_t count = LoadBe32(&raw_[HeaderSize]);
    if (count > MaxTagCount)
        return;
    const auto textAt = [&](int64_t start) {
        if (start >= length)
            return std::string();
        const auto begin = raw_.begin() + start;
        return std::string(begin, std::find(begin, raw_.end(), uint8_t(0)));
    };
    for (uint32_t i = 0; i < count; ++i) {
        // Worked: entry 0 is at 132 and entry 2 at 132 + 24 = 156; the signature is at entry, the
        // offset at entry + 4 and the size at entry + 8.
        const int64_t entry = HeaderSize + 4 + TagEntrySize * i;
        if (entry + TagEntrySize > length)
            break;
        const auto offset = static_cast<int32_t>(LoadBe32(&raw_[entry + 4]));
        const auto size = static_cast<int32_t>(LoadBe32(&raw_[entry + 8]));
        // A negative or out-of-range offset or size ends the walk, keeping any text found before
        // it.
        if (offset < 0 || size < 0 || offset > length || size > length)
            break;
        const bool isRights = std::memcmp(&raw_[entry], "cprt", 4) == 0;
        const bool isDescription = std::memcmp(&raw_[entry], "desc", 4) == 0;
        if ((!isRights && !isDescription) || size >= MaxTextLength)
            continue;
        // The text begins 8 bytes into a cprt tag and 12 into a desc tag, and runs to the first
        // NUL or the end of the data rather than to the tag's size.
        std::string text = textAt(int64_t(offset) + (isRights ? 8 : 12));
        // A later tag with the same signature replaces an earlier text; a text of MaxTextLength
        // characters or more is dropped.
        if (static_cast<int64_t>(text.size()) < MaxTextLength)
            (isRights ? rightsText_ : description_) = std::move(text);
    }
}

bool TQkICC::BuildTransform(TQkICC& target, const TTransformKey& key)
{
    // The old transform is freed first, so a failed build leaves none and the next call tries to
    // build again.
    FreeTransform();
    const cmsUInt32Number inputFormat = CodeFormat(key.InputCode);
    const cmsUInt32Number outputFormat = CodeFormat(key.OutputCode);
    // A format of 0 marks a code that CodeFormat does not know.
    if (!IsValid() || !target.IsValid() || inputFormat == 0 || outputFormat == 0)
        return false;
    cmsHPROFILE profiles[2] = {profile_.get(), target.profile_.get()};
    transform_.reset(
        cmsCreateMultiprofileTransform(profiles, 2, inputFormat, outputFormat, TransformIntent, TransformFlags));
    if (transform_ == nullptr)
        return false;
    key_ = key;
    // convertedTo_ records the target's bytes, serialised when the target has no raw ones.
    convertedTo_ = target.ProfileBytes();
    return true;
}

bool TQkICC::TransformPixels(TQkICC& target, int32_t inputCode, int32_t outputCode, int32_t intent, int32_t flags,
                             const void* input, void* output, int32_t n)
{
    // Intent and flags only tell keys apart; the transform itself is always built with
    // TransformIntent and TransformFlags.
    const TTransformKey key{inputCode, outputCode, intent, flags, target.profile_.get()};
    // A change of either code, the intent, the flags or the target handle rebuilds; repeated calls
    // with the same arguments reuse the transform.
    if (transform_ == nullptr || !(key == key_)) {
        if (!BuildTransform(target, key))
            return false;
    }
    // With no buffers or no pixels the call stops once the transform exists and answers true.
    if (input == nullptr || output == nullptr || n <= 0)
        return true;
    const int32_t inChannels = CodeChannels(inputCode);
    const int32_t outChannels = CodeChannels(outputCode);
    // Example: n = 100 CMYK pixels give 400 16-bit input values, and converting them to BGR gives
    // 300 output values.
    std::vector<uint16_t> in(size_t(n) * inChannels);
    std::vector<uint16_t> out(size_t(n) * outChannels);
    const auto* source = static_cast<const uint8_t*>(input);
    for (int32_t i = 0; i < n; ++i)
        WidenPixel(source + int64_t(i) * CodeStride(inputCode), inputCode, &in[size_t(i) * inChannels]);
    cmsDoTransform(transform_.get(), in.data(), out.data(), static_cast<cmsUInt32Number>(n));
    auto* destination = static_cast<uint8_t*>(output);
    for (int32_t i = 0; i < n; ++i)
        WritePixel(&out[size_t(i) * outChannels], outputCode, destination + int64_t(i) * OutputStride(outputCode));
    return true;
}

bool TQkICC::ConvertBitmap(TQkBitmap& bitmap, TQkPixelFormat format, TQkICC& target)
{
    const int32_t sourceCode = FormatCode(bitmap.GetPixelFormat());
    const int32_t targetCode = FormatCode(format);
    if (sourceCode < 0 || targetCode < 0)
        return false;
    TQkBitmap converted;
    converted.SetLocation(bitmap.TakeOverLocation());
    // A failed allocation returns false before any row is converted.
    if (!converted.Allocate(bitmap.GetWidth(), bitmap.GetHeight(), format))
        return false;
    // The first row builds the transform and the others reuse it, since every row passes the same
    // key.
    for (int32_t row = 0; row < bitmap.GetHeight(); ++row) {
        if (!TransformPixels(target, sourceCode, targetCode, 0, 0, bitmap.GetScanline(row), converted.GetScanline(row),
                             bitmap.GetWidth())) {
            return false;
        }
    }
    // Freeing the transform sets applied_ before the converted pixels replace the bitmap's own.
    FreeTransform();
    return bitmap.TakeOverImage(converted);
}

bool CmykToRgbThroughProfile(const TCMYKPixel& cmyk, TRGBPixel& rgb)
{
    // Without a registered source, or when it gives either profile as null, the conversion answers
    // false.
    if (!CmykProfileSource)
        return false;
    const TQkCmykProfiles profiles = CmykProfileSource();
    // The CMYK profile caches this direction's transform and the RGB profile caches the reverse
    // one below, so alternating calls do not rebuild each other's transform.
    return profiles.Cmyk != nullptr && profiles.Rgb != nullptr &&
        profiles.Cmyk->TransformPixels(*profiles.Rgb, icCMYK, icBGR, 0, 0, &cmyk, &rgb, 1);
}

bool RgbToCmykThroughProfile(uint32_t rgb, TCMYKPixel& cmyk)
{
    if (!CmykProfileSource)
        return false;
    const TQkCmykProfiles profiles = CmykProfileSource();
    // The packed colour is unpacked into a TRGBPixel, whose bytes are then read as icBGR input.
    const TRGBPixel pixel = PackedToRGBPixel(rgb);
    return profiles.Cmyk != nullptr && profiles.Rgb != nullptr &&
        profiles.Rgb->TransformPixels(*profiles.Cmyk, icBGR, icCMYK, 0, 0, &pixel, &cmyk, 1);
}
