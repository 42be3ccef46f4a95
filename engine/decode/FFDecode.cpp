/*
 * Opens one media file through FFmpeg and reports its file, audio and video stream information.
 * LoadFile closes any open file, opens the input with the caller's format options, and probes the
 * streams; if the probe leaves a video stream incomplete, it reopens the file with longer-probe
 * options. UpdateStreamInfo then caches the file size, the stream counts and the first index of
 * each kind, and ChooseStream and the Get*StreamInfo methods read from that cache. The I/O
 * time-out counts from openTime_, which is restarted before each blocking step and checked by
 * DecoderIOInterrupt. A context opened elsewhere can be attached instead of owned.
 */
#include "engine/decode/FFDecode.h"

#include <cstdarg>
#include <utility>

#include "engine/MyUtils.h"
#include "engine/UnicodeProtocol.h"
#include "engine/binding/AVCodecStubs.h"
#include "engine/binding/AVFormatStubs.h"
#include "engine/binding/AVUtilStubs.h"
#include "engine/binding/FFLoad.h"
#include "engine/decode/DisplayMatrix.h"
#include "engine/options/LongerProbe.h"
#include "platform/core/ClassRegistry.h"

namespace {

// A stream's time base with a zero denominator, repaired in place: the
// numerator takes its place, or 1.
AVRational RepairedTimeBase(AVStream* stream)
{
    // The repair writes back into the stream, so later readers of time_base see it too. For
    // example, {25,0} becomes {25,25} and {0,0} becomes {0,1}.
    AVRational& timeBase = stream->time_base;
    if (timeBase.den == 0)
        timeBase.den = timeBase.num;
    if (timeBase.den == 0)
        timeBase.den = 1;
    return timeBase;
}

int64_t ToMicroseconds(int64_t value, AVRational timeBase)
{
    // A missing timestamp becomes -1. For example, 90000 in a {1,90000} time base gives 1000000
    // µs.
    return value == AV_NOPTS_VALUE ? -1 : av::av_rescale_q(value, timeBase, AV_TIME_BASE_Q);
}

std::string CodecNameOf(const AVCodecParameters* parameters)
{
    // A throwaway codec context carrying only the id and tag, so that CodecNameText can name the
    // codec. It is freed before returning, and the name is empty if allocation fails.
    AVCodecContext* context = av::avcodec_alloc_context3(nullptr);
    if (!context)
        return "";
    context->codec_id = parameters->codec_id;
    context->codec_tag = parameters->codec_tag;
    std::string name = CodecNameText(context, false);
    av::avcodec_free_context(&context);
    return name;
}

// The fields that audio and video records share.
template <class TStreamInfo>
void FillCommonStreamInfo(AVStream* stream, TStreamInfo& info)
{
    // The time base is repaired first, so neither microsecond conversion below rescales by a zero
    // denominator.
    const AVRational timeBase = RepairedTimeBase(stream);
    info.Language = DictValueOrDefault(stream->metadata, "language", "");
    info.CodecName = CodecNameOf(stream->codecpar);
    info.StartTime = stream->start_time;
    info.StartTimeUs = ToMicroseconds(stream->start_time, timeBase);
    info.Duration = stream->duration;
    info.DurationUs = ToMicroseconds(stream->duration, timeBase);
    // bit_rate is 64-bit, so a rate above 2^31-1 does not fit this 32-bit field.
    info.BitRate = static_cast<int32_t>(stream->codecpar->bit_rate);
}

// An unknown ratio (numerator 0) gives 0 instead of being converted. For example, {4,3} gives
// about 1.333.
float AspectOf(AVRational ratio) { return ratio.num == 0 ? 0.0f : static_cast<float>(RationalToDouble(ratio)); }

int32_t DecimalTag(const AVDictionary* metadata, const char* key)
{
    int32_t value = 0;
    // A missing tag, or one that is not a whole number, gives 0. For example, "12" gives 12.
    return TryStrToInt(DictValueOrDefault(metadata, key, ""), value) ? value : 0;
}

// Every type other than audio is named "video"; the callers here pass only audio or video.
const char* MediaKindName(AVMediaType type) { return type == AVMEDIA_TYPE_AUDIO ? "audio" : "video"; }

} // namespace

