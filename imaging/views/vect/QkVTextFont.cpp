/*
 * Builds the fonts that vector objects draw with. Each font starts from the object's stored log
 * font, or from a default TFont's log font when the object has none. The height, quality or
 * orientation is then adjusted for the kind of object. Take then hands the whole log font and the
 * pen colour to the target font.
 */
#include "imaging/views/vect/QkVTextFont.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>

#include "platform/gfx/LogFont.h"

namespace {

// Antialiased, ClearType, ClearType natural, default, draft, non-antialiased, proof.
constexpr uint8_t QualityTable[] = {ANTIALIASED_QUALITY, CLEARTYPE_QUALITY, CLEARTYPE_NATURAL_QUALITY,
                                    DEFAULT_QUALITY,     DRAFT_QUALITY,     NONANTIALIASED_QUALITY,
                                    PROOF_QUALITY};

// Returns a copy of the record's log font, or a default-constructed TFont converted to a log font
// when the record has none.
TLogFont OwnLogFont(const TQkVObject& record) { return record.Font.value_or(FontToLogFont(TFont())); }

// Every property of the font is set: the record, then the pen colour.
void Take(TFont& font, const TLogFont& logFont, const TQkVObject& record)
{
    LogFontToFont(logFont, font);
    font.SetColor(record.PenColor);
}

} // namespace

void SelectObjectFont(TFont& font, const TQkVObject& record, double zoom, int32_t boxHeight, int32_t escapement)
{
    TLogFont logFont = OwnLogFont(record);
    // A FontQuality past the table's end clamps to the last entry. For example, 9 picks index 6.
    logFont.lfQuality = QualityTable[std::min<size_t>(record.FontQuality, std::size(QualityTable) - 1)];
    // A stored height of -12 at zoom 1.5 becomes trunc(-18.0) = -18, keeping its sign. A stored 0
    // takes boxHeight, which is not zoomed.
    logFont.lfHeight = logFont.lfHeight == 0 ? boxHeight : int32_t(std::trunc(zoom * logFont.lfHeight));
    logFont.lfEscapement = escapement != 0 ? escapement : logFont.lfEscapement;
    Take(font, logFont, record);
}

void SelectMeasureFont(TFont& font, const TQkVObject& record, double zoom, int32_t escapement)
{
    const TLogFont own = OwnLogFont(record);
    TFont measure;
    measure.SetName(own.lfFaceName);
    // A height of -12 at zoom 0.2 gives trunc(2.4) = 2, which is then raised to 3 points.
    measure.SetSize(std::max(3, int32_t(std::trunc(std::abs(own.lfHeight) * zoom))));
    measure.SetOrientation(escapement);
    Take(font, FontToLogFont(measure), record);
}

void SelectMemoFont(TFont& font, const TQkVObject& record) { Take(font, OwnLogFont(record), record); }
