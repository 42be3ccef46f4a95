#pragma once
// Phones store their pictures sideways and a display matrix that says how to
// show them. Players turn such pictures upright, and so does the engine: the
// decoder component delivers upright pictures, and a re-encoded stream is
// turned before its other filters, as the ffmpeg tool does by default.

#include <string>
#include <vector>

#include "engine/transcode/vf_rotate.h"

struct AVStream;

// libavfilter filters, in order, and their arguments.
struct TUprightFilter {
    std::string Name;
    std::string Args;
};

struct TUpright {
    // A turn by quarter turns, mirrors included: exact, sample for sample.
    TPictureTurn Turn;
    // Any other angle, in whole degrees clockwise (0 when Turn says it all):
    // the picture keeps its size, with black corners.
    int32_t Angle = 0;
    std::vector<TUprightFilter> Filters() const;
};

// What a stream's display matrix asks for; nothing without a matrix.
TUpright UprightOf(const AVStream* Stream);