extern "C" int DecoderIOInterrupt(void* decoder)
{
    try {
        auto* self = static_cast<TCustomDecoder*>(decoder);
        const int64_t openTime = self->OpenTime();
        // INT64_MAX means no I/O step is being timed, and a ReadTimeout of 0 or less turns the
        // time-out off; both let the I/O go on.
        if (openTime == INT64_MAX || self->ReadTimeout <= 0)
            return 0;
        // ReadTimeout is in milliseconds and av_gettime in microseconds. For example, with
        // ReadTimeout 5000 the I/O is aborted once more than 5000000 µs have passed since
        // openTime. An openTime of 0 makes the elapsed time huge, so the I/O stops at once and is
        // logged as canceled.
        if (av::av_gettime() - openTime <= static_cast<int64_t>(self->ReadTimeout) * 1000)
            return 0;
        Logger()->Log(self, llInfo, openTime == 0 ? "connecting/reading canceled" : "connecting/reading timeout");
        return 1;
    } catch (...) {
        // Nothing may unwind into FFmpeg's frames; an aborted I/O is safe.
        return 1;
    }
}

// The stream figures start as "no file" (-1) from their initialisers: a
// constructor cannot reach an override of UpdateStreamInfo.
TCustomDecoder::TCustomDecoder(TComponent* owner) : TFFBaseComponent(owner) {}

// The qualified call runs this class's CloseFile; the derived part of the object is already
// destroyed at this point.
TCustomDecoder::~TCustomDecoder() { TCustomDecoder::CloseFile(); }

void TCustomDecoder::SetLastError(TLogLevel level, const std::string& text)
{
    lastErrorText_ = text;
    Logger()->Log(this, level, text);
}

void TCustomDecoder::SetLastErrorFmt(TLogLevel level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = FormatV(format, args);
    va_end(args);
    SetLastError(level, text);
}

// Restarted before opening and before probing, so each blocking step gets the whole ReadTimeout.
void TCustomDecoder::RestartIOClock() { openTime_ = av::av_gettime(); }

bool TCustomDecoder::LoadFile(const std::string& fileName, const std::string& formatName)
{
    FFLoader.CheckLibraries(DecoderLibraries);
    // Closing first means that every failure below leaves no file open.
    CloseFile();
    if (!options_.SwsOpts)
        options_.InitContexts();
    const AVInputFormat* format = nullptr;
    if (!formatName.empty()) {
        format = av::av_find_input_format(formatName.c_str());
        if (!format) {
            SetLastErrorFmt(llError, "Unknown input format: %s", formatName.c_str());
            return FailOpen(lastErrorText_);
        }
    }
    TDictionaryPtr longerProbe;
    // The longer-probe options are built before OpenInput runs, because opening removes from
    // FormatOpts the entries the demuxer takes. A negative result is an FFmpeg error code.
    if (const int made = LongerProbeOptions(options_.FormatOpts.get(), longerProbe); made < 0)
        return FailOpen(GetErrorText(fileName, made));
    if (!OpenInput(fileName, format, options_.FormatOpts) || !FindStreamInfo(fileName))
        return false;
    // The first context is discarded and the file is opened again with the longer-probe options.
    if (ProbeLeftAVideoStreamIncomplete(*formatContext_)) {
        CloseFile();
        if (!OpenInput(fileName, format, longerProbe) || !FindStreamInfo(fileName))
            return false;
    }
    // Clears the end-of-file and error flags that probing may have left, so later reads start
    // afresh.
    if (formatContext_->pb) {
        formatContext_->pb->eof_reached = 0;
        formatContext_->pb->error = 0;
    }
    UpdateStreamInfo();
    TakeScalerFlags();
    options_.InitContexts();
    // Set last, because the CloseFile calls above clear it.
    forcedFormatName_ = formatName;
    return true;
}

// Always returns false, so callers can return its result directly. It also resets the option
// contexts and closes whatever was opened.
bool TCustomDecoder::FailOpen(const std::string& text)
{
    lastErrorText_ = text;
    options_.InitContexts();
    CloseFile();
    return false;
}

