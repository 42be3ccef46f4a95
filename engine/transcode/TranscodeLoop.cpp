// The transcode loop: choose the output that is furthest behind, read a
// packet from the input that feeds it, decode it into the filter graphs or
// copy it, and take filtered frames to the encoders; then drain and finish.

#include <algorithm>

#include "engine/binding/AVCodecStubs.h"
#include "engine/binding/AVFilterStubs.h"
#include "engine/binding/AVFormatStubs.h"
#include "engine/binding/AVUtilStubs.h"
#include "engine/transcode/SubtitleCanvas.h"
#include "engine/transcode/TranscodeUtils.h"
#include "engine/transcode/Transcoder.h"
#include "platform/core/Strings.h"
#include "platform/core/Types.h"

namespace {

uint64_t NativeMask(const AVChannelLayout& Layout)
{
    // A layout in native order gives its channel mask; any other order gives 0, which the callers
    // treat as unknown.
    return Layout.order == AV_CHANNEL_ORDER_NATIVE ? Layout.u.mask : 0;
}

// The frame's layout, or the one guessed for its stream when the frame has
// none of its own; 0 when neither is known.
uint64_t GuessedLayoutMask(const TInputStream* Ist, const AVFrame* Frame)
{
    if (const uint64_t mask = NativeMask(Frame->ch_layout))
        return mask;
    const AVChannelLayout& guessed = Ist->DecCtx->ch_layout;
    return guessed.nb_channels == Frame->ch_layout.nb_channels ? NativeMask(guessed) : 0;
}

int32_t InputStreamIndex(const TCustomFFmpeg& Job, const TInputStream* Ist)
{
    // The job-wide input stream index, the file's first stream index plus the stream's index
    // within the file; SourceIndex is compared against this numbering.
    return Job.InputFiles[Ist->FileIndex]->IstIndex + Ist->St->index;
}

// Whether a gap of `delta` microseconds is a jump: past `seconds` either way,
// and for subtitles, whose next cue may come any time later, only backwards.
bool OutsideThreshold(int64_t delta, double seconds, bool subtitle)
{
    // With a threshold of 10 s, a delta of -11000000 counts for any stream, while +11000000 counts
    // only when subtitle is false.
    return delta < -seconds * AV_TIME_BASE || (delta > seconds * AV_TIME_BASE && !subtitle);
}

} // namespace

TTranscoder::TTranscoder(TCustomFFmpeg& Job) : job_(Job), hooks_(Job.VideoHooks()) {}

TTranscoder::~TTranscoder()
{
    // Both calls do nothing for lists that FinishRun already emptied.
    CloseEncoders();
    CloseDecoders();
    // The job's graph records point into the chains, which go with the transcoder.
    for (auto& [graph, chain] : chains_) {
        graph->Graph = nullptr;
        for (const auto& input : graph->Inputs)
            input->Filter = nullptr;
        for (const auto& output : graph->Outputs)
            output->Filter = nullptr;
    }
    chains_.clear();
    if (vstats_)
        std::fclose(vstats_);
    av::av_freep(&subtitleBuffer_);
}

void TranscodeJob(TCustomFFmpeg& Job)
{
    // One transcoder serves one run; its destructor closes what it opened when Transcode returns
    // or unwinds.
    TTranscoder transcoder(Job);
    transcoder.Transcode();
}

TOutputStreamState& TTranscoder::StateOf(const TOutputStream* Ost)
{
    // Per-output state lives in a vector indexed by the file's first output index plus the
    // stream's index in its file; it grows on first use, so a new index starts with default state.
    // A call with a higher index can resize and move the vector, so a returned reference should be
    // held only until the next call.
    const auto index = static_cast<size_t>(job_.OutputFile(Ost->FileIndex)->OstIndex + Ost->Index);
    if (index >= streamStates_.size())
        streamStates_.resize(index + 1);
    return streamStates_[index];
}

void TTranscoder::Transcode()
{
    job_.LastErrorText.clear();
    packet_.reset(av::av_packet_alloc());
    encoded_.reset(av::av_packet_alloc());
    // The loop reuses these two packets for reading and encoding, so they must exist before
    // set-up.
    if (!packet_ || !encoded_)
        job_.RaiseError("av_packet_alloc() failed");
    const int32_t result = TranscodeInit();
    if (result < 0) {
        // A set-up failure that left no text of its own gets one built from its error code.
        if (job_.LastErrorText.empty())
            job_.LastErrorText = GetErrorText("transcode_init() error", result) + ". " + ErrorLogHint;
        job_.RaiseError(job_.LastErrorText);
    }
    // Stopped during the set-up: nothing was written, and the empty outputs go.
    if (!headersWritten_)
        return;
    // A negative Duration takes the input's duration.
    if (job_.Duration < 0)
        job_.Duration = job_.InputDuration;
    const int64_t timerStart = av::av_gettime();
    // Timing starts at the first segment; in join mode only its streams are active at first.
    job_.SegmentIndex = 0;
    UpdateSegmentRange();
    RunLoop(timerStart);
    FinishRun(timerStart);
}

void TTranscoder::RunLoop(int64_t TimerStart)
{
    // Repeats one step at a time until a stop, no output still needing data, or a step error other
    // than end of file or try-again. That error's text is kept in loopFailure_ and raised by
    // CheckEveryStreamWritten, so the finish still runs.
    while (!job_.Aborted) {
        job_.PausePoint();
        if (job_.Aborted)
            break;
        const int64_t now = av::av_gettime();
        if (!NeedOutput()) {
            Logger()->Log(&job_, llVerbose, "No more output streams to write to, finishing.");
            break;
        }
        const int32_t result = TranscodeStep();
        if (result >= 0) {
            // Progress is reported only after a step that succeeded.
            PrintReport(job_.SegmentIndex, false, now, TimerStart);
        } else if (result != AVERROR_EOF && result != AVERROR(EAGAIN)) {
            loopFailure_ = GetErrorText("Error while filtering", result);
            Logger()->Log(&job_, llError, loopFailure_);
            break;
        }
    }
}

