// Encoding: frames from the graph sinks to the encoders (with frame-rate
// conversion and forced key frames), stream copy, recording time, and the
// drain of the encoders at the end.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/binding/AVCodecStubs.h"
#include "engine/binding/AVFilterStubs.h"
#include "engine/binding/AVUtilStubs.h"
#include "engine/transcode/FFVideoSync.h"
#include "engine/transcode/SubtitleCanvas.h"
#include "engine/transcode/Transcoder.h"
#include "platform/core/Strings.h"
#include "platform/core/Types.h"

extern "C" {
#include <libavutil/intreadwrite.h>
}

namespace {

// An unset start time (AV_NOPTS_VALUE) counts as 0, so callers can subtract it from time stamps
// without checking for it first.
int64_t StartTimeOf(const TOutputFile* File) { return File->StartTime == AV_NOPTS_VALUE ? 0 : File->StartTime; }

// Planar samples interleaved into one packed buffer.
std::vector<uint8_t> PackedSamples(const AVFrame* Frame)
{
    const auto format = static_cast<AVSampleFormat>(Frame->format);
    const int bytes = av::av_get_bytes_per_sample(format);
    const int channels = Frame->ch_layout.nb_channels;
    // The buffer holds every sample of every channel at the format's byte width: 1024 samples of
    // 2-byte samples in 2 channels take 4096 bytes.
    std::vector<uint8_t> packed(static_cast<size_t>(bytes) * channels * Frame->nb_samples);
    // A packed frame already holds its interleaved samples in plane 0, so a single copy of the
    // whole buffer is enough.
    if (!av::av_sample_fmt_is_planar(format)) {
        std::memcpy(packed.data(), Frame->extended_data[0], packed.size());
        return packed;
    }
    uint8_t* out = packed.data();
    // Sample s of channel c lands at byte (s * channels + c) * bytes: with 2-byte stereo samples,
    // sample 1 of channel 0 starts at byte 4.
    for (int s = 0; s < Frame->nb_samples; ++s)
        for (int c = 0; c < channels; ++c, out += bytes)
            std::memcpy(out, Frame->extended_data[c] + s * bytes, bytes);
    return packed;
}

// The failure with the encoder's own reason after it, else the code's.
std::string EncodingFailureText(const char* failure, const std::string& reason, int code)
{
    // With a reason this gives, for example, "Video encoding failed: Bit allocation failed";
    // without one, GetErrorText adds the text of the error code.
    return reason.empty() ? GetErrorText(failure, code) : failure + (": " + reason);
}

} // namespace

void TTranscoder::CallAudioHook(const TJobAudioHook& Hook, const AVFrame* Frame, int64_t PtsUs)
{
    if (!Hook)
        return;
    // Samples are packed only when a hook is set, and the buffer lives just for the call.
    std::vector<uint8_t> packed = PackedSamples(Frame);
    // The reported format is the packed counterpart of the frame's format, because the samples
    // were just interleaved; PtsUs is in microseconds.
    Hook(&job_, PtsUs, packed.data(), static_cast<int32_t>(packed.size()), Frame->sample_rate,
         Frame->ch_layout.nb_channels, av::av_get_packed_sample_fmt(static_cast<AVSampleFormat>(Frame->format)));
}

int32_t TTranscoder::ReapFilters(bool atEnd)
{
    // Only active streams fed by a graph sink are drained. The first negative result stops the
    // walk, and later streams wait for the next call.
    for (int32_t i = job_.FirstActiveStream; i <= job_.LastActiveStream; ++i) {
        TOutputStream* ost = job_.OutputStream(i);
        if (!ost->Filter || !ost->Filter->Filter)
            continue;
        const int32_t result = ReapStream(ost, atEnd);
        if (result < 0)
            return result;
    }
    return 0;
}