bool TCustomDecoder::OpenInput(const std::string& fileName, const AVInputFormat* format, TDictionaryPtr& formatOptions)
{
    // The context is allocated before opening, so the interrupt callback is in place for the I/O
    // that opening does.
    ownContext_.reset(av::avformat_alloc_context());
    formatContext_ = ownContext_.get();
    if (!formatContext_)
        return FailOpen(GetErrorText(fileName, AVERROR(ENOMEM)));
    formatContext_->interrupt_callback = {DecoderIOInterrupt, this};
    RestartIOClock();
    const std::string name = ToFFmpegFileName(fileName);
    // On failure FFmpeg frees the context and clears the pointer.
    const int result = OpenInputFile(InOut(ownContext_), name.c_str(), format, InOut(formatOptions));
    // Re-read from the owner, so formatContext_ is null rather than pointing at a context FFmpeg
    // has freed.
    formatContext_ = ownContext_.get();
    if (result < 0)
        return FailOpen(GetErrorText(fileName, result));
    // After opening, formatOptions holds only the entries the demuxer did not take.
    LogUnusedFormatOptions(formatOptions.get());
    // Reads give "try again" at once instead of waiting for a slow source.
    formatContext_->flags |= AVFMT_FLAG_NONBLOCK;
    CallBeforeFindStreamInfo();
    return true;
}

void TCustomDecoder::LogUnusedFormatOptions(const AVDictionary* formatOptions)
{
    const AVDictionaryEntry* entry = nullptr;
    // An empty key with AV_DICT_IGNORE_SUFFIX matches every entry, so the loop visits them all.
    while ((entry = av::av_dict_get(formatOptions, "", entry, AV_DICT_IGNORE_SUFFIX)))
        Logger()->LogFmt(this, llError, "Option %s not found, ignored.", entry->key);
}

void TCustomDecoder::CallBeforeFindStreamInfo()
{
    if (!onBeforeFindStreamInfo_)
        return;
    AVFormatContext* context = formatContext_;
    // The context is captured by value, so the event receives the context as it is at this moment,
    // even when the call runs later on the main thread.
    const auto call = [this, context] { onBeforeFindStreamInfo_(this, context); };
    if (triggerEventInMainThread_)
        MainThreadCall(call);
    else
        call();
}

bool TCustomDecoder::FindStreamInfo(const std::string& fileName)
{
    AVDictionary** streamOptions = FindStreamInfoOptions(formatContext_, options_.CodecOpts.get());
    // The count is taken before probing, because avformat_find_stream_info can add streams while
    // the options array has one entry per original stream.
    const unsigned streamCount = formatContext_->nb_streams;
    RestartIOClock();
    const int result = av::avformat_find_stream_info(formatContext_, streamOptions);
    if (streamOptions) {
        for (unsigned i = 0; i < streamCount; ++i)
            av::av_dict_free(&streamOptions[i]);
        av::av_freep(&streamOptions);
    }
    if (result < 0)
        return FailOpen(Format("%s: could not find codec parameters", fileName.c_str()));
    return true;
}

void TCustomDecoder::TakeScalerFlags()
{
    int64_t flags = -1;
    // The hook is called only when the flag can be read and is not negative.
    if (options_.SwsOpts && av::av_opt_get_int(options_.SwsOpts, "sws_flags", 0, &flags) >= 0 && flags >= 0)
        ApplyScalerFlags(flags);
}

void TCustomDecoder::CloseFile()
{
    // Cleared even when no file is open.
    forcedFormatName_.clear();
    if (!formatContext_)
        return;
    // For an attached context ownContext_ is empty, so the reset frees nothing and the context is
    // only forgotten; UpdateStreamInfo then puts every figure back to -1.
    ownContext_.reset();
    formatContext_ = nullptr;
    UpdateStreamInfo();
}

void TCustomDecoder::AttachFormatContext(AVFormatContext* context)
{
    // Re-attaching the current context would otherwise close it first, which frees it if it is
    // owned.
    if (context == formatContext_)
        return;
    FFLoader.CheckLibraries(DecoderLibraries);
    CloseFile();
    formatContext_ = context;
    UpdateStreamInfo();
}

