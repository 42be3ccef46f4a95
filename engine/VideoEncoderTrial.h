#pragma once
// Whether a video encoder takes a frame size, asked of the loaded FFmpeg
// before a task is built, so that an automatic frame size can be one the
// encoder opens with.

#include <cstdint>
#include <string>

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
