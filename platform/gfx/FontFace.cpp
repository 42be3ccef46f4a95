#include "platform/gfx/FontFace.h"

#include "platform/core/Strings.h"
#include "platform/core/Types.h"
#include "platform/gfx/BidiRuns.h"
#include "platform/gfx/FontFiles.h"
#include "platform/gfx/FontLookup.h"
#include "platform/gfx/Graphic.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <list>
#include <numbers>
#include <unordered_map>

namespace {

// The em size in pixels of a font whose height is 0.
constexpr int32_t DefaultEmPixels = 11;
// Larger fonts render at this size, which keeps glyph bitmaps bounded.
constexpr int32_t MaxEmPixels = 2048;
// Slant of synthetic italics (x shift per unit of height).
constexpr double SyntheticSlant = 0.2;
// The glyphs one face keeps: past this its glyphs are rendered anew.
constexpr size_t GlyphBudgetBytes = size_t(8) << 20;
// The faces the cache keeps for fonts asked for again, and their glyphs.
constexpr size_t CachedFacesMost = 64;
constexpr size_t CachedGlyphBytesMost = size_t(32) << 20;

int32_t Scale(long value, int32_t ppem, int upem)
{
    return static_cast<int32_t>(Round(static_cast<long double>(value) * ppem / upem));
}

FT_Fixed ToFixed(double v) { return static_cast<FT_Fixed>(std::lround(v * 65536.0)); }

// A face's room above and below the baseline in font units: the extent its
// glyphs are designed to stay within.
TTextCell CellUnits(FT_Face face)
{
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    return os2 ? TTextCell{os2->usWinAscent, os2->usWinDescent} : TTextCell{face->ascender, -face->descender};
}

// Marks and invisible format characters (joiners, direction marks) belong
// to the character before them, which shaping puts them on.
bool BelongsToPrevious(char32_t c)
{
    switch (hb_unicode_general_category(hb_unicode_funcs_get_default(), c)) {
    case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_FORMAT: return true;
    default: return false;
    }
}

// A stretch of a bidirectional run whose characters one font file draws.
struct TFacePiece {
    size_t Start = 0;
    size_t Length = 0;
    TFontSize* Size = nullptr;
};

} // namespace

bool NeedsShaping(const std::u32string& text)
{
    return std::any_of(text.begin(), text.end(), [](char32_t c) {
        return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF) ||
            c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
    });
}

struct TFontFace::TFaceData {
    // The font file that draws a character, and the character's glyph there.
    struct TCharacterFile {
        TFontSize* Size = nullptr;
        FT_UInt Index = 0;
    };

    TFaceData(std::shared_ptr<TOpenFontFile> file, int32_t pixelsPerEm)
        : Main(std::move(file), pixelsPerEm), PixelsPerEm(pixelsPerEm)
    {}

    // This face's size on its own file, and on each file that lends it
    // characters, each file once.
    TFontSize Main;
    std::vector<std::unique_ptr<TFontSize>> FallbackSizes;
    // The file that draws each character asked for, and its glyph there.
    std::unordered_map<char32_t, TCharacterFile> Files;
    int32_t PixelsPerEm = 0;
    bool Antialiased = true;
    bool SyntheticBold = false;
    bool SyntheticItalic = false;
    FT_Pos BoldStrength = 0; // 26.6

    int32_t LoadFlags() const
    {
        return Antialiased ? (FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT) : (FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO);
    }

    static FT_UInt CharIndex(TFontSize& size, char32_t c)
    {
        const auto lock = size.Use();
        return FT_Get_Char_Index(size.Face(), c);
    }

    // The size of the file that draws the character, and its glyph index
    // there: looked up once per character.
    TFontSize& SizeFor(char32_t c, FT_UInt& index)
    {
        auto it = Files.find(c);
        if (it == Files.end())
            it = Files.emplace(c, FileFor(c)).first;
        index = it->second.Index;
        return *it->second.Size;
    }