int64_t TCustomDecoder::ComputeFileSize() const
{
    const AVInputFormat* format = formatContext_->iformat;
    // Formats flagged AVFMT_NOFILE have no file, so the size is 0. Callers make sure
    // formatContext_ is not null.
    if (format && (format->flags & AVFMT_NOFILE))
        return 0;
    int64_t size = formatContext_->pb ? av::avio_size(formatContext_->pb) : 0;
    if (size > 0)
        return size;
    // Some I/O contexts report no size: ask the file on disk.
    const std::string fileName = formatContext_->url ? FromFFmpegFileName(formatContext_->url) : "";
    size = fileName.empty() ? -1 : FileSizeWide(fileName);
    // Both a failed lookup (-1) and an empty file report 0.
    return size > 0 ? size : 0;
}

void TCustomDecoder::UpdateStreamInfo()
{
    // Everything starts at -1 ("no file"); with a context, the counts restart at 0 while each
    // first index stays -1 until a stream of its kind is found.
    fileSize_ = -1;
    streamCount_ = programCount_ = -1;
    audioStreamCount_ = videoStreamCount_ = subtitleStreamCount_ = -1;
    firstAudioStreamIndex_ = firstVideoStreamIndex_ = firstSubtitleStreamIndex_ = -1;
    if (!formatContext_)
        return;
    fileSize_ = ComputeFileSize();
    streamCount_ = static_cast<int32_t>(formatContext_->nb_streams);
    programCount_ = static_cast<int32_t>(formatContext_->nb_programs);
    audioStreamCount_ = videoStreamCount_ = subtitleStreamCount_ = 0;
    for (int32_t i = 0; i < streamCount_; ++i) {
        switch (formatContext_->streams[i]->codecpar->codec_type) {
        case AVMEDIA_TYPE_VIDEO:
            ++videoStreamCount_;
            if (firstVideoStreamIndex_ < 0)
                firstVideoStreamIndex_ = i;
            break;
        case AVMEDIA_TYPE_AUDIO:
            ++audioStreamCount_;
            if (firstAudioStreamIndex_ < 0)
                firstAudioStreamIndex_ = i;
            break;
        case AVMEDIA_TYPE_SUBTITLE:
            ++subtitleStreamCount_;
            if (firstSubtitleStreamIndex_ < 0)
                firstSubtitleStreamIndex_ = i;
            break;
        default: break;
        }
    }
}

bool TCustomDecoder::IsVideoStream(int32_t streamIndex) const
{
    return formatContext_ && streamIndex >= 0 && streamIndex < static_cast<int32_t>(formatContext_->nb_streams) &&
        formatContext_->streams[streamIndex]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
}

std::string TCustomDecoder::GetInputFormatName()
{
    if (!formatContext_) {
        SetLastError(llWarning, "file not loaded.");
        return "";
    }
    return formatContext_->iformat ? formatContext_->iformat->name : "";
}

AVStream* TCustomDecoder::ChooseStream(int32_t streamIndex, AVMediaType type)
{
    if (!formatContext_) {
        SetLastError(llWarning, "file not loaded.");
        return nullptr;
    }
    if (streamIndex < 0) {
        // Only audio and video are resolved here; any other type falls back to the first video
        // stream index.
        streamIndex = type == AVMEDIA_TYPE_AUDIO ? firstAudioStreamIndex_ : firstVideoStreamIndex_;
        if (streamIndex < 0) {
            SetLastErrorFmt(llError, "no %s stream.", MediaKindName(type));
            return nullptr;
        }
    }
    // A negative index can reach this point only after being resolved above, so only the upper
    // bound needs checking.
    if (streamIndex >= static_cast<int32_t>(formatContext_->nb_streams)) {
        SetLastErrorFmt(llError, "stream index #%d is invalid.", streamIndex);
        return nullptr;
    }
    AVStream* stream = formatContext_->streams[streamIndex];
    if (stream->codecpar->codec_type != type) {
        SetLastErrorFmt(llError, "stream #%d is not %s stream.", streamIndex, MediaKindName(type));
        return nullptr;
    }
    return stream;
}

