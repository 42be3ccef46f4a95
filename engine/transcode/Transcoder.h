#pragma once
// One run of a conversion job's transcoder: set-up of the filter graphs,
// encoders, decoders and headers; the loop that reads, decodes, filters,
// encodes and writes; the progress report; and the finish that drains the
// codecs and writes the trailers even after a stop.

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "engine/FFHandles.h"
#include "engine/FFmpeg.h"
#include "engine/decode/VideoHooks.h"
#include "engine/transcode/FFFilterChain.h"
#include "engine/transcode/FFVideoSync.h"
#include "engine/transcode/StreamFailures.h"

// Ends the text of an error that the logger's messages explain in detail.
inline constexpr const char* ErrorLogHint =
    "Please check error log message(reported by FFLogger) to find out more detail information.";

// The text of a failed write into `file`: where its muxer was refused a
// further file that exists and the task did not make, that refusal, since
// the muxer reports only that it could not write; else `failure`.
std::string WriteFailureText(const TOutputFile& file, const std::string& failure);

// What the progress report adds up while the job runs.
struct TTranscodeTotals {
    int64_t VideoSize = 0;
    int64_t AudioSize = 0;
    int64_t SubtitleSize = 0;
    int64_t ExtraSize = 0;
    int32_t DupFrames = 0;
    int32_t DropFrames = 0;
    bool DupOrDropChanged = false;
};

// At most one progress report per interval; the first call only starts the clock.
class TReportThrottle {
public:
    bool Due(int64_t Now, int64_t IntervalUs);

private:
    int64_t last_ = -1;
};

// Per output stream state that FFmpeg 5.1 no longer keeps for us.
struct TOutputStreamState {
    int64_t MuxDts = 0; // last dts handed to the muxer, stream time base
    bool Written = false; // MuxDts holds a written packet's dts
    float Quality = -1; // from the last packet's quality side data
    int32_t PictType = 0; // picture type of that packet
    int32_t ErrorCount = 0; // planes with a sum of squared errors (the encoder computes PSNR)
    uint64_t Error[3] = {}; // that packet's errors
    uint64_t ErrorSum[3] = {}; // every packet's errors
    int32_t Packets = 0; // encoded packets written
    int64_t Muxed = 0; // packets the muxer took, encoded or copied
    bool BsfReady = false; // bitstream filter chain initialised
    TVideoSyncState VideoSync; // what the frame-rate conversion remembers of the frames before
};

class TTranscoder {
public:
    explicit TTranscoder(TCustomFFmpeg& Job);
    // Closes every codec still open and frees the graphs the run built.
    ~TTranscoder();
    TTranscoder(const TTranscoder&) = delete;
    TTranscoder& operator=(const TTranscoder&) = delete;

    // The whole run; raises FFmpegException on a set-up failure or a fatal error.
    void Transcode();

    // Builds or rebuilds one graph: 0 or a negative FFmpeg code.
    int32_t ConfigureFilterGraph(TFilterGraph* Graph);

private:
    bool InputStreamInFilterGraph(const TFilterGraph* Graph, const TInputStream* Stream) const;
    // ---- Set-up ----
    int32_t TranscodeInit();
    int32_t CheckOutputsHaveStreams();
    int32_t InitOutputStream(TOutputStream* Ost, std::string& Error);
    int32_t InitStreamCopy(TOutputStream* Ost);
    int32_t InitEncoding(TOutputStream* Ost, std::string& Error);
    int32_t InitVideoEncoder(TOutputStream* Ost, AVFilterContext* Sink);
    // The source's colour description, as the pictures reach the encoder through the filters.
    void TakeColourDescription(TOutputStream* ost, const AVFilterContext* sink);
    int32_t OpenEncoders(std::string& Error);
    // Opens Ost's encoder; an audio encoder's frame size goes to Feeder's sink.
    int32_t OpenEncoder(TOutputStream* Ost, TOutputStream* Feeder, std::string& Error);
    // The encoder's picture or sample settings from the stream's graph sink.
    int32_t ConfigureEncoder(TOutputStream* Ost);
    int32_t InitInputStream(TInputStream* Ist, std::string& Error);
    // Makes the files the outputs write, which a task waiting to run does not hold.
    int32_t OpenOutputFiles(std::string& error);
    int32_t WriteHeaders(std::string& Error);
    int32_t OpenPassLog(TOutputStream* Ost);
    void DiscardUnusedPrograms();
    void PrintSdp();
    int32_t InitBitstreamFilters(TOutputStream* Ost);
    int32_t ParseForcedKeyFrames(TOutputStream* Ost);
    void DumpStreamMapping();