    // This face's own file when it has the character, else the fallback
    // font's when that has it, else this face's own without a glyph.
    TCharacterFile FileFor(char32_t c)
    {
        const FT_UInt own = CharIndex(Main, c);
        if (own != 0 || c < 0x20)
            return {&Main, own};
        const TFontFile file = FindFallbackFont(c);
        if (file.Path.empty())
            return {&Main, 0};
        TFontSize& fallback = FallbackOn(TOpenFontFile::Open(file));
        const FT_UInt index = CharIndex(fallback, c);
        return index != 0 ? TCharacterFile{&fallback, index} : TCharacterFile{&Main, 0};
    }

    // The run cut where the file that draws its characters changes, in
    // logical order. Each character is drawn from the file unshaped text
    // draws it from, save that a mark or format character stays with the
    // character before it when that character's file has it.
    std::vector<TFacePiece> PiecesOf(const std::u32string& text, const TBidiRun& run)
    {
        std::vector<TFacePiece> pieces;
        for (size_t i = run.Start; i < run.Start + run.Length; ++i) {
            const char32_t c = text[i];
            FT_UInt unused = 0;
            TFontSize* size = &SizeFor(c, unused);
            if (!pieces.empty() && pieces.back().Size != size && BelongsToPrevious(c) &&
                CharIndex(*pieces.back().Size, c) != 0)
                size = pieces.back().Size;
            if (pieces.empty() || pieces.back().Size != size)
                pieces.push_back({i, 0, size});
            ++pieces.back().Length;
        }
        return pieces;
    }

    // The piece's glyphs appended in visual order from the pen on, the pen
    // moved past them. The whole text goes to the shaper as the piece's
    // context, so that letters join across the cuts.
    void ShapePiece(hb_buffer_t& buffer, const std::u32string& text, const TFacePiece& piece, bool rightToLeft,
                    hb_position_t& pen, TShapedText& shaped)
    {
        hb_buffer_clear_contents(&buffer);
        hb_buffer_add_utf32(&buffer, reinterpret_cast<const uint32_t*>(text.data()), static_cast<int>(text.size()),
                            static_cast<unsigned>(piece.Start), static_cast<int>(piece.Length));
        hb_buffer_set_direction(&buffer, rightToLeft ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
        hb_buffer_guess_segment_properties(&buffer);
        {
            const auto use = piece.Size->Use();
            hb_shape(piece.Size->Shaper(LoadFlags()), &buffer, nullptr, 0);
        }
        unsigned count = 0;
        const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(&buffer, &count);
        const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(&buffer, &count);
        const uint32_t faceIndex = IndexOf(*piece.Size);
        for (unsigned i = 0; i < count; ++i) {
            shaped.Glyphs.push_back({faceIndex, infos[i].codepoint, infos[i].cluster,
                                     (pen + positions[i].x_offset) / 64.0, -positions[i].y_offset / 64.0});
            pen += positions[i].x_advance + static_cast<hb_position_t>(BoldStrength);
        }
    }

    TFontSize& FallbackOn(std::shared_ptr<TOpenFontFile> file)
    {
        for (const std::unique_ptr<TFontSize>& size : FallbackSizes)
            if (&size->File() == file.get())
                return *size;
        FallbackSizes.push_back(std::make_unique<TFontSize>(std::move(file), PixelsPerEm));
        return *FallbackSizes.back();
    }

    FT_GlyphSlot LoadIndex(FT_Face face, FT_UInt index)
    {
        if (FT_Load_Glyph(face, index, LoadFlags()) != 0 && FT_Load_Glyph(face, 0, LoadFlags()) != 0)
            return nullptr;
        return face->glyph;
    }

    TFontSize& SizeAt(uint32_t index)
    {
        return index == 0 || index > FallbackSizes.size() ? Main : *FallbackSizes[index - 1];
    }

    uint32_t IndexOf(const TFontSize& size) const
    {
        const auto it = std::find_if(FallbackSizes.begin(), FallbackSizes.end(),
                                     [&size](const std::unique_ptr<TFontSize>& s) { return s.get() == &size; });
        return it == FallbackSizes.end() ? 0 : static_cast<uint32_t>(it - FallbackSizes.begin() + 1);
    }
};

namespace {

// The faces kept for fonts asked for again, most recently asked for first:
// a program's own fonts stay, and a document that names a thousand fonts
// (a metafile) leaves no more than the bound behind.
struct TFaceCache {
    std::mutex Lock;
    std::list<std::pair<std::string, std::shared_ptr<TFontFace>>> Faces;
    std::map<std::string, decltype(Faces)::iterator> Index;