void TTranscoder::FinishRun(int64_t TimerStart)
{
    // Inputs that did not reach their end still have decoders holding frames; those of inputs at
    // their end drained already.
    for (int32_t i = 0; i < job_.InputStreamCount(); ++i) {
        TInputStream* ist = job_.InputStream(i);
        if (!job_.InputFiles[ist->FileIndex]->EofReached && ist->DecodingNeeded)
            DrainDecoder(ist);
    }
    // As at the end of the input, what the decoders gave reaches the encoders
    // before they drain: a stop before the first packet still has its pictures.
    ReapFilters(true);
    FlushEncoders();
    // A file whose end could not be written (a full disk) lacks what players
    // need to read it, an MP4 its index: the task fails, stopped or not, and
    // the file it made goes.
    std::string trailerFailure;
    // In join mode every segment writes into one output, so only the first file's trailer is
    // written.
    for (int32_t i = 0; i < (job_.JoinMode ? 1 : job_.OutputFileCount()); ++i) {
        const TOutputFile& file = *job_.OutputFile(i);
        AVFormatContext* context = file.Ctx;
        job_.WriteStartTime = av::av_gettime();
        int result = av::av_write_trailer(context);
        if (context->pb) {
            av::avio_flush(context->pb);
            // A trailer that reports success can still leave an I/O error on the context after the
            // flush, and that error counts too; only the first failure's text is kept.
            result = result < 0 ? result : context->pb->error;
        }
        if (result < 0 && trailerFailure.empty())
            trailerFailure = WriteFailureText(file, GetErrorText("av_write_trailer()", result) + ". " + ErrorLogHint);
    }
    PrintReport(-1, true, av::av_gettime(), TimerStart);
    // Codecs close before a trailer failure ends the task, so nothing stays open.
    CloseEncoders();
    CloseDecoders();
    if (!trailerFailure.empty())
        Fatal(trailerFailure);
    // A stop keeps what was converted, however little.
    if (!job_.Aborted)
        CheckEveryStreamWritten();
    job_.Finished = !job_.Aborted;
}

// Runs only after a run that was not stopped. A loop failure comes first; then each encoded or
// copied stream, attachments aside, is checked against the failures recorded for it and its
// source, and last the overall decode rate.
void TTranscoder::CheckEveryStreamWritten()
{
    if (!loopFailure_.empty())
        Fatal(loopFailure_);
    for (int32_t i = 0; i < job_.OutputStreamCount(); ++i) {
        const TOutputStream* ost = job_.OutputStream(i);
        const bool setOut = ost->AttachmentFilename.empty() && (ost->EncodingNeeded || ost->StreamCopy);
        if (!setOut)
            continue;
        const TInputStream* source = ost->SourceIndex >= 0 ? job_.InputStream(ost->SourceIndex) : nullptr;
        // A stream counts as written once anything was muxed for it, which chooses between the two
        // wordings of the error.
        const bool written = StateOf(ost).Muxed > 0;
        const std::string cause = failures_.CauseFor(ost, source, written);
        if (!cause.empty())
            Fatal(Format("Output stream #%d:%d (%s) %s: %s", ost->FileIndex, ost->Index,
                         av::av_get_media_type_string(ost->St->codecpar->codec_type),
                         written ? "was cut short" : "was not written", cause.c_str()));
    }
    if (const std::string cause = failures_.DecodeRateCause(); !cause.empty())
        Fatal(cause);
}

// One step: pick the output furthest behind, find the input that feeds it, read one packet and
// take what the filters then give. Returns 0 to go on, AVERROR_EOF when nothing is left to read,
// or another error.
int32_t TTranscoder::TranscodeStep()
{
    TOutputStream* ost = ChooseOutput();
    if (!ost) {
        // With no output chosen while some are only blocked by try-again, every flag clears and
        // the loop waits 10000 microseconds before trying again; otherwise no output can take
        // more.
        if (GotEagain()) {
            ResetEagain();
            av::av_usleep(10000);
            return 0;
        }
        Logger()->Log(&job_, llVerbose, "No more inputs to read from, finishing.");
        return AVERROR_EOF;
    }
    TInputStream* ist = nullptr;
    if (ost->Filter) {
        // A filtered output asks its graph, which either produced frames or ended (no input
        // chosen, so 0 comes back) or names the input it most wants.
        const int32_t result = TranscodeFromFilter(ost->Filter->Graph, ist);
        if (result < 0)
            return result;
        if (!ist)
            return 0;
    } else {
        if (ost->SourceIndex < 0)
            Fatal("Assertion failed: FFmpeg");
        ist = job_.InputStream(ost->SourceIndex);
    }
    const int32_t result = ProcessInput(ist->FileIndex);
    if (result == AVERROR(EAGAIN)) {
        // Only a try-again from the reader itself marks the output unavailable; the one returned
        // when a file finishes draining leaves file->Eagain at 0 and the output free.
        if (job_.InputFiles[ist->FileIndex]->Eagain)
            ost->Unavailable = 1;
        return 0;
    }
    if (result < 0)
        return result == AVERROR_EOF ? 0 : result;
    return ReapFilters(false);
}

TOutputStream* TTranscoder::ChooseOutput()
{
    // Picks the active output with the smallest mux DTS in microseconds, skipping unavailable and
    // finished ones. A stream with nothing muxed counts as 0 and so comes first; on a tie the
    // lowest index wins, since only a strictly smaller position replaces the choice. Returns null
    // when every active output is skipped.
    TOutputStream* chosen = nullptr;
    int64_t smallest = INT64_MAX;
    for (int32_t i = job_.FirstActiveStream; i <= job_.LastActiveStream; ++i) {
        TOutputStream* ost = job_.OutputStream(i);
        if (ost->Unavailable || ost->Finished)
            continue;
        const int64_t dts = StateOf(ost).MuxDts;
        const int64_t position = dts == AV_NOPTS_VALUE ? 0 : av::av_rescale_q(dts, ost->St->time_base, AV_TIME_BASE_Q);
        if (position < smallest) {
            smallest = position;
            chosen = ost;
        }
    }
    return chosen;
}

