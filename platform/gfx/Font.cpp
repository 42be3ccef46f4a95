/*
 * Gives TFont a point-size view of its pixel height, an equality test and copying with a single
 * change notice, and registers its published properties when the program's statics are built. Size
 * and SetSize convert through ScreenPixelsPerInch, and Assign relies on SameAs to skip copies that
 * would change nothing.
 */
#include "platform/gfx/Font.h"

#include "platform/core/ClassRegistry.h"
#include "platform/core/Types.h"

int32_t TFont::Size() const
{
    // A negative height is the em size in pixels, so points are its negation scaled by 72 per
    // inch: height -16 at 96 pixels per inch gives 16*72/96 = 12 points, rounded.
    return static_cast<int32_t>(Round(static_cast<long double>(-FHeight) * 72 / ScreenPixelsPerInch));
}

void TFont::SetSize(int32_t points)
{
    // The inverse of Size, kept as a negative pixel height: 12 points at 96 pixels per inch gives
    // -16, set through SetHeight.
    SetHeight(-static_cast<int32_t>(Round(static_cast<long double>(points) * ScreenPixelsPerInch / 72)));
}

bool TFont::SameAs(const TFont& other) const
{
    // Compares the same eight fields that Assign copies.
    return FName == other.FName && FHeight == other.FHeight && FStyle == other.FStyle && FColor == other.FColor &&
        FCharset == other.FCharset && FPitch == other.FPitch && FOrientation == other.FOrientation &&
        FQuality == other.FQuality;
}

void TFont::Assign(const TPersistent* persistent)
{
    const auto* other = dynamic_cast<const TFont*>(persistent);
    // Sources that are not a TFont, null included, go to the base class's Assign.
    if (!other) {
        TPersistent::Assign(persistent);
        return;
    }
    const TFont& source = *other;
    // Self-assignment or an equal font returns before Changed, so listeners hear nothing when
    // nothing differs.
    if (&source == this || SameAs(source))
        return;
    FName = source.FName;
    FHeight = source.FHeight;
    FStyle = source.FStyle;
    FColor = source.FColor;
    FCharset = source.FCharset;
    FPitch = source.FPitch;
    FOrientation = source.FOrientation;
    FQuality = source.FQuality;
    // One notification after all eight fields are copied, so listeners never see a half-copied
    // font.
    Changed();
}

const TIdentMap& CharsetIdents()
{
    // Built once, on the first call.
    static const TIdentMap idents = {
        {ANSI_CHARSET, "ANSI_CHARSET"},
        {DEFAULT_CHARSET, "DEFAULT_CHARSET"},
        {SYMBOL_CHARSET, "SYMBOL_CHARSET"},
        {MAC_CHARSET, "MAC_CHARSET"},
        {SHIFTJIS_CHARSET, "SHIFTJIS_CHARSET"},
        {HANGEUL_CHARSET, "HANGEUL_CHARSET"},
        {JOHAB_CHARSET, "JOHAB_CHARSET"},
        {GB2312_CHARSET, "GB2312_CHARSET"},
        {CHINESEBIG5_CHARSET, "CHINESEBIG5_CHARSET"},
        {GREEK_CHARSET, "GREEK_CHARSET"},
        {TURKISH_CHARSET, "TURKISH_CHARSET"},
        {VIETNAMESE_CHARSET, "VIETNAMESE_CHARSET"},
        {HEBREW_CHARSET, "HEBREW_CHARSET"},
        {ARABIC_CHARSET, "ARABIC_CHARSET"},
        {BALTIC_CHARSET, "BALTIC_CHARSET"},
        {RUSSIAN_CHARSET, "RUSSIAN_CHARSET"},
        {THAI_CHARSET, "THAI_CHARSET"},
        {EASTEUROPE_CHARSET, "EASTEUROPE_CHARSET"},
        {OEM_CHARSET, "OEM_CHARSET"},
    };
    return idents;
}

namespace {

const TEnumInfo FontStyleInfo{"TFontStyle", {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"}};
const TEnumInfo FontPitchInfo{"TFontPitch", {"fpDefault", "fpVariable", "fpFixed"}};
const TEnumInfo FontQualityInfo{
    "TFontQuality",
    {"fqDefault", "fqDraft", "fqProof", "fqNonAntialiased", "fqAntialiased", "fqClearType", "fqClearTypeNatural"}};

// Runs during static initialisation, and the flag only forces it to run; Color goes through the
// signed getter and setter so system colours match their names in ColorIdents.
const bool fontClassRegistered = [] {
    RegisterClass<TFont, TPersistent>("TFont")
        .Property("Charset", &TFont::Charset, &TFont::SetCharset)
        .Default(DEFAULT_CHARSET)
        .Idents(CharsetIdents())
        .Property("Color", ColorGetter(&TFont::Color), ColorSetter(&TFont::SetColor))
        .Default(ColorProp(clWindowText))
        .Idents(ColorIdents())
        .Property("Height", &TFont::Height, &TFont::SetHeight)
        .Property("Name", &TFont::Name, [](TFont& f, const std::string& v) { f.SetName(v); })
        .Property("Orientation", &TFont::Orientation, &TFont::SetOrientation)
        .Default(0)
        .Enum("Pitch", &TFont::Pitch, &TFont::SetPitch, FontPitchInfo)
        .Default(fpDefault)
        .Enum("Quality", &TFont::Quality, &TFont::SetQuality, FontQualityInfo)
        .Default(fqDefault)
        .Property("Size", &TFont::Size, &TFont::SetSize)
        .Stored(false)
        .Set("Style", &TFont::Style, &TFont::SetStyle, FontStyleInfo);
    return true;
}();

} // namespace
