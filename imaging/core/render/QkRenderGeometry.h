#pragma once
// Where a rendered rectangle lands: the source and destination rectangles
// cut to both bitmaps, the clipped destination area and the column and row
// maps from destination to source pixels.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/gfx/Geometry.h"

struct TQkRenderRect {
    int32_t X = 0;
    int32_t Y = 0;
    int32_t Width = 0;
    int32_t Height = 0;
};

struct TQkRenderArea {
    // Both rectangles cut to their bitmaps.
    TQkRenderRect Destination;
    TQkRenderRect Source;
    // The rectangles as asked: the maps run from their corners, so that a
    // pixel shows the same source pixel however much of the rectangle is
    // cut away.
    TQkRenderRect AskedDestination;
    TQkRenderRect AskedSource;
    // The destination pixels drawn, inclusive.
    int32_t FirstColumn = 0;
    int32_t LastColumn = -1;
    int32_t FirstRow = 0;
    int32_t LastRow = -1;

    // One source pixel per destination pixel with the source rectangle
    // inside its bitmap: rows can be copied without maps.
    bool OneToOne = false;
};

// The area that a `source` rectangle of a sourceWidth x sourceHeight bitmap
// drawn into a `destination` rectangle of a destWidth x destHeight bitmap
// covers, inside `clip` (inclusive limits) when given; nothing when no
// pixel would be drawn.
std::optional<TQkRenderArea> PlanRenderArea(int32_t destWidth, int32_t destHeight, int32_t sourceWidth,
                                            int32_t sourceHeight, TQkRenderRect destination, TQkRenderRect source,
                                            const TRect* clip);

// One axis of a rectangle pair: the destination's start and size and the
// source's start and size drawn over them.
struct TQkRenderAxis {
    int32_t Start = 0;
    int32_t Size = 0;
    int32_t SourceStart = 0;
    int32_t SourceSize = 0;
};

// The source pixel of every destination pixel first..last along `axis`,
// limited to a source of sourceLimit pixels. The spans scale by
// ScaleAlongAxis from their starts, in whole numbers: enlarged by a whole
// factor, every source pixel is drawn that many times from its first
// destination pixel on.
void BuildAxisMap(int32_t first, int32_t last, const TQkRenderAxis& axis, int32_t sourceLimit,
                  std::vector<int32_t>& map);

// The source column of every destination column FirstColumn..LastColumn,
// and the source row of every destination row FirstRow..LastRow.
void BuildColumnMap(const TQkRenderArea& area, int32_t sourceWidth, std::vector<int32_t>& map);
void BuildRowMap(const TQkRenderArea& area, int32_t sourceHeight, std::vector<int32_t>& map);
