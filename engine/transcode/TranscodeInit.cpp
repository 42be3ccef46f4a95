// Set-up of a run: output codec contexts (copied for stream copy, derived
// from the filter graphs for encoding), encoders, decoders, output files and headers.

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/FFLog.h"
#include "engine/UnicodeProtocol.h"
#include "engine/VideoEncoderTrial.h"
#include "engine/binding/AVCodecStubs.h"
#include "engine/binding/AVFilterStubs.h"
#include "engine/binding/AVFormatStubs.h"
#include "engine/binding/AVUtilStubs.h"
#include "engine/decode/VideoHooks.h"
#include "engine/transcode/EncoderRoom.h"
#include "engine/transcode/Transcoder.h"
#include "platform/core/Strings.h"

namespace {

// Reports whether the job has any hook that needs decoded video, since a copied stream is never
// decoded and such a hook would never run. The checks run in a fixed order: video hooks, then
// frame hooks, then -vhook frame hooks, then a nonzero preview flag mask. Only the first match
// writes its message into Text and returns true. On false, Text is left untouched.
bool HooksOnVideo(const TCustomFFmpeg& Job, std::string& Text)
{
    if (Job.OnVideoInputHook || Job.OnVideoOutputHook)
        Text = "-vcodec copy and VideoHook are incompatible (frames are not decoded)";
    else if (Job.OnFrameInputHook || Job.OnFrameOutputHook)
        Text = "-vcodec copy and FrameHook are incompatible (frames are not decoded)";
    else if (Job.VideoHooks().HasFrameHooks())
        Text = "-vcodec copy and -vhook are incompatible (frames are not decoded)";
    else if (Job.PreviewFlags() != 0)
        Text = "-vcodec copy and PostHooks are incompatible (frames are not decoded)";
    else
        return false;
    return true;
}

// The encoder's own reason when it logged one ("too many channels: got 6,
// need 2 or fewer"), else the guess at the usual suspects.
std::string EncoderRefusalText(const TOutputStream& ost, const std::string& reason)
{
    // The prefix names the output file and stream and the encoder, as in "#0:1 (aac)", so each
    // refusal points at the stream that failed.
    const std::string stream =
        Format("Error while opening encoder for output stream #%d:%d (%s)", ost.FileIndex, ost.Index, ost.Enc->name);
    // The reason comes from OpenEncoder. It is either the log text captured while the encoder
    // opened, or the out-of-memory text when there was no room to open it.
    if (!reason.empty())
        return stream + ": " + reason;
    return stream + " - maybe incorrect parameters such as bit_rate, rate, width or height. " + ErrorLogHint;
}

// The rate a task asks of an encoder that holds a fixed set: the nearest one
// it opens with at the task's picture size and strictness.
AVRational NearestRateEncoderHolds(const TOutputStream& ost, const AVFilterContext* sink)
{
    // The stream's "strict" encoder option changes which rates count as supported. When the option
    // is absent, an empty string is passed.
    const AVDictionaryEntry* strict = av::av_dict_get(ost.Opts.get(), "strict", nullptr, 0);
    // The picture size comes from the buffersink, which is the filter graph's output and not the
    // input. The chosen rate therefore follows any scaling done in the graph.
    return NearestRateEncoderTakes({ost.Enc->name, av::av_buffersink_get_w(sink), av::av_buffersink_get_h(sink)},
                                   ost.FrameRate, strict ? strict->value : "");
}

} // namespace

// Set-up runs in a fixed order: rate-emulation clocks, the output stream check, complex graphs,
// output streams, decoders, encoders, output files, headers, and then the mapping dump. Any step
// that fails stops the steps after it.
int32_t TTranscoder::TranscodeInit()
{
    // Each stream of a rate-emulated input gets the current wall-clock time before anything opens.
    // A file's streams sit contiguously from IstIndex in InputStreams.
    for (int32_t i = 0; i < job_.InputFileCount(); ++i) {
        TInputFile* file = job_.InputFile(i);
        if (!file->RateEmu)
            continue;
        for (int32_t s = 0; s < file->NbStreams; ++s)
            job_.InputStreams[file->IstIndex + s]->Start = av::av_gettime();
    }
    // This runs first so an output with no streams fails before any graph or codec is touched.
    if (const int32_t result = CheckOutputsHaveStreams(); result < 0)
        return result;
    // ConfigureEncoder reads the encoder parameters from each stream's buffersink. The complex
    // graphs that feed those sinks must therefore be configured before InitOutputStream runs.
    for (const auto& graph : job_.FilterGraphs)
        if (graph->Complex) {
            const int32_t result = ConfigureFilterGraph(graph.get());
            if (result < 0)
                return result;
        }
    // Every output stream gets a fresh default state. InitBitstreamFilters later marks BsfReady in
    // it through StateOf.
    streamStates_.assign(job_.OutputStreamCount(), TOutputStreamState());

    std::string error;
    int32_t result = 0;
    // The loop stops at the first failure. A failure that left Error empty returns at once, which
    // skips the mapping dump and the log. A failure with Error set ends the loop, skips the later
    // steps because result is negative, and still reaches the dump and the log.
    for (int32_t i = 0; i < job_.OutputStreamCount() && result >= 0; ++i) {
        result = InitOutputStream(job_.OutputStream(i), error);
        if (result < 0 && error.empty())
            return result;
    }
    // Decoders first: a subtitle decoder makes the header its encoder copies.
    for (int32_t i = 0; i < job_.InputStreamCount() && result >= 0; ++i)
        result = InitInputStream(job_.InputStream(i), error);
    // A refusing encoder's text is the task's error: it names the cause, where
    // the code alone reads as a fault of the source.
    if (result >= 0 && (result = OpenEncoders(error)) < 0)
        job_.LastErrorText = error;
    // Opening files and writing headers are skipped once the job is marked aborted, even while
    // result is non-negative. In that case the returned result is that of the last step that ran.
    if (result >= 0 && !job_.Aborted && (result = OpenOutputFiles(error)) < 0)
        job_.LastErrorText = error;
    // A header failure is not copied into LastErrorText. Its text is only logged below.
    if (result >= 0 && !job_.Aborted)
        result = WriteHeaders(error);
    // The mapping is dumped on success and on every failure that reaches this line, so the log
    // shows what was set up.
    DumpStreamMapping();
    if (result < 0 && !error.empty())
        Logger()->Log(&job_, llError, error);
    return result;
}

