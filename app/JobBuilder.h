#pragma once
// Turns a source row's output settings into the input and output option
// strings of one conversion task: automatic choices filled in from the
// profile and the source, the video filter chain, and a free output name.

#include <cstdint>
#include <functional>

#include "app/CodecChoices.h"
#include "app/CusOutputOptions.h"
#include "app/FrameFilters.h"
#include "app/OutputNames.h"
#include "engine/AudioEncoderTrial.h"
#include "engine/FFEncode.h"
#include "engine/VideoEncoderTrial.h"

// What the builder takes from the machine and the engine, passed in so that
// tests can pin it.
struct TJobEnvironment {
    int32_t ProcessorCount = 1;
    // The loaded FFmpeg has the AMR-NB encoder, the 3GP container's own audio.
    bool AmrNbAvailable = false;
    TOutputNameInUse OutputNameInUse;
    // Whether the output's audio encoder takes the settings and carries
    // sharp sound at them; unset, every setting passes and the automatic
    // audio choices stay as they are.
    std::function<bool(const TAudioTrial&)> AudioAccepted;
    // The bit rate (bit/s) the output's audio encoder sets by itself for the
    // trial's channels and rate, 0 when none: tried where the source states
    // no bit rate and the guess is refused.
    std::function<int64_t(const TAudioTrial&)> AudioDefaultBitRate;
    // Whether the video encoder opens at a frame size; unset, every size passes.
    std::function<bool(const TVideoTrial&)> VideoAccepted;
};

// The processors the operating system reports, at least 1.
int32_t GetProcessorCount();

// The source file and its options: " -ss <seconds>" for a clip, " -vn" for
// an audio profile.
TInputOptions BuildInputOptions(const TCusOutputOptions& settings);
// A free output name and every output option, each after one blank.
TOutputOptions BuildOutputOptions(const TCusOutputOptions& settings, const TJobEnvironment& environment);