    size_t GlyphBytes() const
    {
        size_t bytes = 0;
        for (const auto& [key, face] : Faces)
            bytes += face->KeptGlyphBytes();
        return bytes;
    }
    // Lets go of the least recently asked for faces past the bound, never
    // of the newest.
    void Trim()
    {
        while (Faces.size() > 1 && (Faces.size() > CachedFacesMost || GlyphBytes() > CachedGlyphBytesMost)) {
            Index.erase(Faces.back().first);
            Faces.pop_back();
        }
    }
};

// Never destroyed: windows that a static owner frees as the program ends
// measure their text after this file's statics went.
TFaceCache& FaceCache()
{
    static auto& cache = *new TFaceCache;
    return cache;
}

} // namespace

std::shared_ptr<TFontFace> TFontFace::Get(const TFont& font, bool antialiased)
{
    const std::string key = Format(
        "%s|%d|%d|%d|%d|%d|%d", UpperCase(font.Name()).c_str(), font.Height(), static_cast<int>(font.Style().Bits()),
        font.Orientation(), static_cast<int>(font.Pitch()), static_cast<int>(font.Charset()), antialiased ? 1 : 0);
    TFaceCache& cache = FaceCache();
    std::lock_guard<std::mutex> lock(cache.Lock);
    if (const auto found = cache.Index.find(key); found != cache.Index.end()) {
        cache.Faces.splice(cache.Faces.begin(), cache.Faces, found->second);
        return found->second->second;
    }
    std::shared_ptr<TFontFace> face(new TFontFace());
    face->Realise(font, antialiased);
    cache.Faces.emplace_front(key, face);
    cache.Index[key] = cache.Faces.begin();
    cache.Trim();
    return face;
}

TFontCacheUse TFontFace::CacheUse()
{
    TFaceCache& cache = FaceCache();
    std::lock_guard<std::mutex> lock(cache.Lock);
    return {cache.Faces.size(), cache.GlyphBytes(), TOpenFontFile::OpenCount()};
}

TFontFace::~TFontFace() = default;

void TFontFace::Realise(const TFont& font, bool antialiased)
{
    const bool bold = font.Style().Contains(fsBold), italic = font.Style().Contains(fsItalic);
    const TFontFile file = FindFontFile(font.Name(), bold, italic, font.Pitch() == fpFixed);
    std::shared_ptr<TOpenFontFile> open = TOpenFontFile::Open(file);
    // The face's tables and bounds stay as the file was opened.
    FT_Face face = open->Face();

    const int upem = face->units_per_EM ? face->units_per_EM : 2048;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
    const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
    const TTextCell units = CellUnits(face);
    const long winAscent = units.Ascent;
    const long winDescent = units.Descent;
    const long cellUnits = std::max(1L, winAscent + winDescent);

    const int32_t height = font.Height();
    int32_t ppem = height < 0 ? -height : DefaultEmPixels;
    if (height > 0)
        ppem = static_cast<int32_t>(Round(static_cast<long double>(height) * upem / cellUnits));
    ppem = std::clamp(ppem, 1, MaxEmPixels);
    FData = std::make_unique<TFaceData>(std::move(open), ppem);
    FData->Antialiased = antialiased;
    FData->SyntheticBold = file.SyntheticBold;
    FData->SyntheticItalic = file.SyntheticItalic;
    FData->BoldStrength = FData->SyntheticBold ? std::max<FT_Pos>(64, ppem * 64 / 24) : 0;

    TTextMetric& m = FMetrics;
    m.tmAscent = Scale(winAscent, ppem, upem);
    m.tmDescent = height > 0 ? height - m.tmAscent : Scale(winDescent, ppem, upem);
    m.tmHeight = m.tmAscent + m.tmDescent;
    m.tmInternalLeading = std::max(0, m.tmHeight - ppem);
    if (hhea)
        m.tmExternalLeading =
            std::max(0, Scale(hhea->Ascender - hhea->Descender + hhea->Line_Gap - cellUnits, ppem, upem));
    m.tmAveCharWidth = os2 ? Scale(os2->xAvgCharWidth, ppem, upem) : ppem / 2;
    m.tmMaxCharWidth = Scale(face->bbox.xMax - face->bbox.xMin, ppem, upem);
    m.tmWeight = bold ? 700 : 400;
    m.tmItalic = italic ? 1 : 0;
    m.tmUnderlined = font.Style().Contains(fsUnderline) ? 1 : 0;
    m.tmStruckOut = font.Style().Contains(fsStrikeOut) ? 1 : 0;
    // As the classic metric has it, the "fixed pitch" bit marks a variable-pitch font.
    m.tmPitchAndFamily =
        static_cast<uint8_t>((FT_IS_SCALABLE(face) ? TMPF_VECTOR : 0) | (FT_IS_SFNT(face) ? TMPF_TRUETYPE : 0) |
                             (FT_IS_FIXED_WIDTH(face) ? 0 : TMPF_FIXED_PITCH));
    m.tmCharSet = font.Charset();

    if (post) {
        FUnderlineOffset = std::max(1, Scale(-post->underlinePosition, ppem, upem));
        FUnderlineThickness = std::max(1, Scale(post->underlineThickness, ppem, upem));
    }
    if (os2) {
        FStrikeOutOffset = -Scale(os2->yStrikeoutPosition, ppem, upem);
        FStrikeOutThickness = std::max(1, Scale(os2->yStrikeoutSize, ppem, upem));
    }
    FUnderline = m.tmUnderlined != 0;
    FStrikeOut = m.tmStruckOut != 0;
    FAngle = font.Orientation() / 10.0 * std::numbers::pi / 180.0;
}

TTextCell TFontFace::Cell(const std::u32string& text)
{
    std::lock_guard<std::mutex> lock(FLock);
    TTextCell cell{FMetrics.tmAscent, FMetrics.tmDescent};
    for (const char32_t character : text) {
        FT_UInt unused = 0;
        const TFontSize& size = FData->SizeFor(character, unused);
        if (&size == &FData->Main)
            continue;
        const FT_Face face = size.Face();
        const TTextCell units = CellUnits(face);
        const int upem = face->units_per_EM ? face->units_per_EM : 2048;
        cell.Ascent = std::max(cell.Ascent, Scale(units.Ascent, FData->PixelsPerEm, upem));
        cell.Descent = std::max(cell.Descent, Scale(units.Descent, FData->PixelsPerEm, upem));
    }
    return cell;
}

int32_t TFontFace::Advance(char32_t character)
{
    std::lock_guard<std::mutex> lock(FLock);
    if (const auto it = FAdvances.find(character); it != FAdvances.end())
        return it->second;
    FT_UInt index = 0;
    TFontSize& size = FData->SizeFor(character, index);
    const auto use = size.Use();
    FT_GlyphSlot slot = FData->LoadIndex(size.Face(), index);
    const int32_t advance = slot ? static_cast<int32_t>((slot->advance.x + FData->BoldStrength + 32) >> 6) : 0;
    FAdvances[character] = advance;
    return advance;
}

std::shared_ptr<const TRenderedGlyph> TFontFace::Render(char32_t character)
{
    std::lock_guard<std::mutex> lock(FLock);
    if (const auto it = FGlyphs.find(character); it != FGlyphs.end())
        return it->second;
    FT_UInt index = 0;
    TFontSize& size = FData->SizeFor(character, index);
    std::shared_ptr<const TRenderedGlyph> glyph = NewGlyph(size, index);
    FGlyphs[character] = glyph;
    return glyph;
}

TShapedText TFontFace::Shape(const std::u32string& text)
{
    std::lock_guard<std::mutex> lock(FLock);
    std::unique_ptr<hb_buffer_t, decltype(&hb_buffer_destroy)> buffer(hb_buffer_create(), &hb_buffer_destroy);
    TShapedText shaped;
    hb_position_t pen = 0; // 26.6
    for (const TBidiRun& run : VisualBidiRuns(text)) {
        std::vector<TFacePiece> pieces = FData->PiecesOf(text, run);
        // A right-to-left run shows its last piece leftmost.
        if (run.RightToLeft)
            std::reverse(pieces.begin(), pieces.end());
        for (const TFacePiece& piece : pieces)
            FData->ShapePiece(*buffer, text, piece, run.RightToLeft, pen, shaped);
    }
    shaped.Width = static_cast<int32_t>((pen + 32) >> 6);
    return shaped;
}

std::shared_ptr<const TRenderedGlyph> TFontFace::Render(const TShapedGlyph& glyph)
{
    std::lock_guard<std::mutex> lock(FLock);
    const std::pair<uint32_t, uint32_t> key{glyph.FaceIndex, glyph.Glyph};
    if (const auto it = FShapedGlyphs.find(key); it != FShapedGlyphs.end())
        return it->second;
    std::shared_ptr<const TRenderedGlyph> rendered = NewGlyph(FData->SizeAt(glyph.FaceIndex), glyph.Glyph);
    FShapedGlyphs[key] = rendered;
    return rendered;
}

// Under FLock: the glyph rendered, to be kept; the glyphs kept before go
// when it would take the face past its budget.
std::shared_ptr<const TRenderedGlyph> TFontFace::NewGlyph(TFontSize& size, uint32_t index)
{
    TRenderedGlyph glyph;
    {
        const auto use = size.Use();
        glyph = RenderSlot(FData->LoadIndex(size.Face(), index));
    }
    const size_t bytes = sizeof glyph + glyph.Coverage.size();
    if (glyphBytes_ + bytes > GlyphBudgetBytes) {
        FGlyphs.clear();
        FShapedGlyphs.clear();
        glyphBytes_ = 0;
    }
    glyphBytes_ += bytes;
    return std::make_shared<const TRenderedGlyph>(std::move(glyph));
}

TRenderedGlyph TFontFace::RenderSlot(FT_GlyphSlot slot)
{
    TRenderedGlyph glyph;
    if (!slot || slot->format != FT_GLYPH_FORMAT_OUTLINE)
        return glyph;
    if (FData->BoldStrength)
        FT_Outline_Embolden(&slot->outline, FData->BoldStrength);
    if (FData->SyntheticItalic) {
        FT_Matrix shear{0x10000, ToFixed(SyntheticSlant), 0, 0x10000};
        FT_Outline_Transform(&slot->outline, &shear);
    }
    if (FAngle != 0) {
        const double c = std::cos(FAngle), s = std::sin(FAngle);
        FT_Matrix rotation{ToFixed(c), ToFixed(-s), ToFixed(s), ToFixed(c)};
        FT_Outline_Transform(&slot->outline, &rotation);
    }
    if (FT_Render_Glyph(slot, FData->Antialiased ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) != 0)
        return glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    glyph.Left = slot->bitmap_left;
    glyph.Top = -slot->bitmap_top;
    glyph.Width = static_cast<int32_t>(bitmap.width);
    glyph.Rows = static_cast<int32_t>(bitmap.rows);
    // Grey rows are copied as they are, each once: a glyph at a large size
    // is megabytes.
    glyph.Coverage.reserve(static_cast<size_t>(glyph.Width) * static_cast<size_t>(glyph.Rows));
    for (int32_t y = 0; y < glyph.Rows; ++y) {
        const uint8_t* row = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
        if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO) {
            glyph.Coverage.insert(glyph.Coverage.end(), row, row + glyph.Width);
            continue;
        }
        for (int32_t x = 0; x < glyph.Width; ++x)
            glyph.Coverage.push_back((row[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0);
    }
    return glyph;
}