// Muxers flagged AVFMT_NOSTREAMS may legitimately have zero streams. Any other output file with
// none is dumped, logged as the error and fails with EINVAL. The check stops at the first such
// file.
int32_t TTranscoder::CheckOutputsHaveStreams()
{
    for (int32_t i = 0; i < job_.OutputFileCount(); ++i) {
        AVFormatContext* context = job_.OutputFile(i)->Ctx;
        if (context->nb_streams == 0 && !(context->oformat->flags & AVFMT_NOSTREAMS)) {
            av::av_dump_format(context, i, context->url, 1);
            job_.LastErrorText = Format("Output file #%d does not contain any stream", i);
            Logger()->Log(&job_, llError, job_.LastErrorText);
            return AVERROR(EINVAL);
        }
    }
    return 0;
}

// Attachment streams need neither copying nor encoding here. Every other stream is either copied
// or encoded.
int32_t TTranscoder::InitOutputStream(TOutputStream* Ost, std::string& Error)
{
    if (!Ost->AttachmentFilename.empty())
        return 0;
    if (Ost->StreamCopy)
        return InitStreamCopy(Ost);
    return InitEncoding(Ost, Error);
}

int32_t TTranscoder::InitStreamCopy(TOutputStream* Ost)
{
    // A copied stream must have a source input stream. Without one the run ends through Fatal.
    if (Ost->SourceIndex < 0)
        Fatal("Assertion failed: FFmpeg");
    TInputStream* ist = job_.InputStream(Ost->SourceIndex);
    const AVCodecParameters* in = ist->St->codecpar;
    AVCodecParameters* out = Ost->St->codecpar;
    const AVOutputFormat* format = FileOf(Ost)->Ctx->oformat;
    // All codec parameters are copied wholesale first. The steps below only adjust the copy.
    int32_t result = av::avcodec_parameters_copy(out, in);
    if (result < 0)
        return result;
    // The input's codec tag is kept in three cases: the muxer has no tag table, the table maps
    // that tag back to the same codec id, or the table has no tag at all for the codec. Otherwise
    // the tag is cleared to 0.
    const bool tagUsable = !format->codec_tag ||
        av::av_codec_get_id(format->codec_tag, in->codec_tag) == in->codec_id ||
        !av::av_codec_get_tag(format->codec_tag, in->codec_id);
    out->codec_tag = tagUsable ? in->codec_tag : 0;
    // LastDts starts unset, so the first copied packet has no earlier timestamp to be compared
    // with.
    Ost->LastDts = AV_NOPTS_VALUE;
    // The output stream's time base is taken from the input according to the job's CopyTb choice.
    result = av::avformat_transfer_internal_stream_timing_info(format, Ost->St, ist->St,
                                                               static_cast<AVTimebaseSource>(job_.CopyTb));
    if (result < 0)
        return result;
    // When the transfer leaves a time base with a non-positive part, the codec time base is used
    // instead. Adding 0/1 reduces the fraction, so 2/50 becomes 1/25.
    if (Ost->St->time_base.num <= 0 || Ost->St->time_base.den <= 0)
        Ost->St->time_base = av::av_add_q(av::av_stream_get_codec_timebase(Ost->St), AVRational{0, 1});
    // An explicit frame rate overrides the time base with its inverse. For example, 30000/1001
    // gives 1001/30000.
    if (Ost->FrameRate.num)
        Ost->St->time_base = av_inv_q(Ost->FrameRate);
    // The stream's side data goes along: a copied picture stored sideways keeps its display matrix.
    for (int i = 0; i < ist->St->nb_side_data; ++i) {
        const AVPacketSideData& data = ist->St->side_data[i];
        uint8_t* copy = av::av_stream_new_side_data(Ost->St, data.type, data.size);
        if (!copy)
            return AVERROR(ENOMEM);
        std::memcpy(copy, data.data, data.size);
    }
    switch (in->codec_type) {
    case AVMEDIA_TYPE_VIDEO:
        // HooksOnVideo writes its message straight into LastErrorText before the stream fails with
        // EINVAL.
        if (HooksOnVideo(job_, job_.LastErrorText))
            return AVERROR(EINVAL);
        // An aspect ratio already set on the output stream is kept. Only an unset one is taken
        // from the input. The codec parameters then mirror the stream's value.
        if (!Ost->St->sample_aspect_ratio.num)
            Ost->St->sample_aspect_ratio = ist->St->sample_aspect_ratio;
        out->sample_aspect_ratio = Ost->St->sample_aspect_ratio;
        Ost->St->avg_frame_rate = ist->St->avg_frame_rate;
        Ost->St->r_frame_rate = ist->St->r_frame_rate;
        break;
    case AVMEDIA_TYPE_AUDIO:
        // Any volume other than 256 needs decoded samples, so it cannot be used with audio copy.
        if (job_.AudioVolume != 256) {
            job_.LastErrorText = "-acodec copy and -vol are incompatible (frames are not decoded)";
            return AVERROR(EINVAL);
        }
        if (job_.OnAudioInputHook || job_.OnAudioOutputHook) {
            job_.LastErrorText = "-acodec copy and AudioHook are incompatible (frames are not decoded)";
            return AVERROR(EINVAL);
        }
        // For MP3, a copied block_align of 1, 1152 or 576 is cleared to 0. For AC-3, block_align
        // is always cleared. Every other codec keeps the copied value.
        if ((out->block_align == 1 || out->block_align == 1152 || out->block_align == 576) &&
            out->codec_id == AV_CODEC_ID_MP3)
            out->block_align = 0;
        if (out->codec_id == AV_CODEC_ID_AC3)
            out->block_align = 0;
        break;
    case AVMEDIA_TYPE_SUBTITLE:
    case AVMEDIA_TYPE_DATA:
    case AVMEDIA_TYPE_ATTACHMENT: break;
    // Any other media type fails with -1 and a message in LastErrorText.
    default: job_.LastErrorText = "invalid codec_type of output stream"; return -1;
    }
    return 0;
}