int32_t TTranscoder::ReapStream(TOutputStream* ost, bool atEnd)
{
    // A chain attached to the graph is pumped first, so that its sink holds whatever the chain can
    // give now.
    if (TFilterChain* chain = ChainOf(ost->Filter->Graph)) {
        const int32_t result = chain->Pump();
        if (result < 0)
            return result;
    }
    // The frames are allocated once per stream and reused. PreviousFrame keeps the last picture so
    // that gaps can repeat it.
    if (!ost->FilteredFrame)
        ost->FilteredFrame.reset(av::av_frame_alloc());
    if (!ost->PreviousFrame)
        ost->PreviousFrame.reset(av::av_frame_alloc());
    AVFrame* frame = ost->FilteredFrame.get();
    if (!frame || !ost->PreviousFrame)
        return AVERROR(ENOMEM);
    AVFilterContext* sink = ost->Filter->Filter;
    AVCodecContext* enc = ost->EncCtx;
    TOutputFile* file = FileOf(ost);
    for (;;) {
        // NO_REQUEST takes only frames already waiting in the sink; EAGAIN means it is empty for
        // now.
        const int result = av::av_buffersink_get_frame_flags(sink, frame, AV_BUFFERSINK_FLAG_NO_REQUEST);
        // At the end, video EOF goes through DoVideoOut with no frame, so the sync logic decides
        // how many repeats fill the last gap.
        if (result == AVERROR_EOF && atEnd && enc->codec_type == AVMEDIA_TYPE_VIDEO)
            DoVideoOut(file, ost, nullptr, 0);
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            break;
        if (result < 0) {
            // The filters ended with the error: the stream gets nothing more,
            // and the loop must not wait for it.
            const std::string text = GetErrorText("Error in av_buffersink_get_buffer_ref()", result);
            Logger()->Log(&job_, llWarning, text);
            failures_.NoteOutput(ost, text);
            CloseOutputStream(ost);
            break;
        }
        if (ost->Finished) {
            // A closed stream takes nothing more; its sink must not fill up.
            av::av_frame_unref(frame);
            continue;
        }
        // The fractional ticks feed the sync decisions, while frame->pts becomes whole encoder
        // ticks.
        double ticks = static_cast<double>(AV_NOPTS_VALUE);
        if (frame->pts != AV_NOPTS_VALUE) {
            const AVRational sinkBase = av::av_buffersink_get_time_base(sink);
            ticks = EncoderTicks(frame->pts, sinkBase, StartTimeOf(file), enc->time_base);
            // A 2 s start on a 1/25 encoder base subtracts 50 ticks.
            const int64_t start = av::av_rescale_q(StartTimeOf(file), AV_TIME_BASE_Q, enc->time_base);
            frame->pts = av::av_rescale_q(frame->pts, sinkBase, enc->time_base) - start;
            // Frames before a set start time are dropped; without a start time, negative pts pass
            // on unchanged.
            if (StartTimeOf(file) && frame->pts < 0) {
                av::av_frame_unref(frame);
                continue;
            }
        }
        if (enc->codec_type == AVMEDIA_TYPE_VIDEO) {
            DoVideoOut(file, ost, frame, ticks);
        } else if (enc->codec_type == AVMEDIA_TYPE_AUDIO) {
            // A channel-count change that the encoder cannot take fails the stream's output. The
            // loop stops, and the remaining frames stay in the sink.
            if (!(ost->Enc->capabilities & AV_CODEC_CAP_PARAM_CHANGE) &&
                frame->ch_layout.nb_channels != enc->ch_layout.nb_channels) {
                const char* text =
                    "Audio filter graph output is not normalized and encoder does not support parameter changes";
                Logger()->Log(&job_, llError, text);
                failures_.NoteOutput(ost, text);
                av::av_frame_unref(frame);
                break;
            }
            DoAudioOut(file, ost, frame);
        } else {
            Fatal("Never occur");
        }
        // DoVideoOut has already moved a video frame into PreviousFrame, so this unref clears an
        // empty frame in that case.
        av::av_frame_unref(frame);
    }
    return 0;
}