bool TTranscoder::NeedOutput()
{
    // True while some active stream still has room. A stream at its frame limit closes every
    // stream of its file; finished streams and those whose file reached its size limit, measured
    // as the current write position, are passed over.
    for (int32_t i = job_.FirstActiveStream; i <= job_.LastActiveStream; ++i) {
        TOutputStream* ost = job_.OutputStream(i);
        TOutputFile* file = FileOf(ost);
        AVIOContext* io = file->Ctx->pb;
        const bool sizeReached =
            io && file->LimitFilesize && static_cast<uint64_t>(av::avio_seek(io, 0, SEEK_CUR)) >= file->LimitFilesize;
        if (ost->Finished || sizeReached)
            continue;
        if (ost->FrameNumber < ost->MaxFrames)
            return true;
        for (unsigned j = 0; j < file->Ctx->nb_streams; ++j)
            CloseOutputStream(job_.OutputStream(file->OstIndex + j));
    }
    return false;
}

bool TTranscoder::GotEagain() const
{
    for (int32_t i = job_.FirstActiveStream; i <= job_.LastActiveStream; ++i)
        if (job_.OutputStream(i)->Unavailable)
            return true;
    return false;
}

void TTranscoder::ResetEagain()
{
    // The flags of every input file clear, but only those of the active outputs.
    for (int32_t i = 0; i < job_.InputFileCount(); ++i)
        job_.InputFiles[i]->Eagain = 0;
    for (int32_t i = job_.FirstActiveStream; i <= job_.LastActiveStream; ++i)
        job_.OutputStream(i)->Unavailable = 0;
}

int32_t TTranscoder::TranscodeFromFilter(TFilterGraph* Graph, TInputStream*& Chosen)
{
    Chosen = nullptr;
    // A frame from the graph, or its end, is reaped at once, the end also closing the graph's
    // outputs. On try-again the readable input with most failed buffer requests is returned
    // through Chosen; when none qualifies, the graph's outputs are marked unavailable.
    int32_t result = av::avfilter_graph_request_oldest(Graph->Graph);
    if (result >= 0)
        return ReapFilters(true);
    if (result == AVERROR_EOF) {
        result = ReapFilters(true);
        for (const auto& output : Graph->Outputs)
            CloseOutputStream(output->Ost);
        return result;
    }
    if (result != AVERROR(EAGAIN))
        return result;
    int requestsMax = 0;
    for (const auto& input : Graph->Inputs) {
        TInputStream* ist = input->Ist;
        const TInputFile* file = job_.InputFile(ist->FileIndex);
        if (file->Eagain || file->EofReached)
            continue;
        const int requests = av::av_buffersrc_get_nb_failed_requests(input->Filter);
        // Strictly greater: an input with 0 failed requests is never chosen, and among equal
        // counts the first wins.
        if (requests > requestsMax) {
            requestsMax = requests;
            Chosen = ist;
        }
    }
    if (!Chosen)
        for (const auto& output : Graph->Outputs)
            output->Ost->Unavailable = 1;
    return 0;
}

int32_t TTranscoder::ProcessInput(int32_t FileIndex)
{
    // Reads one packet of input FileIndex and routes it. Returns 0 to go on, or AVERROR(EAGAIN)
    // when the reader asked to try again or the file has just finished draining; a read error that
    // EndsTask accepts ends the task instead.
    TInputFile* file = job_.InputFile(FileIndex);
    job_.ReadStartTime = av::av_gettime();
    int result = av::av_read_frame(file->Ctx.get(), packet_.get());
    if (result == AVERROR(EAGAIN)) {
        file->Eagain = 1;
        return result;
    }
    if (result < 0) {
        // A read error other than the end is logged and recorded against every stream of the file,
        // which is then handled as ended.
        if (result != AVERROR_EOF) {
            const std::string text = GetErrorText(file->Ctx->url, result);
            if (EndsTask(result))
                Fatal(text);
            Logger()->Log(&job_, llError, text);
            for (int32_t s = 0; s < file->NbStreams; ++s)
                failures_.NoteInput(job_.InputStream(file->IstIndex + s), text);
        }
        // In join mode every input but the last switches to the next segment at its end.
        if (job_.JoinMode && FileIndex < job_.InputFileCount() - 1) {
            file->EofReached = 1;
            JoinSwitch(FileIndex);
            return 0;
        }
        // While a decoder still yields frames the file is not marked ended and is read again on a
        // later step; it is marked only once all its decoders have drained.
        if (!EndOfInput(FileIndex))
            return 0;
        file->EofReached = 1;
        return AVERROR(EAGAIN);
    }
    if (job_.DoPktDump)
        av::av_pkt_dump_log2(nullptr, AV_LOG_DEBUG, packet_.get(), job_.DoHexDump,
                             file->Ctx->streams[packet_->stream_index]);
    // A stream that appeared after the file was opened has no input stream; its packets are
    // skipped, with one warning each time a higher stream index shows up.
    if (packet_->stream_index >= file->NbStreams) {
        if (packet_->stream_index >= file->NbStreamsWarn) {
            const AVStream* st = file->Ctx->streams[packet_->stream_index];
            const std::string dts =
                packet_->dts == AV_NOPTS_VALUE ? "NOPTS" : Format("%.6g", packet_->dts * av_q2d(st->time_base));
            av::av_log(nullptr, AV_LOG_WARNING, "New %s stream %d:%d at pos:%lld and DTS:%ss\n",
                       av::av_get_media_type_string(st->codecpar->codec_type), FileIndex, packet_->stream_index,
                       static_cast<long long>(packet_->pos), dts.c_str());
            file->NbStreamsWarn = packet_->stream_index + 1;
        }
    } else if (TInputStream* ist = job_.InputStream(file->IstIndex + packet_->stream_index); !ist->Discard) {
        // A packet that will be used clears the try-again flags, giving blocked outputs another
        // chance.
        ResetEagain();
        AdjustPacketTimestamps(file, ist, packet_.get());
        if (packet_->pts != AV_NOPTS_VALUE)
            Sub2VideoHeartbeat(job_, ist, packet_->pts);
        result = OutputPacket(ist, packet_.get());
        if (result < 0)
            ReportDecodeError(ist, result);
    }
    // Every packet read is released here, used or not.
    av::av_packet_unref(packet_.get());
    return 0;
}

