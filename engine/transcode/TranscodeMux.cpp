// Muxing and the progress report: time-stamp clipping, the frame limit,
// bitstream filters, interleaved writing under the write time-out, and the
// throttled report that reaches the encoder's progress event.

#include <algorithm>
#include <cmath>

#include "engine/binding/AVCodecStubs.h"
#include "engine/binding/AVFormatStubs.h"
#include "engine/binding/AVUtilStubs.h"
#include "engine/transcode/FFVideoSync.h"
#include "engine/transcode/Transcoder.h"
#include "platform/core/Strings.h"
#include "platform/core/Types.h"

extern "C" {
#include <libavutil/intreadwrite.h>
}

namespace {

// Converts a normalised mean squared error into decibels, so an error ratio of 0.01 gives 20 dB; a
// zero error makes log10 return minus infinity and the result plus infinity.
double Psnr(double Error) { return -10.0 * std::log10(Error); }

// Formats a microsecond count as hours, minutes, seconds and a fraction; for example 3723456789
// gives 01:02:03.456, or 01:02:03.456789 when Micro is set.
std::string ClockText(int64_t Microseconds, bool Micro)
{
    // A negative time is shown as zero rather than with minus signs in each field.
    const int64_t us = std::max<int64_t>(Microseconds, 0);
    const int64_t seconds = us / 1000000;
    return Micro ? Format("%02d:%02d:%02d.%06d", int(seconds / 3600), int(seconds / 60 % 60), int(seconds % 60),
                          int(us % 1000000))
                 : Format("%02d:%02d:%02d.%03d", int(seconds / 3600), int(seconds / 60 % 60), int(seconds % 60),
                          int(us % 1000000 / 1000));
}

} // namespace

// The first call only records Now and reports nothing due; later calls are due once IntervalUs has
// passed since the last mark, which they then move. With a 500000 interval, calls at 0, 300000 and
// 600000 return false, false and true.
bool TReportThrottle::Due(int64_t Now, int64_t IntervalUs)
{
    if (last_ == -1 || Now - last_ < IntervalUs) {
        if (last_ == -1)
            last_ = Now;
        return false;
    }
    last_ = Now;
    return true;
}

void TTranscoder::WriteFrame(AVFormatContext* Context, AVPacket* Packet, TOutputStream* Ost)
{
    const AVMediaType type = Ost->St->codecpar->codec_type;
    // Timestamps are dropped when the video sync method is VsyncDrop or the audio sync method is
    // negative, so ClipDts leaves the packet alone and InterleavedWrite keeps the previous MuxDts.
    if ((type == AVMEDIA_TYPE_VIDEO && job_.VideoSyncMethod == VsyncDrop) ||
        (type == AVMEDIA_TYPE_AUDIO && job_.AudioSyncMethod < 0))
        Packet->pts = Packet->dts = AV_NOPTS_VALUE;
    // Only audio and video are clipped; subtitle and data packets keep their time stamps.
    if (type == AVMEDIA_TYPE_AUDIO || type == AVMEDIA_TYPE_VIDEO)
        ClipDts(Context, Packet, Ost);
    // Encoded video skips the frame limit here and does not advance FrameNumber. Every other
    // packet counts, and one past MaxFrames is released and dropped.
    if (!(type == AVMEDIA_TYPE_VIDEO && Ost->EncodingNeeded)) {
        if (Ost->FrameNumber >= Ost->MaxFrames) {
            av::av_packet_unref(Packet);
            return;
        }
        ++Ost->FrameNumber;
    }
    Packet->stream_index = Ost->Index;
    // With no bitstream filter ready, the packet goes straight to the muxer.
    if (!StateOf(Ost).BsfReady) {
        InterleavedWrite(Context, Packet, Ost);
        return;
    }
    AVBSFContext* bsf = Ost->BitstreamFilters.get();
    // One packet goes in, then the loop drains every filtered packet into the same AVPacket.
    // EAGAIN (the filter wants more input) and EOF end the loop as normal outcomes.
    int result = av::av_bsf_send_packet(bsf, Packet);
    while (result >= 0) {
        result = av::av_bsf_receive_packet(bsf, Packet);
        if (result < 0)
            break;
        InterleavedWrite(Context, Packet, Ost);
    }
    if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
        return;
    // Any other negative result, from either send or receive, is reported here.
    const std::string text = GetErrorText(Format("Failed to open bitstream filter %s for stream %d with codec %s",
                                                 bsf->filter->name, Ost->Index, Ost->Enc ? Ost->Enc->name : "copy"),
                                          result);
    // ExitOnError turns the failure into a fatal one; otherwise it is only logged and the packet
    // is released.
    if (job_.ExitOnError)
        Fatal(text);
    Logger()->Log(&job_, llError, text);
    av::av_packet_unref(Packet);
}