    // ---- Filter graphs ----
    TFilterChain* ChainOf(const TFilterGraph* Graph) const;

    // ---- Loop ----
    void RunLoop(int64_t TimerStart);
    void FinishRun(int64_t TimerStart);
    // Raises the failure that kept a stream the task set out to write from
    // getting anything, that cut the loop short, or of decoders that failed
    // on most of what they were given.
    void CheckEveryStreamWritten();
    int32_t TranscodeStep();
    TOutputStream* ChooseOutput();
    bool NeedOutput();
    bool GotEagain() const;
    void ResetEagain();
    int32_t TranscodeFromFilter(TFilterGraph* Graph, TInputStream*& Chosen);
    int32_t ProcessInput(int32_t FileIndex);
    // False while a decoder of the file may still give frames.
    bool EndOfInput(int32_t FileIndex);
    void AdjustPacketTimestamps(TInputFile* File, TInputStream* Ist, AVPacket* Packet);
    void CorrectStartTime(TInputFile* File);
    void CorrectFirstPacketDiscontinuity(TInputFile* file, const TInputStream* ist, AVPacket* packet);
    void CorrectDiscontinuity(TInputFile* File, TInputStream* Ist, AVPacket* Packet);
    void MoveOffset(TInputFile* file, const TInputStream* ist, AVPacket* packet, int64_t delta);
    // Packet nil drains one frame: 1 while the decoder may hold more, 0 at its end.
    int32_t OutputPacket(TInputStream* Ist, const AVPacket* Packet);
    void DrainDecoder(TInputStream* Ist);
    void AdvanceUndecoded(TInputStream* Ist, const AVPacket* Packet);
    int32_t Decode(TInputStream* Ist, const AVPacket* Packet);
    // Whether a read or decode error ends the task rather than being logged
    // and skipped: every one with "xerror", and a lack of memory.
    bool EndsTask(int32_t error) const;
    // Logged and kept as the stream's failure, or fatal where EndsTask.
    void ReportDecodeError(const TInputStream* Ist, int32_t Error);
    int32_t DecodeVideoFrame(TInputStream* Ist, AVFrame* Frame, int64_t Duration);
    int32_t DecodeAudioFrame(TInputStream* Ist, AVFrame* Frame);
    void ReconfigureGraphsOf(TInputStream* Ist);
    int32_t SendToFilters(TInputStream* Ist, AVFrame* Frame);
    void SendEndToFilters(TInputStream* Ist);
    void CloseEncoders();
    void CloseDecoders();

    // ---- Join segments ----
    void UpdateSegmentRange();
    void JoinSwitch(int32_t FileIndex);
    void ReopenEncoders();
    void CarrySegmentState(int32_t FirstStream);
    int32_t ReportedStreamStart(int32_t Segment) const;

