#pragma once
// A recording that starts inside a group of pictures may hold its first
// parameter sets past what the stream probe reads by default (5 MB, or a
// few seconds), and a file whose video starts seconds after its sound holds
// no packet of the video there: the probe then leaves a video stream without
// a picture size or a pixel format, and the stream could be neither shown
// nor converted. Such an input is opened and probed again, the probe reading
// on until the stream is complete, as far as the longer probe's options
// allow.

#include "engine/FFHandles.h"

struct AVFormatContext;

// A copy of the format options `options` in which the probe reads up to
// 64 MiB and 60 seconds of the input: 0, or AVERROR(ENOMEM).
int LongerProbeOptions(const AVDictionary* options, TDictionaryPtr& longer);

// Whether the probe left a video stream (not a cover picture) without a
// packet, a picture size or a pixel format, in an input that can be read
// again from its start (not a pipe's or a device's).
bool ProbeLeftAVideoStreamIncomplete(const AVFormatContext& context);
