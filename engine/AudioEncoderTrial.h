#pragma once
// Whether the audio encoder of an output takes given settings, asked of the
// loaded FFmpeg before a task is built, so that automatic choices can be
// ones the encoder accepts and carries.

#include <cstdint>
#include <string>

// The audio side of an output as the transcoder would hand it to its encoder.
struct TAudioTrial {
    std::string Codec; // the "-c:a" encoder name; empty: the container's own
    std::string Format; // the "-f" muxer name; empty: the file name's extension decides
    std::string FileName; // the output's name
    int32_t Channels = 0; // of the audio that reaches the output's filter graph
    int32_t SampleRate = 0; // Hz
    int64_t BitRate = 0; // bit/s
};

// Whether the encoder opens with the trial's settings and encodes a fraction
// of a second of sharp sound with a fifth of the bit rate held back: some
// (AC-3) open at bit rates they cannot carry and fail on a demanding frame. An
// encoder that lists channel layouts gets the count the filter graph
// converts to: the listed count, else the largest listed one below it, else
// the smallest. True when there is nothing to judge (libraries not loaded,
// no such encoder): the conversion then reports what is wrong. The encoder's
// complaints stay out of the log.
bool AudioEncoderAccepts(const TAudioTrial& trial);
// The bit rate (bit/s) the encoder sets for the trial's channels and sample
// rate when given none (the trial's own is not read): AC-3's 448k for 5.1,
// say. 0 when it sets none or refuses, or when there is nothing to judge.
int64_t AudioEncoderDefaultBitRate(const TAudioTrial& trial);
