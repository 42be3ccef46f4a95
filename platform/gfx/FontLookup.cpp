/*
 * Resolves font family names, and single characters, to font files through fontconfig. A family
 * name first goes through a fixed table of substitutes. It is then matched by weight, slant,
 * scalability and, when asked, monospacing. Results are cached per key. LookupLock serialises
 * every fontconfig call here: initialisation, matching and listing. MatchPattern also reports when
 * the matched face lacks the requested boldness or slant, so the renderer can make it up.
 */
#include "platform/gfx/FontLookup.h"

#include "platform/core/Strings.h"
#include "platform/gfx/Graphic.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <tuple>

namespace {

std::mutex LookupLock;

// Lets unique_ptr free a pattern on every return path, including a throw.
struct TPatternDeleter {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using TPatternPtr = std::unique_ptr<FcPattern, TPatternDeleter>;

TFontFile MatchPattern(FcPattern* pattern, bool bold, bool italic)
{
    // Configuration substitution, then default substitution, must come before FcFontMatch so that
    // unspecified properties are filled in.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    TPatternPtr match(FcFontMatch(nullptr, pattern, &result));
    TFontFile file;
    FcChar8* path = nullptr;
    // With no match, or no file in it, the result has an empty path. FindFontFile treats that as
    // failure, while FindFallbackFont caches it as it is.
    if (!match || FcPatternGetString(match.get(), FC_FILE, 0, &path) != FcResultMatch)
        return file;
    file.Path = reinterpret_cast<const char*>(path);
    // FC_INDEX selects the face inside a collection file. If the match lacks it, Index keeps its
    // value from TFontFile.
    FcPatternGetInteger(match.get(), FC_INDEX, 0, &file.Index);
    // A match that lacks weight or slant is taken as regular and roman. A bold or italic request
    // then turns into synthetic styling.
    int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(match.get(), FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(match.get(), FC_SLANT, 0, &slant);
    // Only faces lighter than demibold are emboldened synthetically. A semibold or heavier match
    // is used as it is.
    file.SyntheticBold = bold && weight < FC_WEIGHT_DEMIBOLD;
    // Only an upright face is slanted. An oblique match counts as italic already.
    file.SyntheticItalic = italic && slant == FC_SLANT_ROMAN;
    return file;
}

} // namespace

std::string SubstituteFamily(const std::string& family)
{
    // Never destroyed, as the font caches that the lookups fill.
    static const auto& substitutes = *new const std::map<std::string, std::string>{
        {"TAHOMA", "DejaVu Sans"},       {"MS SANS SERIF", "DejaVu Sans"},  {"MICROSOFT SANS SERIF", "DejaVu Sans"},
        {"MS SHELL DLG", "DejaVu Sans"}, {"MS SHELL DLG 2", "DejaVu Sans"}, {"VERDANA", "DejaVu Sans"},
        {"SYSTEM", "DejaVu Sans"},       {"ARIAL", "Liberation Sans"},      {"SIMSUN", "WenQuanYi Micro Hei"},
        {"宋体", "WenQuanYi Micro Hei"},
    };
    // The lookup ignores case because the name is uppercased. Unknown names are returned
    // unchanged, in their original case.
    const auto it = substitutes.find(UpperCase(family));
    return it == substitutes.end() ? family : it->second;
}

bool LoadFontConfiguration()
{
    std::lock_guard<std::mutex> lock(LookupLock);
    // FcInit returns true once the configuration is loaded. It runs under the lookup lock so it
    // cannot overlap a match.
    return FcInit() == FcTrue;
}

TFontFile FindFontFile(const std::string& family, bool bold, bool italic, bool fixedPitch)
{
    // Never destroyed, as the other font caches: windows that a static owner frees as the program
    // ends measure their text after this file's statics went.
    static auto& cache = *new std::map<std::tuple<std::string, bool, bool, bool>, TFontFile>;
    std::lock_guard<std::mutex> lock(LookupLock);
    const auto key = std::make_tuple(family, bold, italic, fixedPitch);
    // Only successes are cached. A family that finds no font goes through fontconfig, and throws,
    // on every call.
    if (const auto it = cache.find(key); it != cache.end())
        return it->second;
    TPatternPtr pattern(FcPatternCreate());
    const std::string name = SubstituteFamily(family);
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // Restricts the match to scalable fonts, so bitmap-only fonts are not chosen.
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    // Added only when a fixed pitch is asked for. The match then weighs monospacing along with the
    // other properties.
    if (fixedPitch)
        FcPatternAddInteger(pattern.get(), FC_SPACING, FC_MONO);
    TFontFile file = MatchPattern(pattern.get(), bold, italic);
    if (file.Path.empty())
        throw EInvalidGraphic(Format("No font found for \"%s\"", family.c_str()));
    cache[key] = file;
    return file;
}

TFontFile FindFallbackFont(char32_t character)
{
    static auto& cache = *new std::map<char32_t, TFontFile>;
    std::lock_guard<std::mutex> lock(LookupLock);
    if (const auto it = cache.find(character); it != cache.end())
        return it->second;
    TPatternPtr pattern(FcPatternCreate());
    // The pattern keeps its own reference to the character set, so the local one is released at
    // once.
    FcCharSet* charset = FcCharSetCreate();
    FcCharSetAddChar(charset, character);
    FcPatternAddCharSet(pattern.get(), FC_CHARSET, charset);
    FcCharSetDestroy(charset);
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    // No bold or italic is requested, so a fallback file never carries synthetic styling.
    TFontFile file = MatchPattern(pattern.get(), false, false);
    // Cached even with an empty path, so a character that no installed font covers is not looked
    // up again.
    cache[character] = file;
    return file;
}

std::vector<std::string> InstalledFontFamilies()
{
    std::lock_guard<std::mutex> lock(LookupLock);
    TPatternPtr pattern(FcPatternCreate());
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    // Only the family property is requested, which keeps the listed patterns small.
    std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)> objects(FcObjectSetBuild(FC_FAMILY, nullptr),
                                                                        &FcObjectSetDestroy);
    std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> fonts(FcFontList(nullptr, pattern.get(), objects.get()),
                                                                  &FcFontSetDestroy);
    std::vector<std::string> families;
    // A null font set gives an empty list.
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        FcChar8* family = nullptr;
        if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch)
            families.emplace_back(reinterpret_cast<const char*>(family));
    }
    std::sort(families.begin(), families.end(),
              [](const std::string& a, const std::string& b) { return AnsiCompareText(a, b) < 0; });
    // unique drops adjacent names that are exactly equal, so a family listed once per style
    // appears once.
    families.erase(std::unique(families.begin(), families.end()), families.end());
    return families;
}