void TCustomDecoder::GetFileStreamInfo(TFileStreamInfo& info)
{
    // The record is reset first, so a failure leaves its defaults.
    info = TFileStreamInfo();
    if (!formatContext_) {
        SetLastError(llWarning, "file not loaded.");
        return;
    }
    const AVDictionary* tags = formatContext_->metadata;
    info.StartTime = formatContext_->start_time;
    // StartTime passes AV_NOPTS_VALUE through unchanged, while an unknown duration becomes -1.
    info.Duration = formatContext_->duration == AV_NOPTS_VALUE ? -1 : formatContext_->duration;
    info.BitRate = static_cast<int32_t>(formatContext_->bit_rate);
    info.Year = DecimalTag(tags, "year");
    info.Track = DecimalTag(tags, "track");
    info.Title = DictValueOrDefault(tags, "title", "");
    info.Author = DictValueOrDefault(tags, "author", "");
    info.Copyright = DictValueOrDefault(tags, "copyright", "");
    info.Comment = DictValueOrDefault(tags, "comment", "");
    info.Album = DictValueOrDefault(tags, "album", "");
    info.Genre = DictValueOrDefault(tags, "genre", "");
}

void TCustomDecoder::GetAudioStreamInfo(int32_t streamIndex, TAudioStreamInfo& info)
{
    info = TAudioStreamInfo();
    AVStream* stream = ChooseStream(streamIndex, AVMEDIA_TYPE_AUDIO);
    if (!stream)
        return;
    FillCommonStreamInfo(stream, info);
    const AVCodecParameters* parameters = stream->codecpar;
    info.Channels = parameters->ch_layout.nb_channels;
    info.SampleRate = parameters->sample_rate;
    info.SampleFormat = parameters->format;
}

void TCustomDecoder::GetVideoStreamInfo(int32_t streamIndex, TVideoStreamInfo& info)
{
    info = TVideoStreamInfo();
    AVStream* stream = ChooseStream(streamIndex, AVMEDIA_TYPE_VIDEO);
    if (!stream)
        return;
    FillCommonStreamInfo(stream, info);
    const AVCodecParameters* parameters = stream->codecpar;
    info.Height = parameters->height;
    info.Width = parameters->width;
    // The stream's own ratio is used when known (nonzero numerator); otherwise the codec's.
    info.SampleAspectRatio =
        stream->sample_aspect_ratio.num != 0 ? stream->sample_aspect_ratio : parameters->sample_aspect_ratio;
    // The size and shape of the upright picture, which is what the decoder delivers.
    if (UprightOf(stream).Turn.Transpose) {
        std::swap(info.Width, info.Height);
        if (info.SampleAspectRatio.num != 0)
            info.SampleAspectRatio = av_inv_q(info.SampleAspectRatio);
    }
    info.PixelAspect = AspectOf(info.SampleAspectRatio);
    // DAR = SAR × width / height, reduced with terms up to 1048576. For example, SAR 1:1 at
    // 1920x1080 gives 16:9. With an unknown SAR, DisplayAspect stays -1.
    if (info.SampleAspectRatio.num != 0) {
        av::av_reduce(&info.DisplayAspectRatio.num, &info.DisplayAspectRatio.den,
                      static_cast<int64_t>(info.SampleAspectRatio.num) * info.Width,
                      static_cast<int64_t>(info.SampleAspectRatio.den) * info.Height, 1048576);
        info.DisplayAspect = static_cast<float>(RationalToDouble(info.DisplayAspectRatio));
    }
    info.PixelFormat = parameters->format;
    const AVRational average = stream->avg_frame_rate;
    // The average rate is used only when both its parts are nonzero; otherwise r_frame_rate.
    info.FrameRate = average.num != 0 && average.den != 0 ? average : stream->r_frame_rate;
}

void TCustomDecoder::GetFirstVideoStreamInfo(TVideoStreamInfo& info) { GetVideoStreamInfo(-1, info); }

namespace {

// Registers the class during static initialisation. The property default, true, matches the
// field's initialiser.
const bool customDecoderClassRegistered = [] {
    RegisterClass<TCustomDecoder, TFFBaseComponent>("TCustomDecoder")
        .Property("TriggerEventInMainThread", &TCustomDecoder::TriggerEventInMainThread,
                  &TCustomDecoder::SetTriggerEventInMainThread)
        .Default(true)
        .Event("OnBeforeFindStreamInfo", &TCustomDecoder::OnBeforeFindStreamInfo,
               &TCustomDecoder::SetOnBeforeFindStreamInfo);
    return true;
}();

} // namespace
