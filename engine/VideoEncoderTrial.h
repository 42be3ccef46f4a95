#pragma once
// What a video encoder takes, asked of the loaded FFmpeg by opening it: the
// frame size an automatic size may have, and the frame rate a task gives an
// encoder that holds a fixed set of rates.

#include <cstdint>
#include <string>

extern "C" {
#include <libavutil/rational.h>
}

struct TVideoTrial {
    std::string Codec; // the "-c:v" encoder name
    int32_t Width = 0;
    int32_t Height = 0;
};

// Whether the encoder opens at the trial's size with the first pixel format
// it lists: 4:2:0 for every encoder the profiles offer, which a 4:2:0 source,
// the usual kind, keeps. True when there is nothing to judge (libraries not
// loaded, no such encoder). The encoder's complaints stay out of the log.
bool VideoEncoderAccepts(const TVideoTrial& trial);

// `rate` for an encoder that takes any rate. For one that lists the rates it
// holds, the listed rate nearest `rate` (as av_find_nearest_q_idx ranks them)
// that it opens with at the trial's size and the "strict" option's value
// `strictness` (empty: the encoder's default): MPEG-1 lists 15 but refuses it
// below the "unofficial" strictness. The nearest listed rate when it opens
// with none, so that the task's own open says why.
AVRational NearestRateEncoderTakes(const TVideoTrial& trial, AVRational rate, const std::string& strictness);