// Keeps each stream's DTS from going backwards past the last written one.
void TTranscoder::ClipDts(AVFormatContext* Context, AVPacket* Packet, TOutputStream* Ost)
{
    const int64_t last = StateOf(Ost).MuxDts;
    // Nothing is clipped until a packet with a DTS has been written on this stream.
    if (Packet->dts == AV_NOPTS_VALUE || last == AV_NOPTS_VALUE || !StateOf(Ost).Written)
        return;
    // Strict formats need a strictly rising DTS (last + 1); AVFMT_TS_NONSTRICT formats accept a
    // repeat of the last value.
    const int64_t max = last + !(Context->oformat->flags & AVFMT_TS_NONSTRICT);
    if (max <= Packet->dts)
        return;
    // For example, last 100 with a strict format and an incoming DTS of 99 gives max 101. That gap
    // of 2 on audio logs at debug level only; video always warns.
    const bool loud = max - Packet->dts > 2 || Ost->St->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
    av::av_log(nullptr, loud ? AV_LOG_WARNING : AV_LOG_DEBUG, "st:%d PTS: %lld DTS: %lld < %lld invalid, clipping\n",
               Ost->St->index, static_cast<long long>(Packet->pts), static_cast<long long>(Packet->dts),
               static_cast<long long>(max));
    // PTS is raised only when it was not already below DTS. In the example, pts 99 becomes 101,
    // keeping pts >= dts.
    if (Packet->pts >= Packet->dts)
        Packet->pts = std::max(Packet->pts, max);
    Packet->dts = max;
}

// If the output file recorded a refused file name, the message names that file as already existing
// instead of giving the write error.
std::string WriteFailureText(const TOutputFile& file, const std::string& failure)
{
    return file.RefusedFile().empty() ? failure : file.RefusedFile() + ": File exists";
}

void TTranscoder::InterleavedWrite(AVFormatContext* Context, AVPacket* Packet, TOutputStream* Ost)
{
    // The last DTS is recorded before the write, so later ClipDts calls and reports see it.
    // Packets without a DTS leave both fields unchanged.
    if (Packet->dts != AV_NOPTS_VALUE) {
        StateOf(Ost).MuxDts = Packet->dts;
        StateOf(Ost).Written = true;
    }
    // A stop writes on: a packet left out would take the pictures that refer
    // to it along, and a failed write leaves a hole, so it fails the task.
    job_.WriteStartTime = av::av_gettime();
    const int result = av::av_interleaved_write_frame(Context, Packet);
    if (result < 0)
        Fatal(
            WriteFailureText(*FileOf(Ost), GetErrorText("av_interleaved_write_frame()", result) + ". " + ErrorLogHint));
    // Only counts successful writes, because a failed one ends in Fatal.
    ++StateOf(Ost).Muxed;
}

// Reads the quality side data: a little-endian 32-bit quality at offset 0, the picture type at
// byte 4, the error count at byte 5, then 64-bit plane errors from offset 8.
void TTranscoder::ReadQualityStats(TOutputStream* Ost, const AVPacket* Packet)
{
    size_t size = 0;
    const uint8_t* stats = av::av_packet_get_side_data(Packet, AV_PKT_DATA_QUALITY_STATS, &size);
    if (!stats || size < 4)
        return;
    TOutputStreamState& state = StateOf(Ost);
    // The quality is a signed value: encoders write -1 times the lambda unit for "unknown".
    state.Quality = static_cast<float>(static_cast<int32_t>(AV_RL32(stats))) / FF_QP2LAMBDA;
    if (size < 6)
        return;
    state.PictType = stats[4];
    // At most three plane errors are kept. If the data is too short for the count claimed (three
    // need 32 bytes), none are read.
    state.ErrorCount = std::min<int32_t>(stats[5], 3);
    if (size < 8 + 8 * static_cast<size_t>(state.ErrorCount))
        state.ErrorCount = 0;
    for (int32_t i = 0; i < state.ErrorCount; ++i) {
        state.Error[i] = AV_RL64(stats + 8 + 8 * i);
        // ErrorSum accumulates across packets for the final PSNR report.
        state.ErrorSum[i] += state.Error[i];
    }
}