int32_t TTranscoder::InitEncoding(TOutputStream* Ost, std::string& Error)
{
    AVCodecContext* enc = Ost->EncCtx;
    // When no encoder was chosen, the default encoder for the codec id is looked up.
    if (!Ost->Enc)
        Ost->Enc = av::avcodec_find_encoder(enc->codec_id);
    if (!Ost->Enc) {
        Error = Format("Encoder (codec %s) not found for output stream #%d:%d", av::avcodec_get_name(enc->codec_id),
                       Ost->FileIndex, Ost->Index);
        return AVERROR(EINVAL);
    }
    // DecodingNeeded counts the encoded outputs fed by this input. InitInputStream opens the
    // decoder only when the count is nonzero.
    TInputStream* ist = Ost->SourceIndex >= 0 ? job_.InputStream(Ost->SourceIndex) : nullptr;
    if (ist)
        ++ist->DecodingNeeded;
    Ost->EncodingNeeded = 1;
    Ost->LastPts = Ost->LastDts = AV_NOPTS_VALUE;
    const AVMediaType type = enc->codec_type;
    // An audio or video stream that is not fed by a complex graph gets a simple graph built and
    // configured here. A configuration failure ends the run through Fatal.
    if ((type == AVMEDIA_TYPE_VIDEO || type == AVMEDIA_TYPE_AUDIO) && !Ost->Filter) {
        // The probe found no parameter sets, reading on where the input
        // could be read again: no picture of the stream decodes.
        if (type == AVMEDIA_TYPE_VIDEO && ist && (ist->DecCtx->width <= 0 || ist->DecCtx->height <= 0))
            Fatal(Format("Cannot determine the picture size of input stream #%d:%d", ist->FileIndex, ist->St->index));
        TFilterGraph* graph = job_.InitSimpleFilterGraph(ist, Ost);
        if (ConfigureFilterGraph(graph) < 0)
            Fatal("Error opening filters!");
    }
    // The encoder is configured from the configured sink first. Only then is the pass log handled,
    // because OpenPassLog reads the encoder's pass flags.
    const int32_t result = ConfigureEncoder(Ost);
    return result < 0 ? result : OpenPassLog(Ost);
}