    // ---- Encoding ----
    // atEnd: a video sink at its end lets the frame-rate conversion finish.
    int32_t ReapFilters(bool atEnd);
    int32_t ReapStream(TOutputStream* ost, bool atEnd);
    // frame nil: the stream's frames ended. ticks: the frame's time in encoder ticks, fraction kept.
    void DoVideoOut(TOutputFile* of, TOutputStream* ost, AVFrame* frame, double ticks);
    // Encoder ticks; 0 when unknown. Frame may be nil.
    double VideoFrameDuration(const TOutputStream* ost, const AVFrame* frame) const;
    void CountDrop();
    void EncodeVideoCopy(TOutputFile* Of, TOutputStream* Ost, AVFrame* Frame);
    bool ForceKeyFrame(TOutputStream* Ost, AVFrame* Frame);
    void DoAudioOut(TOutputFile* Of, TOutputStream* Ost, AVFrame* Frame);
    int32_t TranscodeSubtitles(TInputStream* Ist, const AVPacket* Packet);
    void DoSubtitleOut(TOutputFile* Of, TOutputStream* Ost, const AVSubtitle* Subtitle);
    // Sends Frame (nil to drain) and writes every packet that comes out.
    int32_t EncodeFrame(TOutputFile* Of, TOutputStream* Ost, AVFrame* Frame, const char* Failure);
    void DoStreamCopy(TInputStream* Ist, TOutputStream* Ost, const AVPacket* Packet);
    void FlushEncoders();
    bool CheckOutputConstraints(TInputStream* Ist, TOutputStream* Ost);
    bool CheckRecordingTime(TOutputStream* Ost);
    void CloseOutputStream(TOutputStream* Ost);
    void CallAudioHook(const TJobAudioHook& Hook, const AVFrame* Frame, int64_t PtsUs);

    // ---- Muxing and progress ----
    void WriteFrame(AVFormatContext* Context, AVPacket* Packet, TOutputStream* Ost);
    void ClipDts(AVFormatContext* Context, AVPacket* Packet, TOutputStream* Ost);
    void InterleavedWrite(AVFormatContext* Context, AVPacket* Packet, TOutputStream* Ost);
    // One progress report: the log line, the "progress" text and the values of the event.
    struct TReport {
        std::string Line, Progress;
        int32_t FrameNumber = -1;
        int32_t Fps = -1;
        float Quality = -1;
        double BitRate = -1;
        int64_t Time = 0; // the furthest stream, microseconds
        int64_t EventTime = 0; // the last reported stream, microseconds
    };
    void PrintReport(int32_t Segment, bool Last, int64_t Now, int64_t TimerStart);
    void ReportStreams(int32_t Segment, bool Last, double Seconds, TReport& Report);
    void ReportFirstVideo(const TOutputStream* Ost, bool Last, double Seconds, TReport& Report);
    void ReportTotals(int64_t TotalSize, TReport& Report);
    void ReportSummary(int64_t TotalSize);
    void RateEmulate(TInputStream* Ist);
    void ReadQualityStats(TOutputStream* Ost, const AVPacket* Packet);
    void DoVideoStats(TOutputStream* Ost, int32_t FrameSize);
    void AppendQualityReport(const TOutputStream* Ost, bool Last, std::string& Line, std::string& Progress);

    TOutputFile* FileOf(const TOutputStream* Ost) const { return job_.OutputFile(Ost->FileIndex); }
    TOutputStreamState& StateOf(const TOutputStream* Ost);
    [[noreturn]] void Fatal(const std::string& Text) { job_.RaiseError(Text); }

    TCustomFFmpeg& job_;
    TVideoHooks& hooks_; // the job's: its plug-ins and preview outlive the run
    TTranscodeTotals totals_;
    std::map<TFilterGraph*, std::unique_ptr<TFilterChain>, std::less<>> chains_;
    std::vector<TOutputStreamState> streamStates_;
    std::vector<TOutputStream*> openEncoders_;
    std::vector<TInputStream*> openDecoders_;
    std::set<const TInputStream*> drained_; // decoders that gave their last frame
    std::set<const TOutputStream*> flushed_; // encoders that were drained
    std::set<const TOutputStream*> segmentDone_;
    std::vector<TDictionaryPtr> savedOptions_; // encoder options of the first join segment
    std::vector<int> savedMaxBFrames_;
    TPacketPtr packet_;
    TPacketPtr encoded_;
    TReportThrottle reportThrottle_;
    int32_t qpHistogram_[52] = {};
    FILE* vstats_ = nullptr;
    uint8_t* subtitleBuffer_ = nullptr; // one encode buffer for every subtitle
    bool headersWritten_ = false;
    TStreamFailures failures_;
    std::string loopFailure_; // what ended the loop before the inputs did
};

// Runs a job's transcode; the job's Transcode stage calls it.
void TranscodeJob(TCustomFFmpeg& Job);