void TTranscoder::DoVideoStats(TOutputStream* Ost, int32_t FrameSize)
{
    // The stats file is opened on the first call and reused; failing to open it is fatal.
    if (!vstats_ && !(vstats_ = std::fopen(job_.VStatsFileName.c_str(), "w")))
        Fatal("fopen fail: " + job_.VStatsFileName);
    const AVCodecContext* enc = Ost->EncCtx;
    const TOutputStreamState& state = StateOf(Ost);
    std::fprintf(vstats_, "frame= %5d q= %2.1f ", state.Packets, state.Quality);
    if ((enc->flags & AV_CODEC_FLAG_PSNR) && state.ErrorCount > 0)
        std::fprintf(vstats_, "PSNR= %6.2f ", Psnr(state.Error[0] / (enc->width * enc->height * 255.0 * 255.0)));
    std::fprintf(vstats_, "f_size= %6d ", FrameSize);
    // A 0.01 s floor keeps the average bit rate finite before any time has been muxed.
    const double time = std::max(state.MuxDts * av_q2d(Ost->St->time_base), 0.01);
    // This is the frame's size spread over one encoder tick; 5000 bytes at a 1/25 time base gives
    // 40000 × 25 / 1000 = 1000 kbit/s.
    const double bitRate = FrameSize * 8 / av_q2d(enc->time_base) / 1000.0;
    std::fprintf(vstats_, "s_size= %8.0fkB time= %0.3f br= %7.1fkbits/s avg_br= %7.1fkbits/s ",
                 totals_.VideoSize / 1024.0, time, bitRate, totals_.VideoSize * 8 / time / 1000.0);
    std::fprintf(vstats_, "type= %c\n", av::av_get_picture_type_char(static_cast<AVPictureType>(state.PictType)));
}

void TTranscoder::AppendQualityReport(const TOutputStream* Ost, bool Last, std::string& Line, std::string& Progress)
{
    const TOutputStreamState& state = StateOf(Ost);
    // The rounded quality goes into a 52-bin histogram, and values outside 0..51 are not counted.
    // The first 32 bins are printed as hex digits of round(log2(count + 1)), so a count of 15
    // prints 4.
    if (job_.QpHist) {
        const int64_t qp = Round(state.Quality);
        if (qp >= 0 && qp < 52)
            ++qpHistogram_[qp];
        for (int j = 0; j < 32; ++j)
            Line += Format("%X", static_cast<int>(Round(std::log2(qpHistogram_[j] + 1.0))));
    }
    const AVCodecContext* enc = Ost->EncCtx;
    if (!(enc->flags & AV_CODEC_FLAG_PSNR) || state.ErrorCount == 0)
        return;
    Line += "PSNR=";
    double errorSum = 0, scaleSum = 0;
    for (int j = 0; j < state.ErrorCount; ++j) {
        // Ordinary reports use the latest packet's error. The final one uses the sum, scaled by
        // the packet count to give the mean.
        const double error = static_cast<double>(Last ? state.ErrorSum[j] : state.Error[j]);
        double scale = enc->width * enc->height * 255.0 * 255.0 * (Last ? state.Packets : 1);
        // Planes after the first are scaled to a quarter of the luma area.
        if (j)
            scale /= 4;
        errorSum += error;
        scaleSum += scale;
        const char plane = "YUV"[j];
        Line += Format("%c:%2.2f ", plane, Psnr(error / scale));
        // Adding 32 turns the ASCII plane letter into lower case for the progress keys.
        Progress += Format("stream_%d_%d_psnr_%c=%2.2f\n", Ost->FileIndex, Ost->Index, plane + 32, Psnr(error / scale));
    }
    // The combined value is the ratio of summed errors to summed scales, not an average of the
    // plane PSNRs.
    Line += Format("*:%2.2f ", Psnr(errorSum / scaleSum));
    Progress += Format("stream_%d_%d_psnr_all=%2.2f\n", Ost->FileIndex, Ost->Index, Psnr(errorSum / scaleSum));
}