double TTranscoder::VideoFrameDuration(const TOutputStream* ost, const AVFrame* frame) const
{
    const AVCodecContext* enc = ost->EncCtx;
    const double tick = av_q2d(enc->time_base);
    const AVRational rate = av::av_buffersink_get_frame_rate(ost->Filter->Filter);
    // The sink's rate sets the base duration: a rate of 25 on a 1/50 encoder base gives 2 ticks,
    // and an unknown rate gives 0.
    double duration = rate.num > 0 && rate.den > 0 ? 1 / (av_q2d(rate) * tick) : 0;
    const TInputStream* source = ost->SourceIndex >= 0 ? job_.InputStream(ost->SourceIndex) : nullptr;
    if (!source)
        return duration;
    // When the source has a start time and the output has a set frame rate, the shorter of the two
    // durations is used.
    if (source->St->start_time != AV_NOPTS_VALUE && ost->FrameRate.num)
        duration = std::min(duration, 1 / (av_q2d(ost->FrameRate) * tick));
    // Unfiltered frames last what their packets lasted.
    const bool filtered = ost->AvFilter != "null" ||
        std::any_of(job_.FilterGraphs.begin(), job_.FilterGraphs.end(), [](const auto& g) { return g->Complex; });
    // The frame counts as unfiltered only when the stream's filter is "null" and the job has no
    // complex graph. A pkt_duration of 3003 on a 1/90000 base with a 1/30000 tick gives 1001
    // ticks; only a positive result is used.
    if (!filtered && frame) {
        const int64_t packetTicks =
            Round(static_cast<float>(frame->pkt_duration * av_q2d(source->St->time_base) / tick));
        if (packetTicks > 0)
            duration = static_cast<double>(packetTicks);
    }
    return duration;
}

void TTranscoder::DoVideoOut(TOutputFile* of, TOutputStream* ost, AVFrame* frame, double ticks)
{
    AVCodecContext* enc = ost->EncCtx;
    const TInputStream* source = ost->SourceIndex >= 0 ? job_.InputStream(ost->SourceIndex) : nullptr;
    const TInputFile* sourceFile = source ? job_.InputFile(source->FileIndex) : nullptr;
    const TVideoSyncOutput output{of->Ctx->oformat->name, of->Ctx->oformat->flags,
                                  sourceFile && sourceFile->Ctx->nb_streams == 1 && sourceFile->InputTsOffset == 0,
                                  job_.CopyTs != 0};
    // The method is resolved again on each call from the output's muxer and source.
    const int32_t method = ResolveVideoSync(job_.VideoSyncMethod, output);
    if (method == VsyncPassThrough && ost->SyncIst)
        ticks = static_cast<double>(Round((ost->SyncIst->Pts - StartTimeOf(of)) / 1e6L / av_q2d(enc->time_base)));
    TVideoFrameTiming timing;
    timing.End = !frame;
    timing.Pts = ticks;
    timing.Duration = VideoFrameDuration(ost, frame);
    TVideoSyncState& sync = StateOf(ost).VideoSync;
    // framesLeft caps the copies at the output's frame limit.
    const TVideoCopies copies = VideoFrameCopies(method, timing, ost->SyncOpts, ost->FrameNumber,
                                                 ost->MaxFrames - ost->FrameNumber, job_.DtsErrorThreshold, sync);
    // SyncOpts is stored before writing, and the copies are then numbered from it.
    ost->SyncOpts = copies.SyncOpts;
    if (copies.PreviousDropped) {
        Logger()->Log(&job_, llVerbose, "*** drop!");
        CountDrop();
    }
    // This returns before the frame becomes the previous one, so the older picture stays available
    // for later repeats.
    if (copies.TooManyCopies) {
        Logger()->LogFmt(&job_, llError, "%lld frame duplication too large, skipping",
                         static_cast<long long>(copies.Copies - 1));
        CountDrop();
        return;
    }
    if (copies.Duplicates) {
        totals_.DupFrames += static_cast<int32_t>(copies.Duplicates);
        totals_.DupOrDropChanged = true;
        Logger()->LogFmt(&job_, llVerbose, "*** %lld dup!", static_cast<long long>(copies.Copies - 1));
    }
    AVFrame* previous = ost->PreviousFrame.get();
    // The first PreviousCopies iterations show the previous frame, as long as it holds data, and
    // the rest show this frame: 3 copies with 1 previous copy give previous, frame, frame.
    for (int64_t i = 0; i < copies.Copies; ++i) {
        const bool repeat = i < copies.PreviousCopies && previous->buf[0];
        AVFrame* picture = repeat ? previous : frame;
        // At the end there is no frame, so only repeats of the previous picture can be written.
        if (!picture)
            break;
        // A stop cuts repeats short, but every frame that comes here is
        // encoded once: the pictures the decoders still hold follow it.
        if (job_.Aborted && i != copies.PreviousCopies)
            continue;
        // The copies get consecutive time stamps: with SyncOpts 10, three copies are stamped 10,
        // 11 and 12.
        picture->pts = ost->SyncOpts;
        // Once the recording time is reached, the stream is closed and no more copies are written.
        if (!CheckRecordingTime(ost))
            break;
        EncodeVideoCopy(of, ost, picture);
        ++ost->SyncOpts;
        ++ost->FrameNumber;
    }
    // This frame becomes the one later gaps repeat; at the end the previous picture is simply
    // released.
    av::av_frame_unref(previous);
    if (frame)
        av::av_frame_move_ref(previous, frame);
}