// The file ends once every decoder reported its own end. Until then each call
// drains one frame and the reader gets another try, as the tool's does: a
// damaged file whose reader failed once may still go on.
bool TTranscoder::EndOfInput(int32_t FileIndex)
{
    const TInputFile* file = job_.InputFile(FileIndex);
    for (int32_t s = 0; s < file->NbStreams; ++s) {
        TInputStream* ist = job_.InputStream(file->IstIndex + s);
        // A decoder still yielding a frame means the file is not finished. Otherwise the copied
        // and subtitle outputs of this stream close, since nothing more will come for them.
        if (ist->DecodingNeeded && OutputPacket(ist, nullptr) > 0)
            return false;
        for (int32_t i = job_.FirstActiveStream; i <= job_.LastActiveStream; ++i) {
            TOutputStream* ost = job_.OutputStream(i);
            if (ost->SourceIndex == file->IstIndex + s &&
                (ost->StreamCopy || ost->St->codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE))
                CloseOutputStream(ost);
        }
    }
    return true;
}

void TTranscoder::DrainDecoder(TInputStream* Ist)
{
    // Feeds null packets until Decode yields no more: it returns 1 per frame while draining, then
    // 0, or an error.
    while (OutputPacket(Ist, nullptr) > 0) {}
}

void TTranscoder::AdjustPacketTimestamps(TInputFile* File, TInputStream* Ist, AVPacket* Packet)
{
    // Three stages in order: a wrap correction near the file start, then the file's offset and the
    // stream's scale applied to both timestamps, then, unless timestamps are copied, discontinuity
    // handling. The file's LastDts follows the last packet that kept a DTS.
    AVStream* st = Ist->St;
    const AVFormatContext* context = File->Ctx.get();
    if (!Ist->WrapCorrectionDone && context->start_time != AV_NOPTS_VALUE && st->pts_wrap_bits < 64) {
        if (Ist->NextDts == AV_NOPTS_VALUE && File->TsOffset == -context->start_time &&
            (context->iformat->flags & AVFMT_TS_DISCONT))
            CorrectStartTime(File);
        const int64_t start = av::av_rescale_q(context->start_time, AV_TIME_BASE_Q, st->time_base);
        // The flag stays set only if this packet needed no wrap; a packet that did clears it, so
        // the next packet is checked too.
        Ist->WrapCorrectionDone = 1;
        // A wrap one turn past the start that 64-bit timestamps cannot hold
        // never happens: NUT, for one, declares 63 bits, and taking 2^63 off
        // its first timestamp made every one invalid.
        const int64_t wrap = st->pts_wrap_bits < 63 ? int64_t(1) << st->pts_wrap_bits : 0;
        // With 33 wrap bits the wrap is 8589934592: given a start of 900000, any timestamp above
        // 900000 + 4294967296 is taken as from before the wrap and loses 8589934592. The start <=
        // INT64_MAX - wrap test keeps start + wrap from overflowing.
        if (wrap && start <= INT64_MAX - wrap)
            for (int64_t* ts : {&Packet->dts, &Packet->pts})
                if (*ts != AV_NOPTS_VALUE && *ts > start + wrap / 2) {
                    *ts -= wrap;
                    Ist->WrapCorrectionDone = 0;
                }
    }
    // TsOffset is in microseconds, so it goes into the stream's time base before being added;
    // TsScale then multiplies the sum.
    const int64_t offset = av::av_rescale_q(File->TsOffset, AV_TIME_BASE_Q, st->time_base);
    for (int64_t* ts : {&Packet->dts, &Packet->pts})
        if (*ts != AV_NOPTS_VALUE)
            *ts = Round((*ts + offset) * static_cast<long double>(Ist->TsScale));
    // Without a DTS there is nothing to compare, and LastDts keeps its value.
    if (Packet->dts == AV_NOPTS_VALUE)
        return;
    if (!job_.CopyTs) {
        if (Ist->NextDts == AV_NOPTS_VALUE)
            CorrectFirstPacketDiscontinuity(File, Ist, Packet);
        else
            CorrectDiscontinuity(File, Ist, Packet);
    }
    if (Packet->dts != AV_NOPTS_VALUE)
        File->LastDts = av::av_rescale_q(Packet->dts, st->time_base, AV_TIME_BASE_Q);
}

// The file's start time may come from a stream the job does not use; the
// output then starts at the earliest stream it does use.
void TTranscoder::CorrectStartTime(TInputFile* File)
{
    int64_t earliest = INT64_MAX;
    for (int32_t s = 0; s < File->NbStreams; ++s) {
        const TInputStream* ist = job_.InputStream(File->IstIndex + s);
        if (ist->Discard || ist->St->discard == AVDISCARD_ALL || ist->St->start_time == AV_NOPTS_VALUE)
            continue;
        earliest = std::min(earliest, av::av_rescale_q(ist->St->start_time, ist->St->time_base, AV_TIME_BASE_Q));
    }
    const int64_t start = File->Ctx->start_time;
    // Only a later start moves the offset: with a file start of 0 and the earliest used stream at
    // 1.5 s, TsOffset becomes -1500000.
    if (earliest == INT64_MAX || earliest <= start)
        return;
    av::av_log(nullptr, AV_LOG_VERBOSE, "Correcting start time by %lld\n", static_cast<long long>(earliest - start));
    File->TsOffset = -earliest;
}

