#pragma once
// Damage done to generated media the way damaged files in the wild show it,
// so the conversions can be held to the ffmpeg tool's on the same bytes.

#include <string>

// Inserts after the first audio tag of an FLV file a tag that declares a
// stereo AAC stream and holds only an empty AAC header: the demuxer opens a
// second audio stream that never gets a packet. False when the file has no
// audio tag.
bool AddPhantomAudioStream(std::string& flv);

// Sets the PTS of the first `count` audio packets of an MPEG program stream
// written by the ffmpeg tool to `seconds`. False when fewer packets carry one.
bool SetFirstAudioTimes(std::string& programStream, double seconds, int count);