void TTranscoder::CountDrop()
{
    ++totals_.DropFrames;
    totals_.DupOrDropChanged = true;
}

void TTranscoder::EncodeVideoCopy(TOutputFile* Of, TOutputStream* Ost, AVFrame* Frame)
{
    AVCodecContext* enc = Ost->EncCtx;
    // When interlaced coding is on, a set TopFieldFirst overrides the field order the frame
    // carries.
    if ((enc->flags & (AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME)) && Ost->TopFieldFirst >= 0)
        Frame->top_field_first = Ost->TopFieldFirst;
    if (Frame->interlaced_frame) {
        // MJPEG takes TT/BB for the field order, while other encoders take TB/BT.
        if (enc->codec_id == AV_CODEC_ID_MJPEG)
            enc->field_order = Frame->top_field_first ? AV_FIELD_TT : AV_FIELD_BB;
        else
            enc->field_order = Frame->top_field_first ? AV_FIELD_TB : AV_FIELD_BT;
    } else {
        enc->field_order = AV_FIELD_PROGRESSIVE;
    }
    Frame->quality = enc->global_quality;
    // The picture type is reset so the encoder chooses it, unless a key frame is forced below.
    Frame->pict_type = AV_PICTURE_TYPE_NONE;
    if (ForceKeyFrame(Ost, Frame)) {
        Frame->pict_type = AV_PICTURE_TYPE_I;
        Logger()->LogFmt(&job_, llDebug, "Forced keyframe at time %f", Frame->pts * av_q2d(enc->time_base));
    }
    const int64_t timeUs = av::av_rescale_q(Frame->pts, enc->time_base, AV_TIME_BASE_Q);
    bool bitmapValid = false;
    // FrameNumber is incremented only after encoding, so this copy's number is FrameNumber + 1.
    hooks_.OutputHooks(Frame, Ost->FrameNumber + 1, timeUs, bitmapValid);
    if (job_.PreviewFlags() != 0)
        hooks_.PreviewFrame(Frame, bitmapValid, Ost->FrameNumber + 1, timeUs);
    EncodeFrame(Of, Ost, Frame, "Video encoding failed");
}