// A stream's first packet has no time of its own to follow, so it is held
// to the file's latest packet: the first time stamps of a damaged stream, far
// from the others, move the offset as a jump inside the stream does instead of
// putting the whole stream that far away. Sparse subtitles are left alone.
void TTranscoder::CorrectFirstPacketDiscontinuity(TInputFile* file, const TInputStream* ist, AVPacket* packet)
{
    const AVMediaType type = ist->St->codecpar->codec_type;
    if (!(file->Ctx->iformat->flags & AVFMT_TS_DISCONT) || (type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO))
        return;
    // The delta is measured against the file's latest DTS in microseconds, not the stream's own.
    const int64_t delta = av::av_rescale_q(packet->dts, ist->St->time_base, AV_TIME_BASE_Q) - file->LastDts;
    if (OutsideThreshold(delta, job_.DtsDeltaThreshold, false))
        MoveOffset(file, ist, packet, delta);
}

void TTranscoder::CorrectDiscontinuity(TInputFile* File, TInputStream* Ist, AVPacket* Packet)
{
    // For formats that allow discontinuities, a jump moves the file's offset; for all others a DTS
    // or PTS too far from the expected next DTS is dropped to NOPTS, the error threshold deciding.
    const AVStream* st = Ist->St;
    const bool subtitle = st->codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE;
    const int64_t delta = av::av_rescale_q(Packet->dts, st->time_base, AV_TIME_BASE_Q) - Ist->NextDts;
    if (File->Ctx->iformat->flags & AVFMT_TS_DISCONT) {
        const int64_t dtsUs = av::av_rescale_q(Packet->dts, st->time_base, AV_TIME_BASE_Q);
        // A packet more than a tenth of a second behind what the stream has
        // reached jumped back. Until a picture comes out, a video stream has
        // reached only its last packet: the output's start that stands for
        // its picture lies after every packet an input seek lands on.
        const bool pictureOut = st->codecpar->codec_type != AVMEDIA_TYPE_VIDEO || Ist->FrameCount > 0;
        const int64_t reached = pictureOut ? std::max(Ist->Pts, Ist->Dts) : Ist->Dts;
        // A packet at 5.0 s when the stream has reached 5.2 s gives 5.0 + 0.1 < 5.2, a jump back
        // even inside the threshold.
        if (OutsideThreshold(delta, job_.DtsDeltaThreshold, subtitle) || dtsUs + AV_TIME_BASE / 10 < reached)
            MoveOffset(File, Ist, Packet, delta);
        return;
    }
    if (OutsideThreshold(delta, job_.DtsErrorThreshold, subtitle)) {
        Logger()->LogFmt(&job_, llWarning, "DTS %lld, next:%lld st:%d invalid dropping",
                         static_cast<long long>(Packet->dts), static_cast<long long>(Ist->NextDts),
                         Packet->stream_index);
        Packet->dts = AV_NOPTS_VALUE;
    }
    if (Packet->pts != AV_NOPTS_VALUE &&
        OutsideThreshold(av::av_rescale_q(Packet->pts, st->time_base, AV_TIME_BASE_Q) - Ist->NextDts,
                         job_.DtsErrorThreshold, subtitle)) {
        Logger()->LogFmt(&job_, llWarning, "PTS %lld, next:%lld invalid dropping st:%d",
                         static_cast<long long>(Packet->pts), static_cast<long long>(Ist->NextDts),
                         Packet->stream_index);
        Packet->pts = AV_NOPTS_VALUE;
    }
}

// Takes a jump of `delta` microseconds out of the file's offset, this packet included.
void TTranscoder::MoveOffset(TInputFile* file, const TInputStream* ist, AVPacket* packet, int64_t delta)
{
    file->TsOffset -= delta;
    Logger()->LogFmt(&job_, llDebug, "timestamp discontinuity %lld, new offset= %lld", static_cast<long long>(delta),
                     static_cast<long long>(file->TsOffset));
    // The same delta, in the stream's time base, moves this packet too: 2000000 microseconds at a
    // time base of 1/90000 is 180000.
    const int64_t shift = av::av_rescale_q(delta, AV_TIME_BASE_Q, ist->St->time_base);
    packet->dts -= shift;
    if (packet->pts != AV_NOPTS_VALUE)
        packet->pts -= shift;
}