int32_t TTranscoder::OpenPassLog(TOutputStream* Ost)
{
    AVCodecContext* enc = Ost->EncCtx;
    if (!(enc->flags & (AV_CODEC_FLAG_PASS1 | AV_CODEC_FLAG_PASS2)))
        return 0;
    // The name is "<prefix>-<n>.log", with "dividirov2pass" as the default prefix and n as the
    // file's OstIndex plus the stream's Index. For example, OstIndex 3 and Index 1 give
    // "dividirov2pass-4.log".
    const std::string name =
        Format("%s-%d.log", Ost->LogfilePrefix.value_or("dividirov2pass").c_str(), FileOf(Ost)->OstIndex + Ost->Index);
    // libx264 receives the name as its "stats" option, which a user-given value still overrides.
    // For it, no file is read or opened here.
    if (std::strcmp(Ost->Enc->name, "libx264") == 0) {
        av::av_dict_set(InOut(Ost->Opts), "stats", name.c_str(), AV_DICT_DONT_OVERWRITE);
        return 0;
    }
    // Pass 2 reads the whole log into stats_in. An ENOMEM failure is returned as it is, and any
    // other read failure becomes -1.
    if (enc->flags & AV_CODEC_FLAG_PASS2) {
        uint8_t* statistics = nullptr;
        int32_t size = 0;
        const int32_t result = ReadFileToBuffer(name, statistics, size);
        if (result < 0) {
            const std::string text = Format("Error reading log file \"%s\" for pass-2 encoding", name.c_str());
            job_.LastErrorText = result == AVERROR(ENOMEM) ? "Could not allocate file buffer: " + text : text;
            Logger()->Log(&job_, llFatal, job_.LastErrorText);
            return result == AVERROR(ENOMEM) ? result : -1;
        }
        enc->stats_in = reinterpret_cast<char*>(statistics);
    }
    // Pass 1 opens the log for writing. When both flags are set, the old statistics are read and
    // then a new log is written under the same name.
    if (!(enc->flags & AV_CODEC_FLAG_PASS1))
        return 0;
    Ost->Logfile.reset(std::fopen(name.c_str(), "wb"));
    if (!Ost->Logfile) {
        job_.LastErrorText = Format("Cannot write log file %s for pass-1 encoding", name.c_str());
        Logger()->Log(&job_, llFatal, job_.LastErrorText);
        return -1;
    }
    return 0;
}

// Encoder parameters follow the filter graph's output, not the input. Video is delegated, and
// audio and subtitles are set inline.
int32_t TTranscoder::ConfigureEncoder(TOutputStream* Ost)
{
    AVCodecContext* enc = Ost->EncCtx;
    AVFilterContext* sink = Ost->Filter ? Ost->Filter->Filter : nullptr;
    switch (enc->codec_type) {
    case AVMEDIA_TYPE_VIDEO: return InitVideoEncoder(Ost, sink);
    case AVMEDIA_TYPE_AUDIO:
        enc->sample_fmt = static_cast<AVSampleFormat>(av::av_buffersink_get_format(sink));
        enc->sample_rate = av::av_buffersink_get_sample_rate(sink);
        // The old layout is released before the sink's layout is written over it.
        av::av_channel_layout_uninit(&enc->ch_layout);
        av::av_buffersink_get_ch_layout(sink, &enc->ch_layout);
        // Audio is timed per sample. For example, 48000 Hz gives a 1/48000 time base.
        enc->time_base = {1, enc->sample_rate};
        break;
    case AVMEDIA_TYPE_SUBTITLE: {
        // Subtitles are timed in milliseconds. A size left unset on the encoder is taken from the
        // source's decoder.
        enc->time_base = {1, 1000};
        const TInputStream* ist = Ost->SourceIndex >= 0 ? job_.InputStream(Ost->SourceIndex) : nullptr;
        if (ist && !enc->width) {
            enc->width = ist->DecCtx->width;
            enc->height = ist->DecCtx->height;
        }
        break;
    }
    default: job_.LastErrorText = "invalid codec_type of output stream"; return -1;
    }
    return 0;
}