bool TTranscoder::ForceKeyFrame(TOutputStream* Ost, AVFrame* Frame)
{
    const double time = Frame->pts == AV_NOPTS_VALUE ? NAN : Frame->pts * av_q2d(Ost->EncCtx->time_base);
    // Each call consumes at most one list entry: with the list {0, 250} and the index at 1, a
    // frame at pts 260 is forced and the index moves to 2. Frames forced this way skip the
    // expression, and n does not advance for them.
    if (Ost->ForcedKfIndex < static_cast<int32_t>(Ost->ForcedKfPts.size()) &&
        Frame->pts >= Ost->ForcedKfPts[Ost->ForcedKfIndex]) {
        ++Ost->ForcedKfIndex;
        return true;
    }
    if (!Ost->ForcedKeyFramesPexpr)
        return false;
    double* v = Ost->ForcedKeyFramesExprConstValues; // n, n_forced, prev_forced_n, prev_forced_t
    // The expression's t is passed last, after the four stored constants.
    const double values[5] = {v[0], v[1], v[2], v[3], time};
    const double result = av::av_expr_eval(Ost->ForcedKeyFramesPexpr, values, nullptr);
    Logger()->LogFmt(&job_, llDebug,
                     "force_key_frame: n:%f n_forced:%f prev_forced_n:%f t:%f prev_forced_t:%f -> res:%f", v[0], v[1],
                     v[2], time, v[3], result);
    const bool forced = result != 0;
    if (forced) {
        // A forced frame records its n and t as the previous forced ones and raises n_forced. n
        // rises for every frame the expression judges.
        v[2] = v[0];
        v[3] = time;
        v[1] += 1;
    }
    v[0] += 1;
    return forced;
}

void TTranscoder::DoAudioOut(TOutputFile* Of, TOutputStream* Ost, AVFrame* Frame)
{
    // The recording time is checked against the running SyncOpts, before this frame counts.
    if (!CheckRecordingTime(Ost))
        return;
    // A frame without pts, or any frame when AudioSyncMethod is negative, takes the running sample
    // position.
    if (Frame->pts == AV_NOPTS_VALUE || job_.AudioSyncMethod < 0)
        Frame->pts = Ost->SyncOpts;
    // The sample count is added, so a following frame without pts continues right where this one
    // ends.
    Ost->SyncOpts = Frame->pts + Frame->nb_samples;
    CallAudioHook(job_.OnAudioOutputHook, Frame, av::av_rescale_q(Frame->pts, Ost->EncCtx->time_base, AV_TIME_BASE_Q));
    EncodeFrame(Of, Ost, Frame, "Audio encoding failed (avcodec_encode_audio2)");
}

int32_t TTranscoder::EncodeFrame(TOutputFile* Of, TOutputStream* Ost, AVFrame* Frame, const char* Failure)
{
    AVCodecContext* enc = Ost->EncCtx;
    // An encoder that fails on a frame logs why ("Bit allocation failed").
    const TFFmpegErrorCapture reason(enc);
    // A null Frame asks the encoder to flush, and EOF on a flush means it was already flushed.
    int result = av::avcodec_send_frame(enc, Frame);
    if (result == AVERROR_EOF && !Frame)
        return 0;
    if (result < 0)
        Fatal(EncodingFailureText(Failure, reason.Text(), result));
    const bool video = enc->codec_type == AVMEDIA_TYPE_VIDEO;
    // Every ready packet is drained. EAGAIN means the encoder wants more input, and EOF means it
    // is flushed.
    for (;;) {
        result = av::avcodec_receive_packet(enc, encoded_.get());
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            return 0;
        if (result < 0)
            Fatal(EncodingFailureText(Failure, reason.Text(), result));
        ReadQualityStats(Ost, encoded_.get());
        // An encoder without delay that gives no pts gets the stream's current SyncOpts.
        if (video && encoded_->pts == AV_NOPTS_VALUE && !(Ost->Enc->capabilities & AV_CODEC_CAP_DELAY))
            encoded_->pts = Ost->SyncOpts;
        av::av_packet_rescale_ts(encoded_.get(), enc->time_base, Ost->St->time_base);
        if (job_.JoinMode && encoded_->dts != AV_NOPTS_VALUE) {
            // Segments continue one stream: decoding times keep increasing across
            // a new encoder's start; presentation times only follow when they
            // would fall before them, so that reordered frames keep their order.
            if (Ost->LastDts != AV_NOPTS_VALUE && encoded_->dts <= Ost->LastDts)
                encoded_->dts = Ost->LastDts + 1;
            if (encoded_->pts != AV_NOPTS_VALUE && encoded_->pts < encoded_->dts)
                encoded_->pts = encoded_->dts;
            Ost->LastDts = encoded_->dts;
            Ost->LastPts = encoded_->pts;
        }
        // Muxers derive the stream's length from the last packet's duration.
        if (video && encoded_->duration <= 0 && Ost->FrameRate.num)
            encoded_->duration = av::av_rescale_q(1, av_inv_q(Ost->FrameRate), Ost->St->time_base);
        (video ? totals_.VideoSize : totals_.AudioSize) += encoded_->size;
        // Two-pass statistics from the encoder are appended to the stream's log file.
        if (Ost->Logfile && enc->stats_out)
            std::fputs(enc->stats_out, Ost->Logfile.get());
        // The size is read before the packet is handed to WriteFrame, and the video stats use it
        // afterwards.
        const int32_t size = encoded_->size;
        WriteFrame(Of->Ctx, encoded_.get(), Ost);
        ++StateOf(Ost).Packets;
        if (video && !job_.VStatsFileName.empty())
            DoVideoStats(Ost, size);
    }
}

