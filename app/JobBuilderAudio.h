#pragma once
// The audio options of an output: encoder, bit rate, channels and sample
// rate, with the automatic ones moved to values the encoder accepts where
// the first choice would make it refuse to open.

#include <string>

#include "app/CusOutputOptions.h"
#include "app/JobBuilder.h"

// The output the audio is chosen for.
struct TAudioTarget {
    std::string Dotted; // ".mkv"
    std::string Format; // the "-f" muxer, empty when the extension decides
    std::string FileName;
};

// The values of "-b:a" (kbit/s, without the "k"), "-ac", "-ar" and "-c:a";
// an empty one is not written.
struct TAudioChoices {
    std::string BitRate;
    std::string Channels;
    std::string SampleRate;
    std::string Codec;
};

TAudioChoices AudioChoicesOf(const TCusOutputOptions& settings, const TAudioTarget& target,
                             const TJobEnvironment& environment);