int32_t TTranscoder::OutputPacket(TInputStream* Ist, const AVPacket* Packet)
{
    // Keeps the stream's current and next DTS and PTS in microseconds, then decodes the packet or
    // advances an undecoded stream's timing, and copies the packet to every active output that
    // takes it unencoded. A null packet drains, and Decode's result comes back, 1 while frames
    // still come.
    const AVStream* st = Ist->St;
    if (!Ist->SawFirstTs) {
        // On the first call the DTS starts before zero by the decoder's B-frame delay: 2 delayed
        // frames at 25 fps give -80000. An undecoded stream also moves by its first packet's PTS.
        Ist->Dts = st->avg_frame_rate.num
            ? -Round(Ist->DecCtx->has_b_frames * AV_TIME_BASE / static_cast<long double>(av_q2d(st->avg_frame_rate)))
            : 0;
        Ist->Pts = 0;
        if (Packet && Packet->pts != AV_NOPTS_VALUE && !Ist->DecodingNeeded) {
            Ist->Dts += av::av_rescale_q(Packet->pts, st->time_base, AV_TIME_BASE_Q);
            Ist->Pts = Ist->Dts;
        }
        Ist->SawFirstTs = 1;
    }
    if (Ist->NextDts == AV_NOPTS_VALUE)
        Ist->NextDts = Ist->Dts;
    if (Ist->NextPts == AV_NOPTS_VALUE)
        Ist->NextPts = Ist->Pts;
    if (Packet && Packet->dts != AV_NOPTS_VALUE) {
        Ist->NextDts = Ist->Dts = av::av_rescale_q(Packet->dts, st->time_base, AV_TIME_BASE_Q);
        // Decoded video takes its PTS from the decoder's frames; every other stream takes the
        // packet's DTS as its PTS too.
        if (st->codecpar->codec_type != AVMEDIA_TYPE_VIDEO || !Ist->DecodingNeeded)
            Ist->NextPts = Ist->Pts = Ist->Dts;
    }
    int32_t result = 0;
    if (Ist->DecodingNeeded) {
        // Decoding starts from the expected next times, which Decode and the frame handlers then
        // move on.
        Ist->Pts = Ist->NextPts;
        Ist->Dts = Ist->NextDts;
        result = Decode(Ist, Packet);
        if (result < 0)
            return result;
    } else {
        AdvanceUndecoded(Ist, Packet);
    }
    if (!Packet)
        return result;
    // Copying goes to each active output whose source is this stream, still running and past its
    // file's start time; encoded outputs get their frames through the filters.
    for (int32_t i = job_.FirstActiveStream; i <= job_.LastActiveStream; ++i) {
        TOutputStream* ost = job_.OutputStream(i);
        if (CheckOutputConstraints(Ist, ost) && !ost->EncodingNeeded)
            DoStreamCopy(Ist, ost, Packet);
    }
    return 0;
}

void TTranscoder::AdvanceUndecoded(TInputStream* Ist, const AVPacket* Packet)
{
    // Moves an undecoded stream on by one packet: audio by frame_size samples, 1024 at 48000 Hz
    // giving 21333 microseconds; video by the packet's duration or else one frame at the average,
    // then real, frame rate, 40000 at 25 fps. Other types keep NextDts.
    RateEmulate(Ist);
    Ist->Dts = Ist->NextDts;
    const AVCodecParameters* par = Ist->St->codecpar;
    if (par->codec_type == AVMEDIA_TYPE_AUDIO && par->sample_rate > 0) {
        Ist->NextDts += AV_TIME_BASE * int64_t(par->frame_size) / par->sample_rate;
    } else if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
        if (Packet && Packet->duration) {
            Ist->NextDts += av::av_rescale_q(Packet->duration, Ist->St->time_base, AV_TIME_BASE_Q);
        } else {
            const AVRational rate = Ist->St->avg_frame_rate.num ? Ist->St->avg_frame_rate : Ist->St->r_frame_rate;
            if (rate.num)
                Ist->NextDts += av::av_rescale_q(1, av_inv_q(rate), AV_TIME_BASE_Q);
        }
    }
    Ist->Pts = Ist->Dts;
    Ist->NextPts = Ist->NextDts;
}

int32_t TTranscoder::Decode(TInputStream* Ist, const AVPacket* Packet)
{
    // Sends one packet, or a null one to drain, and passes each frame to the video or audio
    // handler. Returns an error, 0 once the packet was taken, or 1 for a frame produced while
    // draining, so each draining call gives one frame. A stream already in drained_ returns 0 at
    // once when drained again.
    AVCodecContext* dec = Ist->DecCtx.get();
    if (dec->codec_type == AVMEDIA_TYPE_SUBTITLE) {
        if (Packet)
            return TranscodeSubtitles(Ist, Packet);
        Sub2VideoFlush(job_, Ist);
        return 0;
    }
    if (!Packet && drained_.count(Ist))
        return 0;
    if (!Ist->DecodedFrame)
        Ist->DecodedFrame.reset(av::av_frame_alloc());
    if (!Ist->DecodedFrame)
        return AVERROR(ENOMEM);
    const bool video = dec->codec_type == AVMEDIA_TYPE_VIDEO;
    int64_t duration = 0;
    // One picture's duration in microseconds, from the packet or the decoder's frame rate, later
    // added to the next PTS and DTS.
    if (video) {
        if (Packet && Packet->duration)
            duration = av::av_rescale_q(Packet->duration, Ist->St->time_base, AV_TIME_BASE_Q);
        else if (dec->framerate.num && dec->framerate.den)
            duration = av::av_rescale_q(1, av_inv_q(dec->framerate), AV_TIME_BASE_Q);
    }
    // A damaged end: a draining decoder may fail and still hold pictures, and
    // only its own end lets the filters, and so the task, finish.
    const auto fails = [this, Ist, Packet](int error) {
        if (Packet)
            return true;
        ReportDecodeError(Ist, error);
        return false;
    };
    // A send that returns EOF means the decoder was already drained, and EAGAIN that frames must
    // be taken first; both go on to receiving.
    int result = av::avcodec_send_packet(dec, Packet);
    if (result < 0 && result != AVERROR_EOF && result != AVERROR(EAGAIN) && fails(result))
        return result;
    for (;;) {
        result = av::avcodec_receive_frame(dec, Ist->DecodedFrame.get());
        // A draining decoder that asks for more has nothing left either.
        if (result == AVERROR(EAGAIN) && Packet)
            break;
        // While draining, end of file and try-again both mean an empty decoder: it is recorded as
        // drained, and each of its filter inputs is told the end.
        if (result == AVERROR_EOF || result == AVERROR(EAGAIN)) {
            drained_.insert(Ist);
            SendEndToFilters(Ist);
            break;
        }
        if (result < 0) {
            // While draining an error is reported and receiving goes on; with a packet it is
            // returned.
            if (fails(result))
                return result;
            continue;
        }
        failures_.NoteDecoded(Ist);
        if (video && !Ist->WholePictures.Passes(*dec, *Ist->DecodedFrame)) {
            failures_.NoteWithheld(Ist);
            av::av_frame_unref(Ist->DecodedFrame.get());
            continue;
        }
        // A frame without a time of its own follows the one before it, also
        // within one packet that holds several.
        Ist->Pts = Ist->NextPts;
        Ist->Dts = Ist->NextDts;
        result = video ? DecodeVideoFrame(Ist, Ist->DecodedFrame.get(), duration)
                       : DecodeAudioFrame(Ist, Ist->DecodedFrame.get());
        av::av_frame_unref(Ist->DecodedFrame.get());
        if (result < 0)
            return result;
        if (!Packet)
            return 1;
    }
    // With a packet the next video DTS moves by one picture; without a known DTS or duration it
    // becomes unknown.
    if (video && Packet) {
        if (Ist->Dts != AV_NOPTS_VALUE && duration)
            Ist->NextDts += duration;
        else
            Ist->NextDts = AV_NOPTS_VALUE;
    }
    return 0;
}