int32_t TTranscoder::TranscodeSubtitles(TInputStream* Ist, const AVPacket* Packet)
{
    AVSubtitle subtitle{};
    int got = 0;
    int result = av::avcodec_decode_subtitle2(Ist->DecCtx.get(), &subtitle, &got, const_cast<AVPacket*>(Packet));
    if (Ist->FixSubDuration) {
        // Each subtitle goes out one step late, cut to end where the next begins.
        auto& previous = Ist->PrevSub;
        if (got && previous.GotOutput) {
            // The gap between the two subtitles is turned from microseconds into milliseconds: a
            // previous subtitle at 3.5 s and this one at 5.0 s give 1500.
            const int64_t end = av::av_rescale(subtitle.pts - previous.Subtitle.pts, 1000, AV_TIME_BASE);
            if (end < previous.Subtitle.end_display_time) {
                av::av_log(Ist->DecCtx.get(), AV_LOG_DEBUG, "Subtitle duration reduced from %d to %d\n",
                           previous.Subtitle.end_display_time, static_cast<int>(end));
                previous.Subtitle.end_display_time = static_cast<uint32_t>(end);
            }
        }
        // After the swaps, the earlier subtitle is the one processed, and this one waits for the
        // next call. The very first call finds no earlier output, so it writes nothing.
        std::swap(got, previous.GotOutput);
        std::swap(result, previous.Ret);
        std::swap(subtitle, previous.Subtitle);
    }
    if (result < 0 || !got)
        return result < 0 ? result : 0;
    failures_.NoteDecoded(Ist);
    // Sub2VideoUpdate gets the subtitle even when it has no rectangles; only subtitles with
    // rectangles go to the encoders.
    Sub2VideoUpdate(job_, Ist, &subtitle);
    if (subtitle.num_rects) {
        RateEmulate(Ist);
        for (int32_t i = job_.FirstActiveStream; i <= job_.LastActiveStream; ++i) {
            TOutputStream* ost = job_.OutputStream(i);
            if (CheckOutputConstraints(Ist, ost) && ost->EncodingNeeded)
                DoSubtitleOut(FileOf(ost), ost, &subtitle);
        }
    }
    // This frees the subtitle processed now, which after the swaps is the earlier one.
    av::avsubtitle_free(&subtitle);
    return 0;
}