void TTranscoder::RateEmulate(TInputStream* Ist)
{
    if (!job_.InputFiles[Ist->FileIndex]->RateEmu)
        return;
    // Sleeps until the wall-clock time since the stream started catches up with its DTS; a DTS of
    // 2000000 against 1500000 elapsed sleeps 500000.
    const int64_t elapsed = av::av_gettime() - Ist->Start;
    if (Ist->Dts > elapsed)
        av::av_usleep(static_cast<unsigned>(Ist->Dts - elapsed));
}

void TTranscoder::PrintReport(int32_t Segment, bool Last, int64_t Now, int64_t TimerStart)
{
    // Without stats, a progress sink or a callback, only the final report is built.
    if (!job_.PrintStats && !Last && !job_.ProgressAvio && !job_.OnProgress)
        return;
    // Intermediate reports are throttled, but the final one always goes out.
    if (!Last && !reportThrottle_.Due(Now, job_.ProgressIntervalUs))
        return;
    AVIOContext* io = job_.OutputFileCount() ? job_.OutputFile(0)->Ctx->pb : nullptr;
    int64_t totalSize = io ? av::avio_size(io) : -1;
    // When the size is unknown or zero, the current write position of the first output file stands
    // in for it.
    if (io && totalSize <= 0)
        totalSize = av::avio_seek(io, 0, SEEK_CUR);

    TReport report;
    ReportStreams(Segment, Last, (Now - TimerStart) / 1e6, report);
    ReportTotals(totalSize, report);
    if (job_.OnProgress)
        job_.OnProgress(&job_, Last ? -1 : Segment, report.FrameNumber, report.Fps, report.Quality,
                        static_cast<float>(report.BitRate), std::max<int64_t>(totalSize, 0), report.EventTime,
                        job_.Duration);
    // The text line is cut to 1024 characters. It is logged when stats are on and no callback
    // consumes them, and always for the last report.
    if ((job_.PrintStats && !job_.OnProgress) || Last)
        Logger()->Log(&job_, llInfo, report.Line.substr(0, 1024));
    if (job_.ProgressAvio) {
        report.Progress += Format("progress=%s\n", Last ? "end" : "continue");
        av::avio_write(job_.ProgressAvio, reinterpret_cast<const unsigned char*>(report.Progress.data()),
                       static_cast<int>(report.Progress.size()));
        av::avio_flush(job_.ProgressAvio);
        // Closing nulls ProgressAvio, so later reports skip this block.
        if (Last)
            av::avio_closep(&job_.ProgressAvio);
    }
    if (Last)
        ReportSummary(totalSize);
}

void TTranscoder::ReportStreams(int32_t Segment, bool Last, double Seconds, TReport& Report)
{
    bool videoSeen = false;
    // Walks the stream window for this segment; in join mode the window holds JoinStreamCount
    // streams.
    const int32_t first = ReportedStreamStart(Segment);
    const int32_t count = job_.JoinMode ? job_.JoinStreamCount : job_.OutputStreamCount();
    for (int32_t i = first; i < first + count; ++i) {
        TOutputStream* ost = job_.OutputStream(i);
        const TOutputStreamState& state = StateOf(ost);
        // Quality is overwritten per stream, so the callback gets the last stream's value, or -1
        // for a copied stream.
        Report.Quality = ost->StreamCopy ? -1 : state.Quality;
        const bool video = ost->St->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
        // Only video streams after the first add a q field. The first unfinished video stream
        // supplies frame, fps and PSNR instead.
        if (video && videoSeen) {
            Report.Line += Format("q=%2.1f ", Report.Quality);
            Report.Progress += Format("stream_%d_%d_q=%.1f\n", ost->FileIndex, ost->Index, Report.Quality);
        }
        if (video && !videoSeen && !segmentDone_.count(ost)) {
            videoSeen = true;
            if (ost->FrameNumber >= 1)
                ReportFirstVideo(ost, Last, Seconds, Report);
        }
        if (state.MuxDts == AV_NOPTS_VALUE || !state.Written)
            continue;
        // EventTime comes from the last stream with a written DTS, even a finished one. Time takes
        // the maximum over unfinished streams, or over all of them in the last report, in
        // microseconds.
        Report.EventTime = av::av_rescale_q(state.MuxDts, ost->St->time_base, AV_TIME_BASE_Q);
        if (!Last && ost->Finished)
            continue;
        Report.Time = std::max(Report.Time, Report.EventTime);
    }
}