bool TTranscoder::EndsTask(int32_t error) const
{
    // A reader or decoder short of memory loses what it was given: that is no
    // damage to skip over but a task that cannot be done here.
    return job_.ExitOnError || error == AVERROR(ENOMEM);
}

void TTranscoder::ReportDecodeError(const TInputStream* Ist, int32_t Error)
{
    // The error is logged and recorded against the stream unless it ends the task.
    const std::string text = Format("Error while decoding stream #%d:%d: %s", Ist->FileIndex, Ist->St->index,
                                    GetErrorText("", Error).c_str());
    if (EndsTask(Error))
        Fatal(text);
    Logger()->Log(&job_, llError, text);
    failures_.NoteDecodeFailure(Ist, text);
}

int32_t TTranscoder::DecodeVideoFrame(TInputStream* Ist, AVFrame* Frame, int64_t Duration)
{
    if (Ist->TopFieldFirst >= 0)
        Frame->top_field_first = Ist->TopFieldFirst;
    // The frame takes the decoder's best-effort timestamp when present, else the stream's current
    // PTS; the next PTS then moves by the picture's duration.
    if (Frame->best_effort_timestamp != AV_NOPTS_VALUE) {
        Frame->pts = Frame->best_effort_timestamp;
        Ist->NextPts = Ist->Pts = av::av_rescale_q(Frame->pts, Ist->St->time_base, AV_TIME_BASE_Q);
    } else if (Ist->Pts != AV_NOPTS_VALUE) {
        // A packet without a time of its own, as the last of an MPEG program
        // stream or any of a raw H.264 stream: its picture follows the one
        // before instead of reaching the filters and the muxer without one.
        Frame->pts = av::av_rescale_q(Ist->Pts, AV_TIME_BASE_Q, Ist->St->time_base);
    }
    if (Duration)
        Ist->NextPts += Duration;
    // The frame count rises before the hook sees it, so the first frame is number 1.
    hooks_.PreProcessVideoFrame(Frame, ++Ist->FrameCount, Ist->Pts);
    RateEmulate(Ist);
    // An aspect ratio set on the stream overrides the frame's own.
    if (Ist->St->sample_aspect_ratio.num)
        Frame->sample_aspect_ratio = Ist->St->sample_aspect_ratio;
    // A change of size or pixel format is logged and remembered; the graphs are rebuilt only when
    // ReinitFilters is set.
    if (Frame->width != Ist->ResampleWidth || Frame->height != Ist->ResampleHeight ||
        Frame->format != Ist->ResamplePixFmt) {
        const char* from = av::av_get_pix_fmt_name(static_cast<AVPixelFormat>(Ist->ResamplePixFmt));
        const char* to = av::av_get_pix_fmt_name(static_cast<AVPixelFormat>(Frame->format));
        Logger()->LogFmt(&job_, llInfo, "Input stream #%d:%d frame changed from size:%dx%d fmt:%s to size:%dx%d fmt:%s",
                         Ist->FileIndex, Ist->St->index, Ist->ResampleWidth, Ist->ResampleHeight, from ? from : "none",
                         Frame->width, Frame->height, to ? to : "none");
        Ist->ResampleWidth = Frame->width;
        Ist->ResampleHeight = Frame->height;
        Ist->ResamplePixFmt = Frame->format;
        if (Ist->ReinitFilters)
            ReconfigureGraphsOf(Ist);
    }
    return SendToFilters(Ist, Frame);
}

