// Join segments: the inputs are read one after another into one output,
// each feeding its own set of output streams. At the end of an input its
// segment is drained, the encoders start afresh (FFmpeg 5.1 cannot reopen
// an encoder) and the next input continues where the segment ended.

#include <algorithm>

#include "engine/binding/AVCodecStubs.h"
#include "engine/binding/AVUtilStubs.h"
#include "engine/transcode/Transcoder.h"
#include "platform/core/Types.h"

// Sets the inclusive range of output stream indexes the loop works on. In join mode each input
// owns JoinStreamCount consecutive outputs, so SegmentIndex 2 with 3 streams per segment gives
// streams 6 to 8; otherwise every output stream is active.
void TTranscoder::UpdateSegmentRange()
{
    if (job_.JoinMode) {
        job_.FirstActiveStream = job_.SegmentIndex * job_.JoinStreamCount;
        job_.LastActiveStream = job_.FirstActiveStream + job_.JoinStreamCount - 1;
    } else {
        job_.FirstActiveStream = 0;
        job_.LastActiveStream = job_.OutputStreamCount() - 1;
    }
}

// Gives the first output stream index of a segment for the reports, a negative segment standing
// for the last input. With 3 inputs and 2 streams per segment, segment 1 gives 2 and -1 gives 4;
// outside join mode it is always 0.
int32_t TTranscoder::ReportedStreamStart(int32_t Segment) const
{
    if (!job_.JoinMode)
        return 0;
    return (Segment < 0 ? job_.InputFileCount() - 1 : Segment) * job_.JoinStreamCount;
}

// Runs when input FileIndex ends in join mode with another input after it, so InputFiles[FileIndex
// + 1] exists. The order matters: decoders drain and the filters flush before the decoders close,
// and the encoders flush before the range moves on and they get fresh contexts for the next
// segment.
void TTranscoder::JoinSwitch(int32_t FileIndex)
{
    const TInputFile* file = job_.InputFile(FileIndex);
    for (int32_t s = 0; s < file->NbStreams; ++s) {
        TInputStream* ist = job_.InputStream(file->IstIndex + s);
        if (ist->DecodingNeeded)
            DrainDecoder(ist);
    }
    ReapFilters(true);
    {
        // The lock guards openDecoders_, which CloseDecoders also walks; a decoder not in the list
        // is skipped, so none is closed twice.
        TCriticalSectionGuard lock(CodecListLock);
        for (int32_t s = 0; s < file->NbStreams; ++s) {
            TInputStream* ist = job_.InputStream(file->IstIndex + s);
            const auto open = std::find(openDecoders_.begin(), openDecoders_.end(), ist);
            if (open == openDecoders_.end())
                continue;
            av::avcodec_close(ist->DecCtx.get());
            ist->DecoderClosed = 1;
            openDecoders_.erase(open);
        }
    }
    FlushEncoders();
    // The segment's end is the latest mux DTS, in seconds, among its streams that wrote anything;
    // with nothing written it stays 0 and the next input is not shifted.
    double end = 0;
    for (int32_t i = job_.FirstActiveStream; i <= job_.LastActiveStream; ++i) {
        const TOutputStream* ost = job_.OutputStream(i);
        const TOutputStreamState& state = StateOf(ost);
        if (state.Written)
            end = std::max(end, state.MuxDts * av_q2d(ost->St->time_base));
        // Every stream of the finished segment is recorded as done, written or not.
        segmentDone_.insert(ost);
    }
    ++job_.SegmentIndex;
    // The range must move first: ReopenEncoders and CarrySegmentState work on the streams of the
    // new segment.
    UpdateSegmentRange();
    ReopenEncoders();
    CarrySegmentState(job_.FirstActiveStream);
    TInputFile* next = job_.InputFiles[FileIndex + 1].get();
    // Seconds become microseconds: an end of 12.5 s adds 12500000 to the next input's TsOffset and
    // LastDts.
    const int64_t continuation = Round(1e6L * end);
    next->TsOffset += continuation;
    next->LastDts += continuation;
}

// Stream i of the first segment owns the encoder context that stream i of every segment shares.
// Each encoding owner gets a new context built from the old one's options, codec tag and saved
// B-frame count, gets its saved options back, and is configured and opened for the stream of the
// current segment; any failure ends the task through Fatal.
void TTranscoder::ReopenEncoders()
{
    const int32_t first = job_.FirstActiveStream;
    for (int32_t i = 0; i < job_.JoinStreamCount; ++i) {
        TOutputStream* owner = job_.OutputStream(i);
        if (!owner->EncodingNeeded)
            continue;
        TCodecContextPtr fresh(av::avcodec_alloc_context3(owner->Enc));
        if (!fresh || av::av_opt_copy(fresh.get(), owner->EncCtx) < 0)
            Fatal("Error allocating the encoder context.");
        fresh->codec_tag = owner->EncCtx->codec_tag;
        fresh->max_b_frames = savedMaxBFrames_[i];
        {
            TCriticalSectionGuard lock(CodecListLock);
            // Taken out of openEncoders_ under the lock, so CloseEncoders never closes the context
            // being replaced.
            std::erase(openEncoders_, owner);
        }
        av::av_freep(&owner->EncCtx->stats_in);
        owner->OwnEncoder(std::move(fresh));
        // The streams at the same position in later segments, i + JoinStreamCount, i + 2 *
        // JoinStreamCount and so on, get the new context pointer.
        for (int32_t s = i + job_.JoinStreamCount; s < job_.OutputStreamCount(); s += job_.JoinStreamCount)
            job_.OutputStream(s)->EncCtx = owner->EncCtx;
        owner->Opts.reset();
        av::av_dict_copy(InOut(owner->Opts), savedOptions_[i].get(), 0);
        TOutputStream* segment = job_.OutputStream(first + i);
        if (ConfigureEncoder(segment) < 0)
            Fatal("Error configuring the encoder for the next joined input.");
        std::string error;
        if (OpenEncoder(owner, segment, error) < 0)
            Fatal(error);
    }
}

// Each stream of the segment starting at FirstStream takes its frame count, sync options, last
// timestamps and transcoder state from the stream one segment before, so numbering and timing run
// on across the join; FirstStream must be at least JoinStreamCount.
void TTranscoder::CarrySegmentState(int32_t FirstStream)
{
    for (int32_t i = FirstStream; i < FirstStream + job_.JoinStreamCount; ++i) {
        TOutputStream* ost = job_.OutputStream(i);
        const TOutputStream* previous = job_.OutputStream(i - job_.JoinStreamCount);
        ost->FrameNumber = previous->FrameNumber;
        ost->SyncOpts = previous->SyncOpts;
        ost->LastPts = previous->LastPts;
        ost->LastDts = previous->LastDts;
        StateOf(ost) = StateOf(previous);
        // The rate conversion starts afresh on the next input's frames.
        StateOf(ost).VideoSync = TVideoSyncState();
    }
}