void TTranscoder::ReportFirstVideo(const TOutputStream* Ost, bool Last, double Seconds, TReport& Report)
{
    // fps stays 0 during the first second. The precision argument shows one decimal below 9.95 and
    // none above, so 7.3 prints as 7.3 and 25.4 as 25.
    const double rate = Seconds > 1 ? Ost->FrameNumber / Seconds : 0;
    Report.FrameNumber = Ost->FrameNumber;
    Report.Fps = static_cast<int32_t>(Round(rate));
    Report.Line += Format("frame=%5d fps=%3.*f q=%3.1f ", Report.FrameNumber, rate < 9.95, rate, Report.Quality);
    Report.Progress += Format("frame=%d\nfps=%.1f\nstream_%d_%d_q=%.1f\n", Report.FrameNumber, rate, Ost->FileIndex,
                              Ost->Index, Report.Quality);
    if (Last)
        Report.Line += "L";
    AppendQualityReport(Ost, Last, Report.Line, Report.Progress);
}

void TTranscoder::ReportTotals(int64_t TotalSize, TReport& Report)
{
    // Bits divided by milliseconds give kbit/s: 1000000 bytes over 10000000 µs gives 800. A zero
    // time or unknown size gives -1, which prints as N/A.
    Report.BitRate = Report.Time > 0 && TotalSize >= 0 ? TotalSize * 8 / (Report.Time / 1000.0) : -1;
    Report.Line += TotalSize < 0 ? "size=N/A time=" : Format("size=%8.0fkB time=", TotalSize / 1024.0);
    Report.Line += ClockText(Report.Time, false) + " ";
    Report.Line += Report.BitRate < 0 ? "bitrate=N/A" : Format("bitrate=%6.1fkbits/s", Report.BitRate);
    Report.Progress +=
        TotalSize < 0 ? "total_size=N/A\n" : Format("total_size=%lld\n", static_cast<long long>(TotalSize));
    Report.Progress += Format("out_time_ms=%lld\nout_time=%s\n", static_cast<long long>(Report.Time),
                              ClockText(Report.Time, true).c_str());
    if (totals_.DupFrames || totals_.DropFrames)
        Report.Line += Format(" dup=%d drop=%d", totals_.DupFrames, totals_.DropFrames);
    // With a callback the line is not printed each time, so a changed dup or drop count is logged
    // once here.
    if (totals_.DupOrDropChanged && job_.OnProgress) {
        totals_.DupOrDropChanged = false;
        Logger()->Log(&job_, llInfo, Report.Line);
    }
    Report.Progress += Format("dup_frames=%d\ndrop_frames=%d\n", totals_.DupFrames, totals_.DropFrames);
}

void TTranscoder::ReportSummary(int64_t TotalSize)
{
    const int64_t raw = totals_.VideoSize + totals_.AudioSize + totals_.SubtitleSize + totals_.ExtraSize;
    // The overhead is the share of container bytes beyond the payload; a 1050000-byte file over
    // 1000000 payload bytes gives 5%.
    const std::string overhead = raw ? Format("%f%%", 100.0 * (TotalSize - raw) / raw) : std::string("unknown");
    Logger()->LogFmt(&job_, llInfo,
                     "video:%1.0fkB audio:%1.0fkB subtitle:%1.0f global headers:%1.0fkB muxing overhead %s",
                     totals_.VideoSize / 1024.0, totals_.AudioSize / 1024.0, totals_.SubtitleSize / 1024.0,
                     totals_.ExtraSize / 1024.0, overhead.c_str());
    if (raw == 0)
        Logger()->Log(&job_, llWarning,
                      "Output file is empty, nothing was encoded (check -ss / -t / -frames parameters if used)");
}
