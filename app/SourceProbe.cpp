/*
 * Opens a source with the decoder, classifies it, tells whether it has a usable time line, and
 * copies its picture and sound properties into a settings record. OpenSourceKind must succeed
 * first, since the other two read the file it loaded. Unknown or negative values become 0 in the
 * record.
 */
#include "app/SourceProbe.h"

#include <algorithm>

#include "engine/decode/FFDecode.h"
#include "engine/options/StreamRank.h"

TSourceKind OpenSourceKind(TFFDecoder& decoder, const std::string& path)
{
    if (!decoder.LoadFile(path)) {
        // A failed load is closed at once, so nothing half-opened stays in the decoder.
        decoder.CloseFile();
        return skFailed;
    }
    const std::string format = decoder.GetInputFormatName();
    // The format name is tested before the stream counts: a picture sequence counts as pictures
    // and an mp3 as audio, whatever streams they report.
    if (format == "image2")
        return skPictures;
    if (format == "mp3")
        return skAudio;
    if (decoder.VideoStreamCount() > 0)
        return skVideo;
    if (decoder.AudioStreamCount() > 0)
        return skAudio;
    return skFailed;
}

bool SourceHasTiming(TFFDecoder& decoder)
{
    TFileStreamInfo file;
    decoder.GetFileStreamInfo(file);
    // A negative duration or a picture sequence gives no time line to seek on.
    return file.Duration >= 0 && decoder.GetInputFormatName() != "image2";
}

void ReadSourceProperties(TFFDecoder& decoder, int32_t videoStream, int32_t audioStream, TCusOutputOptions& record)
{
    TVideoStreamInfo video;
    decoder.GetVideoStreamInfo(videoStream, video);
    record.SourceWidth = std::max(video.Width, 0);
    record.SourceHeight = std::max(video.Height, 0);
    // A rate with a zero denominator gives 0; 30000/1001 gives about 29.97.
    record.SourceFrameRate = video.FrameRate.den != 0 ? double(video.FrameRate.num) / video.FrameRate.den : 0.0;
    TFileStreamInfo file;
    decoder.GetFileStreamInfo(file);
    const bool timed = video.StartTime != AV_NOPTS_VALUE && file.StartTime != AV_NOPTS_VALUE;
    // The video's start minus the file's start, at least 0. Video at 1500000 and file at 1000000
    // gives 500000. A start unset on either side gives 0.
    record.SourceVideoDelay = timed ? std::max<int64_t>(video.StartTimeUs - file.StartTime, 0) : 0;
    TAudioStreamInfo audio;
    decoder.GetAudioStreamInfo(audioStream, audio);
    // A source without audio leaves the unknown values at 0.
    record.SourceAudioBitRate = std::max(audio.BitRate, 0);
    record.SourceSampleRate = std::max(audio.SampleRate, 0);
    // The channels of the stream the conversion takes, which may not be the
    // one shown: the encoder must accept those.
    TAudioStreamInfo converted;
    // Channels come from the stream AutomaticAudioStream picks from the format context, not from
    // audioStream.
    if (const AVFormatContext* context = decoder.FormatContext())
        decoder.GetAudioStreamInfo(AutomaticAudioStream(*context), converted);
    record.SourceChannels = std::max(converted.Channels, 0);
}