int32_t TTranscoder::InitVideoEncoder(TOutputStream* Ost, AVFilterContext* Sink)
{
    AVCodecContext* enc = Ost->EncCtx;
    TInputStream* ist = Ost->SourceIndex >= 0 ? job_.InputStream(Ost->SourceIndex) : nullptr;
    // The rate comes from the first nonzero source in this order: the user's rate, the sink's
    // rate, the input's Framerate, the input's r_frame_rate, and finally 25/1.
    if (!Ost->FrameRate.num) {
        Ost->FrameRate = av::av_buffersink_get_frame_rate(Sink);
        if (!Ost->FrameRate.num && ist)
            Ost->FrameRate = ist->Framerate.num ? ist->Framerate : ist->St->r_frame_rate;
        if (!Ost->FrameRate.num)
            Ost->FrameRate = {25, 1};
    }
    // An encoder with a fixed set of rates gets the one nearest the asked
    // rate, automatic or picked, and the frame-rate conversion times the
    // pictures for it; only "force_fps" keeps the rate as asked.
    if (!Ost->ForceFps) {
        const AVRational supported = NearestRateEncoderHolds(*Ost, Sink);
        if (av_cmp_q(supported, Ost->FrameRate) != 0)
            Logger()->LogFmt(&job_, llWarning, "Encoder %s does not support the frame rate %d/%d, using %d/%d instead",
                             Ost->Enc->name, Ost->FrameRate.num, Ost->FrameRate.den, supported.num, supported.den);
        Ost->FrameRate = supported;
    }
    // The time base is the inverse of the rate, so 25/1 gives 1/25. If either part is zero, the
    // sink's time base is used instead.
    enc->time_base = av_inv_q(Ost->FrameRate);
    if (!enc->time_base.num || !enc->time_base.den)
        enc->time_base = av::av_buffersink_get_time_base(Sink);
    const AVOutputFormat* format = FileOf(Ost)->Ctx->oformat;
    // A time base under 1/1000 means more than 1000 frames per second. The warning is given only
    // when sync method 1 is used, or when sync method -1 is used with a muxer lacking
    // AVFMT_VARIABLE_FPS.
    if (av_q2d(enc->time_base) < 0.001 && job_.VideoSyncMethod != 0 &&
        (job_.VideoSyncMethod == 1 || (job_.VideoSyncMethod == -1 && !(format->flags & AVFMT_VARIABLE_FPS))))
        av::av_log(nullptr, AV_LOG_WARNING,
                   "Frame rate very high for a muxer not efficiently supporting it.\n"
                   "Please consider specifying a lower framerate, a different muxer or -vsync 2\n");
    enc->framerate = Ost->FrameRate;
    // Muxers take a stream's default frame duration from it (Matroska's DefaultDuration).
    Ost->St->avg_frame_rate = Ost->FrameRate;
    enc->width = av::av_buffersink_get_w(Sink);
    enc->height = av::av_buffersink_get_h(Sink);
    enc->pix_fmt = static_cast<AVPixelFormat>(av::av_buffersink_get_format(Sink));
    // FrameAspectRatio is a display ratio. The sample ratio is DAR × height / width, reduced to
    // terms of at most 255. For example, 16/9 at 720x576 gives 1.4222, which becomes 64/45.
    enc->sample_aspect_ratio = Ost->FrameAspectRatio != 0
        ? av::av_d2q(Ost->FrameAspectRatio * enc->height / enc->width, 255)
        : av::av_buffersink_get_sample_aspect_ratio(Sink);
    Ost->St->sample_aspect_ratio = enc->sample_aspect_ratio;
    // The job's bits_per_raw_sample is applied only when there is no source, or when the size or
    // pixel format differs from the decoder's. Otherwise the encoder keeps its current value.
    if (!ist || enc->width != ist->DecCtx->width || enc->height != ist->DecCtx->height ||
        enc->pix_fmt != ist->DecCtx->pix_fmt)
        enc->bits_per_raw_sample = job_.FrameBitsPerRawSample;
    TakeColourDescription(Ost, Sink);
    // Forced key frame times depend on enc->time_base, so they are parsed only after it is final.
    return Ost->ForcedKeyFrames ? ParseForcedKeyFrames(Ost) : 0;
}

// Without it a player takes the pictures for BT.709 ones: an HDR source (PQ, HLG) shows flat and
// grey. The encoder writes it into the stream's header and the muxer into the container, where
// they hold one; options given for the encoder still win, as they apply when it opens.
void TTranscoder::TakeColourDescription(TOutputStream* ost, const AVFilterContext* sink)
{
    // The colour fields start at TColourDescription's defaults. They are taken from a graph
    // input's decoder only when that input's filter is this context, and then each converting
    // scaler is applied, last listed first.
    const AVFilterContext* source = sink;
    const TFilterChain* chain = ChainOf(ost->Filter->Graph);
    const std::vector<const AVFilterContext*> scalers =
        chain ? chain->ConvertingScalers(source) : ConvertingScalers(source);
    TColourDescription colours;
    for (const auto& input : ost->Filter->Graph->Inputs)
        if (input->Filter == source) {
            const AVCodecContext* dec = input->Ist->DecCtx.get();
            colours = {dec->color_range, dec->color_primaries, dec->color_trc, dec->colorspace,
                       dec->chroma_sample_location};
        }
    for (auto scaler = scalers.rbegin(); scaler != scalers.rend(); ++scaler)
        colours = ScaledColours(*scaler, colours);
    AVCodecContext* enc = ost->EncCtx;
    enc->color_range = colours.Range;
    enc->color_primaries = colours.Primaries;
    enc->color_trc = colours.Transfer;
    enc->colorspace = colours.Matrix;
    enc->chroma_sample_location = colours.ChromaLocation;
}