void TTranscoder::DoSubtitleOut(TOutputFile* Of, TOutputStream* Ost, const AVSubtitle* Subtitle)
{
    constexpr int BufferSize = 1 << 20;
    // A subtitle without pts cannot be timed. It is fatal when the job exits on errors, and
    // otherwise it is logged and dropped.
    if (Subtitle->pts == AV_NOPTS_VALUE) {
        if (job_.ExitOnError)
            Fatal("Subtitle packets must have a pts");
        Logger()->Log(&job_, llError, "Subtitle packets must have a pts");
        return;
    }
    // The 1 MiB output buffer is allocated once and reused for every subtitle.
    if (!subtitleBuffer_ && !(subtitleBuffer_ = static_cast<uint8_t*>(av::av_malloc(BufferSize))))
        Fatal("Failed to allocate subtitle_out");
    AVCodecContext* enc = Ost->EncCtx;
    const bool dvb = enc->codec_id == AV_CODEC_ID_DVB_SUBTITLE;
    const int64_t pts = Subtitle->pts - StartTimeOf(Of);
    for (int pass = 0; pass < (dvb ? 2 : 1); ++pass) {
        // SyncOpts is set in encoder ticks only so that CheckRecordingTime can judge this
        // subtitle.
        Ost->SyncOpts = av::av_rescale_q(pts, AV_TIME_BASE_Q, enc->time_base);
        if (!CheckRecordingTime(Ost))
            return;
        AVSubtitle shown = *Subtitle; // DVB clears the picture with a second, empty one
        // Times become relative to the shown pts: start 500 and end 3000 ms move pts 0.5 s later
        // and leave end 2500 with start 0.
        shown.pts = pts + av::av_rescale_q(Subtitle->start_display_time, AVRational{1, 1000}, AV_TIME_BASE_Q);
        shown.end_display_time -= shown.start_display_time;
        shown.start_display_time = 0;
        if (pass == 1)
            shown.num_rects = 0;
        const int size = av::avcodec_encode_subtitle(enc, subtitleBuffer_, BufferSize, &shown);
        if (size < 0)
            Fatal("Subtitle encoding failed");
        av::av_packet_unref(encoded_.get());
        if (av::av_new_packet(encoded_.get(), size) < 0)
            Fatal("Subtitle encoding failed");
        std::memcpy(encoded_->data, subtitleBuffer_, size);
        encoded_->pts = av::av_rescale_q(shown.pts, AV_TIME_BASE_Q, Ost->St->time_base);
        encoded_->duration = av::av_rescale_q(shown.end_display_time, AVRational{1, 1000}, Ost->St->time_base);
        // This adds 90 per millisecond. Pass 0 adds the start, now 0, and pass 1 adds the display
        // length, so the clearing packet lands at the end: 2500 ms gives 225000.
        if (dvb)
            encoded_->pts += 90 * (pass == 0 ? shown.start_display_time : shown.end_display_time);
        encoded_->dts = encoded_->pts;
        totals_.SubtitleSize += size;
        WriteFrame(Of->Ctx, encoded_.get(), Ost);
    }
}

void TTranscoder::DoStreamCopy(TInputStream* Ist, TOutputStream* Ost, const AVPacket* Packet)
{
    TOutputFile* file = FileOf(Ost);
    const int64_t start = StartTimeOf(file);
    const AVRational inBase = Ist->St->time_base, outBase = Ost->St->time_base;
    const int64_t offset = av::av_rescale_q(start, AV_TIME_BASE_Q, outBase);
    // Until the first packet is written, non-key packets are skipped unless the option keeps them.
    if (!Ost->FrameNumber && !(Packet->flags & AV_PKT_FLAG_KEY) && !Ost->CopyInitialNonKeyframes)
        return;
    // Packets before the output's start are also skipped until the first packet, unless
    // CopyPriorStart is set.
    if (!Ost->FrameNumber && Ist->Pts < start && !Ost->CopyPriorStart)
        return;
    if (file->RecordingTime != INT64_MAX && Ist->Pts >= file->RecordingTime + start) {
        CloseOutputStream(Ost);
        return;
    }
    const AVMediaType type = Ist->St->codecpar->codec_type;
    if (type == AVMEDIA_TYPE_VIDEO) {
        totals_.VideoSize += Packet->size;
        // For copied video, SyncOpts counts the packets.
        ++Ost->SyncOpts;
    } else if (type == AVMEDIA_TYPE_AUDIO) {
        totals_.AudioSize += Packet->size;
    } else if (type == AVMEDIA_TYPE_SUBTITLE) {
        totals_.SubtitleSize += Packet->size;
    }
    AVPacket* copy = encoded_.get();
    if (av::av_packet_ref(copy, Packet) < 0)
        Fatal("av_packet_ref() failed");
    copy->pts =
        Packet->pts != AV_NOPTS_VALUE ? av::av_rescale_q(Packet->pts, inBase, outBase) - offset : AV_NOPTS_VALUE;
    // A packet without dts takes the input stream's dts, which is in microseconds.
    copy->dts = (Packet->dts == AV_NOPTS_VALUE ? av::av_rescale_q(Ist->Dts, AV_TIME_BASE_Q, outBase)
                                               : av::av_rescale_q(Packet->dts, inBase, outBase)) -
        offset;
    if (type == AVMEDIA_TYPE_AUDIO && Packet->dts != AV_NOPTS_VALUE) {
        const AVCodecParameters* par = Ist->St->codecpar;
        int duration = av::av_get_audio_frame_duration2(Ist->St->codecpar, Packet->size);
        if (!duration)
            duration = par->frame_size;
        // Audio dts is derived from the sample count and carries on from FilterInRescaleDeltaLast,
        // so rounding does not drift from packet to packet.
        if (duration > 0 && par->sample_rate > 0)
            copy->dts = copy->pts = av::av_rescale_delta(inBase, Packet->dts, AVRational{1, par->sample_rate}, duration,
                                                         &Ist->FilterInRescaleDeltaLast, outBase) -
                offset;
    }
    copy->duration = av::av_rescale_q(Packet->duration, inBase, outBase);
    // Dts must rise strictly: a LastDts of 100 turns a dts of 100 into 101, and pts is then raised
    // to at least dts.
    if (Ost->LastDts != AV_NOPTS_VALUE && Ost->LastDts >= copy->dts)
        copy->dts = Ost->LastDts + 1;
    if (copy->pts < copy->dts)
        copy->pts = copy->dts;
    Ost->LastDts = copy->dts;
    WriteFrame(file->Ctx, copy, Ost);
}