int32_t TTranscoder::DecodeAudioFrame(TInputStream* Ist, AVFrame* Frame)
{
    // An invalid sample rate returns an error, while a frame without samples ends the task.
    if (Frame->sample_rate <= 0) {
        av::av_log(nullptr, AV_LOG_ERROR, "Sample rate %d invalid\n", Frame->sample_rate);
        return AVERROR_INVALIDDATA;
    }
    if (Frame->nb_samples < 1)
        Fatal(Format("the decoder \"%s\" return bad result.", Ist->Dec->name));
    CallAudioHook(job_.OnAudioInputHook, Frame, Ist->Pts);
    RateEmulate(Ist);
    const int32_t channels = Frame->ch_layout.nb_channels;
    // 0 when neither the frame nor the decoder knows the layout.
    uint64_t mask = GuessedLayoutMask(Ist, Frame);
    // Unlike video, any change of sample format, rate, channel count or layout always rebuilds the
    // graphs; an unknown layout is guessed first, and the task ends when that fails.
    if (Frame->format != Ist->ResampleSampleFmt || Frame->sample_rate != Ist->ResampleSampleRate ||
        channels != Ist->ResampleChannels || mask != Ist->ResampleChannelLayout) {
        if (!mask) {
            if (!GuessInputChannelLayout(Ist, Ist->FileIndex))
                Fatal(Format("Unable to find default channel layout for Input Stream #%d.%d", Ist->FileIndex,
                             Ist->St->index));
            mask = GuessedLayoutMask(Ist, Frame);
        }
        Logger()->LogFmt(
            &job_, llInfo, "Input stream #%d:%d frame changed from rate:%d fmt:%s ch:%d to rate:%d fmt:%s ch:%d",
            Ist->FileIndex, Ist->St->index, Ist->ResampleSampleRate,
            av::av_get_sample_fmt_name(static_cast<AVSampleFormat>(Ist->ResampleSampleFmt)), Ist->ResampleChannels,
            Frame->sample_rate, av::av_get_sample_fmt_name(static_cast<AVSampleFormat>(Frame->format)), channels);
        Ist->ResampleSampleFmt = Frame->format;
        Ist->ResampleSampleRate = Frame->sample_rate;
        Ist->ResampleChannels = channels;
        Ist->ResampleChannelLayout = mask;
        ReconfigureGraphsOf(Ist);
    }
    // The filters were set up with the guessed layout: the frame says the same.
    if (mask && Frame->ch_layout.order != AV_CHANNEL_ORDER_NATIVE) {
        av::av_channel_layout_uninit(&Frame->ch_layout);
        av::av_channel_layout_from_mask(&Frame->ch_layout, mask);
    }
    AVRational timeBase = Ist->St->time_base;
    int64_t pts = Frame->pts;
    // A frame with its own time sets all four stream times; otherwise the stream's DTS, already in
    // microseconds, stands in.
    if (pts != AV_NOPTS_VALUE) {
        Ist->Dts = Ist->NextDts = Ist->Pts = Ist->NextPts = av::av_rescale_q(pts, timeBase, AV_TIME_BASE_Q);
    } else {
        pts = Ist->Dts;
        timeBase = AV_TIME_BASE_Q;
    }
    // The next frame, when it has no time of its own, starts where this one ends.
    const int64_t span = AV_TIME_BASE * int64_t(Frame->nb_samples) / Frame->sample_rate;
    Ist->NextPts += span;
    Ist->NextDts += span;
    const AVRational sampleBase{1, Frame->sample_rate};
    // The time goes into a 1/sample_rate base through av_rescale_delta, whose last value kept in
    // FilterInRescaleDeltaLast keeps consecutive frames contiguous despite rounding.
    Frame->pts =
        av::av_rescale_delta(timeBase, pts, sampleBase, Frame->nb_samples, &Ist->FilterInRescaleDeltaLast, sampleBase);
    return SendToFilters(Ist, Frame);
}

void TTranscoder::ReconfigureGraphsOf(TInputStream* Ist)
{
    // Rebuilds each graph that reads this stream, ending the task on failure. For audio encoders
    // without variable frame size, each output sink again gets the encoder's frame size so frames
    // reach it in the size it needs.
    for (const auto& graph : job_.FilterGraphs) {
        if (!InputStreamInFilterGraph(graph.get(), Ist))
            continue;
        if (ConfigureFilterGraph(graph.get()) < 0)
            Fatal("Error reinitializing filters!");
        for (const auto& output : graph->Outputs) {
            const TOutputStream* ost = output->Ost;
            if (ost->EncCtx->codec_type == AVMEDIA_TYPE_AUDIO && ost->Enc &&
                !(ost->Enc->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE))
                av::av_buffersink_set_frame_size(output->Filter, ost->EncCtx->frame_size);
        }
    }
}

int32_t TTranscoder::SendToFilters(TInputStream* Ist, AVFrame* Frame)
{
    for (const TInputFilter* source : Ist->Filters) {
        if (!Frame->sample_aspect_ratio.num)
            Frame->sample_aspect_ratio = Ist->St->sample_aspect_ratio;
        // KEEP_REF leaves the frame with the caller, which unreferences it afterwards. An input
        // that already ended returns AVERROR_EOF and is passed over; any other failure ends the
        // task.
        const int result = av::av_buffersrc_add_frame_flags(source->Filter, Frame,
                                                            AV_BUFFERSRC_FLAG_KEEP_REF | AV_BUFFERSRC_FLAG_PUSH);
        if (result < 0 && result != AVERROR_EOF)
            Fatal("Failed to inject frame into filter network");
    }
    return 0;
}

void TTranscoder::SendEndToFilters(TInputStream* Ist)
{
    for (const TInputFilter* source : Ist->Filters) {
        // A null frame tells each filter input of the stream that no more frames come.
        const int result = av::av_buffersrc_add_frame_flags(source->Filter, nullptr, AV_BUFFERSRC_FLAG_PUSH);
        if (result < 0 && result != AVERROR_EOF)
            Fatal("Failed to inject frame into filter network");
    }
}

void TTranscoder::CloseEncoders()
{
    // Runs under CodecListLock and empties the list, so a second call, as from the destructor
    // after FinishRun, closes nothing again.
    TCriticalSectionGuard lock(CodecListLock);
    for (TOutputStream* ost : openEncoders_) {
        av::av_freep(&ost->EncCtx->stats_in);
        av::avcodec_close(ost->EncCtx);
        ost->EncoderOpened = 0;
    }
    openEncoders_.clear();
}

void TTranscoder::CloseDecoders()
{
    // Same scheme as for the encoders; DecoderClosed records the close on the stream.
    TCriticalSectionGuard lock(CodecListLock);
    for (TInputStream* ist : openDecoders_) {
        av::avcodec_close(ist->DecCtx.get());
        ist->DecoderClosed = 1;
    }
    openDecoders_.clear();
}

bool TTranscoder::CheckOutputConstraints(TInputStream* Ist, TOutputStream* Ost)
{
    // True when the output reads from this stream, is not finished and, if its file has a start
    // time, the stream's PTS has reached it; a start of 0 or NOPTS sets no limit.
    if (Ost->SourceIndex != InputStreamIndex(job_, Ist) || Ost->Finished)
        return false;
    const int64_t start = FileOf(Ost)->StartTime;
    return !(start && start != AV_NOPTS_VALUE && Ist->Pts < start);
}
