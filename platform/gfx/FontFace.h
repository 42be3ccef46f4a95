#pragma once
// A font realised at its pixel size through FreeType: metrics, advances and
// rendered glyphs (aliased or 256-level coverage), rotated by the font's
// orientation. Faces are shared and cached by their attributes, the most
// recently asked for kept within a bound, and share their font files; a
// face may be used from several threads.

#include "platform/gfx/Canvas.h"
#include "platform/gfx/Font.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// One rendered glyph: coverage rows (0 = none, 255 = full) placed relative
// to the pen position on the baseline, y growing downward.
struct TRenderedGlyph {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Width = 0;
    int32_t Rows = 0;
    std::vector<uint8_t> Coverage;
};

// One glyph of shaped text, in visual order: a glyph of one of the face's
// font files (0 the face's own, others its fallbacks) and where its origin
// goes, in pixels from the run's start along the baseline and down from it.
struct TShapedGlyph {
    uint32_t FaceIndex = 0;
    uint32_t Glyph = 0;
    // The index of the first character the glyph shows.
    uint32_t Cluster = 0;
    double Along = 0;
    double Down = 0;
};

struct TShapedText {
    std::vector<TShapedGlyph> Glyphs;
    int32_t Width = 0;
};

// Text in scripts whose letters join or that run right to left (Arabic,
// Persian, Hebrew, Syriac, Thaana), which goes through the bidirectional
// algorithm and shaping; every other text is drawn character by character.
bool NeedsShaping(const std::u32string& text);

class TFontSize;

// What the process holds for text: the faces the cache keeps, the bytes of
// the glyphs they keep, and the font files open (faces in use included).
struct TFontCacheUse {
    size_t Faces = 0;
    size_t GlyphBytes = 0;
    size_t OpenFiles = 0;
};

class TFontFace {
public:
    // The face for the font's attributes: the cached one, or one realised
    // now. The cache lets go of the faces least recently asked for past its
    // bound; a face stays while anyone holds it.
    static std::shared_ptr<TFontFace> Get(const TFont& font, bool antialiased);
    static TFontCacheUse CacheUse();
    ~TFontFace();

    const TTextMetric& Metrics() const { return FMetrics; }
    // The most room above and below the baseline of the faces that draw the
    // text's characters: this face's and its fallbacks'.
    TTextCell Cell(const std::u32string& text);
    // Integer advance of a character along the baseline, in pixels.
    int32_t Advance(char32_t character);
    // The glyph rotated by the orientation; the pen position is the origin.
    // Rendered once and kept.
    std::shared_ptr<const TRenderedGlyph> Render(char32_t character);
    // The text put into visual order by the bidirectional algorithm (the
    // paragraph's direction taken from its first strong character) and
    // shaped run by run, each run cut where the face file that has its
    // characters changes: a character comes from the file it comes from in
    // unshaped text.
    TShapedText Shape(const std::u32string& text);
    std::shared_ptr<const TRenderedGlyph> Render(const TShapedGlyph& glyph);
    // Baseline direction in radians, counter-clockwise.
    double Angle() const { return FAngle; }
    // Offsets below the baseline (positive down) and thicknesses in pixels.
    int32_t UnderlineOffset() const { return FUnderlineOffset; }
    int32_t UnderlineThickness() const { return FUnderlineThickness; }
    int32_t StrikeOutOffset() const { return FStrikeOutOffset; }
    int32_t StrikeOutThickness() const { return FStrikeOutThickness; }
    bool Underline() const { return FUnderline; }
    bool StrikeOut() const { return FStrikeOut; }
    size_t KeptGlyphBytes() const { return glyphBytes_; }

    struct TFaceData;

private:
    TFontFace() = default;
    void Realise(const TFont& font, bool antialiased);
    std::shared_ptr<const TRenderedGlyph> NewGlyph(TFontSize& size, uint32_t index);
    // The outline in the slot (nothing when null) rendered as this face draws.
    TRenderedGlyph RenderSlot(struct FT_GlyphSlotRec_* slot);

    std::unique_ptr<TFaceData> FData;
    std::mutex FLock;
    TTextMetric FMetrics;
    double FAngle = 0;
    int32_t FUnderlineOffset = 1;
    int32_t FUnderlineThickness = 1;
    int32_t FStrikeOutOffset = -3;
    int32_t FStrikeOutThickness = 1;
    bool FUnderline = false;
    bool FStrikeOut = false;
    std::map<char32_t, int32_t> FAdvances;
    std::map<char32_t, std::shared_ptr<const TRenderedGlyph>> FGlyphs;
    std::map<std::pair<uint32_t, uint32_t>, std::shared_ptr<const TRenderedGlyph>> FShapedGlyphs;
    // The coverage of the glyphs kept; read by the cache without FLock.
    std::atomic<size_t> glyphBytes_{0};
};