void TTranscoder::FlushEncoders()
{
    for (int32_t i = job_.FirstActiveStream; i <= job_.LastActiveStream; ++i) {
        TOutputStream* ost = job_.OutputStream(i);
        // In join mode, the stream at i % JoinStreamCount owns the encoder, and its opened flag
        // decides. flushed_ lets each stream flush only once across calls.
        const TOutputStream* owner = job_.JoinMode ? job_.OutputStream(i % job_.JoinStreamCount) : ost;
        if (!ost->EncodingNeeded || !owner->EncoderOpened || !flushed_.insert(ost).second)
            continue;
        const AVCodecContext* enc = ost->EncCtx;
        // Audio encoders with a frame size of 1 or less are skipped.
        if (enc->codec_type == AVMEDIA_TYPE_AUDIO && enc->frame_size <= 1)
            continue;
        if (enc->codec_type == AVMEDIA_TYPE_VIDEO)
            EncodeFrame(FileOf(ost), ost, nullptr, "Video encoding failed");
        else if (enc->codec_type == AVMEDIA_TYPE_AUDIO)
            EncodeFrame(FileOf(ost), ost, nullptr, "Audio encoding failed");
    }
}

bool TTranscoder::CheckRecordingTime(TOutputStream* Ost)
{
    const TOutputFile* file = FileOf(Ost);
    // The elapsed encoder ticks are compared with the limit in microseconds: 250 ticks on a 1/25
    // base is 10 s, which reaches a 10,000,000 µs limit and closes the stream.
    if (file->RecordingTime != INT64_MAX &&
        av::av_compare_ts(Ost->SyncOpts - Ost->FirstPts, Ost->EncCtx->time_base, file->RecordingTime, AV_TIME_BASE_Q) >=
            0) {
        CloseOutputStream(Ost);
        return false;
    }
    return true;
}

void TTranscoder::CloseOutputStream(TOutputStream* Ost)
{
    Ost->Finished = 1;
    TOutputFile* file = FileOf(Ost);
    // With Shortest set, the file's recording time is cut to this stream's end, so the other
    // streams stop there too; the minimum keeps the earliest end.
    if (!file->Shortest)
        return;
    // Streams whose encoder base has a zero numerator measure on the stream's own time base.
    const AVRational base = Ost->EncCtx->time_base.num ? Ost->EncCtx->time_base : Ost->St->time_base;
    const int64_t end = av::av_rescale_q(Ost->SyncOpts - Ost->FirstPts, base, AV_TIME_BASE_Q);
    file->RecordingTime = std::min(file->RecordingTime, end);
}