int32_t TTranscoder::ParseForcedKeyFrames(TOutputStream* Ost)
{
    const std::string text = *Ost->ForcedKeyFrames;
    // Results of any earlier parse are dropped, so parsing again neither leaks the expression nor
    // appends to old times.
    Ost->ForcedKfPts.clear();
    av::av_expr_free(Ost->ForcedKeyFramesPexpr);
    Ost->ForcedKeyFramesPexpr = nullptr;
    // After the 5-character "expr:" prefix comes an expression over n, n_forced, prev_forced_n,
    // prev_forced_t and t. The first four constants start at 0, 0, NAN and NAN, in the order of
    // the names.
    if (text.rfind("expr:", 0) == 0) {
        static const char* const names[] = {"n", "n_forced", "prev_forced_n", "prev_forced_t", "t", nullptr};
        const int result = av::av_expr_parse(&Ost->ForcedKeyFramesPexpr, text.c_str() + 5, names, nullptr, nullptr,
                                             nullptr, nullptr, 0, nullptr);
        if (result < 0) {
            Logger()->LogFmt(&job_, llError, "Invalid force_key_frames expression \"%s\"", text.c_str() + 5);
            return result;
        }
        Ost->ForcedKeyFramesExprConstValues[0] = 0;
        Ost->ForcedKeyFramesExprConstValues[1] = 0;
        Ost->ForcedKeyFramesExprConstValues[2] = NAN;
        Ost->ForcedKeyFramesExprConstValues[3] = NAN;
        return 0;
    }
    std::vector<int64_t> times;
    const AVFormatContext* context = FileOf(Ost)->Ctx;
    // This handles the comma-separated list. "chapters" adds every chapter start plus an optional
    // offset written after its 8 characters, so "chapters-0.1" gives each start minus 100000 µs.
    // Any other token must parse as a time.
    for (const std::string& token : SplitString(text, ',')) {
        if (token.rfind("chapters", 0) == 0) {
            int64_t offset = 0;
            if (token.size() > 8 && av::av_parse_time(&offset, token.c_str() + 8, 1) < 0)
                Fatal(Format("Invalid duration specification: %s", token.c_str() + 8));
            for (unsigned c = 0; c < context->nb_chapters; ++c) {
                const AVChapter* chapter = context->chapters[c];
                times.push_back(av::av_rescale_q(chapter->start, chapter->time_base, Ost->EncCtx->time_base) +
                                av::av_rescale_q(offset, AV_TIME_BASE_Q, Ost->EncCtx->time_base));
            }
            continue;
        }
        int64_t time = 0;
        if (av::av_parse_time(&time, token.c_str(), 1) < 0)
            Fatal(Format("Invalid duration specification: %s", token.c_str()));
        // Times are rescaled with rounding to nearest. For example, "2.5" at a 1/25 time base
        // becomes 62.5, which rounds to 63.
        times.push_back(av::av_rescale_q(time, AV_TIME_BASE_Q, Ost->EncCtx->time_base));
    }
    // The times are sorted, and duplicates are kept.
    std::sort(times.begin(), times.end());
    Ost->ForcedKfPts = std::move(times);
    return 0;
}

int32_t TTranscoder::OpenEncoders(std::string& Error)
{
    // Join segments share the encoders of the first segment.
    const int32_t count = job_.JoinMode ? job_.JoinStreamCount : job_.OutputStreamCount();
    for (int32_t i = 0; i < count; ++i) {
        TOutputStream* ost = job_.OutputStream(i);
        if (!ost->EncodingNeeded)
            continue;
        // avcodec_open2 removes the options it consumes from the dictionary. The options and
        // max_b_frames are therefore copied before opening, and the copies are what a join encoder
        // can be reopened with.
        if (job_.JoinMode) {
            savedOptions_.resize(count);
            savedMaxBFrames_.resize(count, 0);
            av::av_dict_copy(InOut(savedOptions_[i]), ost->Opts.get(), 0);
            savedMaxBFrames_[i] = ost->EncCtx->max_b_frames;
        }
        const int32_t result = OpenEncoder(ost, ost, Error);
        if (result < 0)
            return result;
    }
    return 0;
}

// Ost owns the encoder. Feeder supplies the source input and the filter sink. Both are the same
// stream when called from OpenEncoders.
int32_t TTranscoder::OpenEncoder(TOutputStream* Ost, TOutputStream* Feeder, std::string& Error)
{
    AVCodecContext* enc = Ost->EncCtx;
    const TInputStream* ist = Feeder->SourceIndex >= 0 ? job_.InputStream(Feeder->SourceIndex) : nullptr;
    // The decoder's subtitle header is copied with one extra zeroed byte, so the copy is
    // NUL-terminated. A header already set on the encoder is kept.
    if (ist && ist->DecCtx->subtitle_header && !enc->subtitle_header) {
        enc->subtitle_header = static_cast<uint8_t*>(av::av_mallocz(ist->DecCtx->subtitle_header_size + 1));
        if (!enc->subtitle_header) {
            Error = "av_malloc failed";
            return AVERROR(ENOMEM);
        }
        std::memcpy(enc->subtitle_header, ist->DecCtx->subtitle_header, ist->DecCtx->subtitle_header_size);
        enc->subtitle_header_size = ist->DecCtx->subtitle_header_size;
    }
    // Unless the user set "threads", it defaults to "auto", or to "1" for mjpeg.
    if (!av::av_dict_get(Ost->Opts.get(), "threads", nullptr, 0))
        av::av_dict_set(InOut(Ost->Opts), "threads", std::strcmp(Ost->Enc->name, "mjpeg") == 0 ? "1" : "auto", 0);
    if (FileOf(Ost)->Ctx->oformat->flags & AVFMT_GLOBALHEADER)
        enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // This is checked before opening. An encoder that cannot fit is reported with the
    // out-of-memory text and never opened.
    if (!RoomToOpenEncoder(*Ost->Enc, *enc, Ost->Opts.get())) {
        Error = EncoderRefusalText(*Ost, GetErrorText("", AVERROR(ENOMEM)));
        return AVERROR(ENOMEM);
    }
    // The capture records what the encoder logs while opening. EncoderRefusalText uses that text
    // as the stated reason.
    const TFFmpegErrorCapture refusal(enc);
    const int result = av::avcodec_open2(enc, Ost->Enc, InOut(Ost->Opts));
    if (result < 0) {
        if (result == AVERROR_EXPERIMENTAL)
            job_.AbortCodecExperimental(Ost->Enc, true);
        Error = EncoderRefusalText(*Ost, refusal.Text());
        return result;
    }
    // The stream is registered under CodecListLock, since openEncoders_ is guarded by that lock.
    Ost->EncoderOpened = 1;
    {
        TCriticalSectionGuard lock(CodecListLock);
        openEncoders_.push_back(Ost);
    }
    // An audio encoder without variable frame size makes the sink deliver frames of exactly
    // frame_size samples. For example, a frame_size of 1024 gives 1024-sample frames.
    if (enc->codec_type == AVMEDIA_TYPE_AUDIO && !(Ost->Enc->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE))
        av::av_buffersink_set_frame_size(Feeder->Filter->Filter, enc->frame_size);
    job_.CheckOptionsUsed(Ost->Opts.get());
    // A bit rate between 1 and 999 is probably meant as kbit/s, so only a warning is logged.
    if (enc->bit_rate > 0 && enc->bit_rate < 1000)
        Logger()->Log(&job_, llWarning,
                      "The bitrate parameter is set too low. It takes bits/s as argument, not kbits/s");
    if (headersWritten_)
        return 0; // a reopened join encoder keeps the stream the header described
    // ExtraSize adds up the extradata bytes of every encoder opened before the headers.
    totals_.ExtraSize += enc->extradata_size;
    const int copied = av::avcodec_parameters_from_context(Ost->St->codecpar, enc);
    if (copied < 0)
        return copied;
    Ost->St->time_base = enc->time_base;
    return 0;
}

// The timing fields are reset for every input stream, including unused ones. A decoder is opened
// only when some encoded output needs it.
int32_t TTranscoder::InitInputStream(TInputStream* Ist, std::string& Error)
{
    Ist->NextPts = AV_NOPTS_VALUE;
    Ist->NextDts = AV_NOPTS_VALUE;
    Ist->IsStart = 1;
    if (!Ist->DecodingNeeded)
        return 0;
    if (!Ist->Dec) {
        Error = Format("Decoder (codec %s) not found for input stream #%d:%d",
                       av::avcodec_get_name(Ist->DecCtx->codec_id), Ist->FileIndex, Ist->St->index);
        return AVERROR(EINVAL);
    }
    // Unless the user set "threads", the decoder uses "auto".
    if (!av::av_dict_get(Ist->Opts.get(), "threads", nullptr, 0))
        av::av_dict_set(InOut(Ist->Opts), "threads", "auto", 0);
    const int result = av::avcodec_open2(Ist->DecCtx.get(), Ist->Dec, InOut(Ist->Opts));
    if (result < 0) {
        if (result == AVERROR_EXPERIMENTAL)
            job_.AbortCodecExperimental(Ist->Dec, false);
        Error = Format("Error while opening decoder for input stream #%d:%d", Ist->FileIndex, Ist->St->index);
        return result;
    }
    // openDecoders_ gets the stream only after a successful open, so a failed decoder is not in
    // the list.
    openDecoders_.push_back(Ist);
    job_.CheckOptionsUsed(Ist->Opts.get());
    return 0;
}

void TTranscoder::DiscardUnusedPrograms()
{
    for (int32_t i = 0; i < job_.InputFileCount(); ++i) {
        const AVFormatContext* context = job_.InputFiles[i]->Ctx.get();
        for (unsigned p = 0; p < context->nb_programs; ++p) {
            AVProgram* program = context->programs[p];
            bool unused = true;
            // A program is discarded only when every one of its streams is discarded. A program
            // with no streams keeps unused as true and is discarded too.
            for (unsigned s = 0; s < program->nb_stream_indexes && unused; ++s)
                unused = context->streams[program->stream_index[s]]->discard == AVDISCARD_ALL;
            program->discard = unused ? AVDISCARD_ALL : AVDISCARD_DEFAULT;
        }
    }
}

// All output contexts are described together in one SDP text of at most 16384 bytes. The result of
// av_sdp_create is not checked, and the text is trimmed before logging.
void TTranscoder::PrintSdp()
{
    std::vector<AVFormatContext*> contexts;
    for (int32_t i = 0; i < job_.OutputFileCount(); ++i)
        contexts.push_back(job_.OutputFile(i)->Ctx);
    char sdp[16384] = "";
    av::av_sdp_create(contexts.data(), static_cast<int>(contexts.size()), sdp, sizeof sdp);
    Logger()->Log(&job_, llInfo, std::string("SDP:\r\n") + Trim(sdp));
}

int32_t TTranscoder::OpenOutputFiles(std::string& error)
{
    // Join mode opens only the first output file. WriteStartTime is restamped before each open,
    // and a failure's text names the file.
    for (int32_t i = 0; i < (job_.JoinMode ? 1 : job_.OutputFileCount()); ++i) {
        TOutputFile* file = job_.OutputFile(i);
        job_.WriteStartTime = av::av_gettime();
        if (const int result = file->OpenFile(); result < 0) {
            error = GetErrorText(FromFFmpegFileName(file->Ctx->url), result);
            return result;
        }
    }
    return 0;
}

int32_t TTranscoder::WriteHeaders(std::string& Error)
{
    // Bitstream filters are initialised before any header, because they can change the codec
    // parameters and time base that the muxer writes.
    DiscardUnusedPrograms();
    for (int32_t i = 0; i < job_.OutputStreamCount(); ++i) {
        const int32_t result = InitBitstreamFilters(job_.OutputStream(i));
        if (result < 0)
            return result;
    }
    for (int32_t i = 0; i < (job_.JoinMode ? 1 : job_.OutputFileCount()); ++i) {
        TOutputFile* file = job_.OutputFile(i);
        // The interrupt callback and WriteStartTime are set right before each header is written.
        file->Ctx->interrupt_callback = job_.WriteInterruptCallback;
        job_.WriteStartTime = av::av_gettime();
        const int result = av::avformat_write_header(file->Ctx, InOut(file->Opts));
        if (result < 0) {
            Error = WriteFailureText(
                *file,
                GetErrorText(Format("Could not write header for output file #%d (incorrect codec parameters ?)", i),
                             result));
            // Any header failure is returned as EINVAL, whatever code the muxer gave.
            return AVERROR(EINVAL);
        }
    }
    // OpenEncoder reads this flag: once it is set, a reopened encoder no longer rewrites the
    // stream's parameters.
    headersWritten_ = true;
    // The SDP is printed only when there is at least one output and every output uses the "rtp"
    // muxer.
    bool allRtp = job_.OutputFileCount() > 0;
    for (int32_t i = 0; i < job_.OutputFileCount(); ++i)
        allRtp &= std::strcmp(job_.OutputFile(i)->Ctx->oformat->name, "rtp") == 0;
    if (allRtp)
        PrintSdp();
    return 0;
}

int32_t TTranscoder::InitBitstreamFilters(TOutputStream* Ost)
{
    AVBSFContext* bsf = Ost->BitstreamFilters.get();
    if (!bsf)
        return 0;
    // The filter's input takes the stream's current parameters and time base. After init, the
    // stream takes the filter's output time base and parameters, so the muxer sees the filtered
    // stream.
    int32_t result = av::avcodec_parameters_copy(bsf->par_in, Ost->St->codecpar);
    if (result < 0)
        return result;
    bsf->time_base_in = Ost->St->time_base;
    if ((result = av::av_bsf_init(bsf)) < 0) {
        job_.LastErrorText = GetErrorText(Format("Error initializing bitstream filter: %s", bsf->filter->name), result);
        return result;
    }
    StateOf(Ost).BsfReady = true;
    Ost->St->time_base = bsf->time_base_out;
    return av::avcodec_parameters_copy(Ost->St->codecpar, bsf->par_out);
}

void TTranscoder::DumpStreamMapping()
{
    // Join mode dumps only the first file, to match OpenOutputFiles and WriteHeaders.
    for (int32_t i = 0; i < (job_.JoinMode ? 1 : job_.OutputFileCount()); ++i)
        av::av_dump_format(job_.OutputFile(i)->Ctx, i, job_.OutputFile(i)->Ctx->url, 1);
    Logger()->Log(&job_, llInfo, "Stream mapping:");
    for (int32_t i = 0; i < job_.OutputStreamCount(); ++i) {
        const TOutputStream* ost = job_.OutputStream(i);
        if (!ost->AttachmentFilename.empty()) {
            Logger()->LogFmt(&job_, llInfo, "  File %s -> Stream #%d:%d", ost->AttachmentFilename.c_str(),
                             ost->FileIndex, ost->Index);
            continue;
        }
        // Streams with no source input stream get no mapping line.
        if (ost->SourceIndex < 0)
            continue;
        const TInputStream* ist = job_.InputStream(ost->SourceIndex);
        std::string line =
            Format("  Stream #%d:%d -> #%d:%d", ist->FileIndex, ist->St->index, ost->FileIndex, ost->Index);
        if (ost->StreamCopy)
            line += " (copy)";
        else
            line += Format(" (%s -> %s)", ist->Dec ? ist->Dec->name : "?", ost->Enc ? ost->Enc->name : "?");
        Logger()->Log(&job_, llInfo, line);
    }
}
