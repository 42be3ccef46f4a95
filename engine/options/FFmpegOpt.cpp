// The option layer of a conversion job: settings, errors, interrupt checks
// and the options context of the file being opened.

#include "engine/options/FFmpegOpt.h"

#include <cstdarg>

#include "engine/binding/AVFormatStubs.h"
#include "engine/binding/AVUtilStubs.h"
#include "engine/libavutil_error.h"
#include "platform/core/Strings.h"

TCustomFFmpegOpt::TCustomFFmpegOpt() : FFOptions(std::make_unique<TFFOptions>())
{
    // Each callback carries the job as its opaque pointer, so the static ReadInterrupt and
    // WriteInterrupt read this job's stamps, timeouts and abort flag.
    ReadInterruptCallback = AVIOInterruptCB{&TCustomFFmpegOpt::ReadInterrupt, this};
    WriteInterruptCallback = AVIOInterruptCB{&TCustomFFmpegOpt::WriteInterrupt, this};
}

TCustomFFmpegOpt::~TCustomFFmpegOpt()
{
    if (ProgressAvio)
        av::avio_closep(&ProgressAvio);
}

TFilterGraph* TCustomFFmpegOpt::AddFilterGraph()
{
    auto& graph = FilterGraphs.emplace_back(std::make_unique<TFilterGraph>());
    // A graph's Index equals its position in FilterGraphs.
    graph->Index = FilterGraphCount() - 1;
    return graph.get();
}

void TCustomFFmpegOpt::Log(TLogLevel Level, const std::string& Msg) { Logger()->Log(this, Level, Msg); }

int32_t TCustomFFmpegOpt::Fail(TLogLevel Level, const std::string& Msg, int32_t Result)
{
    // Fail records OptionErrorText, not LastErrorText as RaiseError does, and hands back Result so
    // a caller can return it directly.
    OptionErrorText = Msg;
    Log(Level, Msg);
    return Result;
}

// ---------------------------------------------------------------------------
// Errors

void TCustomFFmpegOpt::RaiseError(const std::string& Msg)
{
    LastErrorText = Msg;
    Log(llFatal, Msg);
    throw FFmpegException(Msg);
}

void TCustomFFmpegOpt::RaiseErrorFmt(const char* Fmt, ...)
{
    va_list args;
    va_start(args, Fmt);
    const std::string msg = FormatV(Fmt, args);
    // The argument list is closed before RaiseError throws, as va_end requires.
    va_end(args);
    RaiseError(msg);
}

void TCustomFFmpegOpt::CheckOptionsUsed(const AVDictionary* Opts)
{
    // An empty key with AV_DICT_IGNORE_SUFFIX matches any entry, so this finds the first entry the
    // open left unused; only that one is reported.
    const AVDictionaryEntry* entry = av::av_dict_get(Opts, "", nullptr, AV_DICT_IGNORE_SUFFIX);
    if (!entry)
        return;
    if (StrictOptions)
        RaiseErrorFmt("Option %s not found.", entry->key);
    // Without strict options the miss is only recorded.
    LastErrorText = Format("Option %s not found.", entry->key);
}

void TCustomFFmpegOpt::AbortCodecExperimental([[maybe_unused]] const AVCodec* Codec, [[maybe_unused]] bool Encoder)
{
    // Any experimental codec stops the job, encoder or decoder alike.
    RaiseError("abort codec experimental");
}

// ---------------------------------------------------------------------------
// Interrupt checks

namespace {

// An OnLog handler may raise (re-raised through Synchronize); the answer stands regardless.
void LogInterrupt(TCustomFFmpegOpt* Job, const std::string& Text) noexcept
{
    try {
        Logger()->Log(Job, llInfo, Text);
    } catch (...) {}
}

int CheckInterrupt(TCustomFFmpegOpt* Job, int64_t Stamp, int32_t Timeout, const char* Direction, bool HonourAbort)
{
    // A stop interrupts reads only; WriteInterrupt passes false here.
    if (HonourAbort && Job->Aborted) {
        LogInterrupt(Job, "reading/writing broken");
        return 1;
    }
    // A stamp of INT64_MAX or a timeout of zero or less turns the timeout off.
    if (Stamp == INT64_MAX || Timeout <= 0)
        return 0;
    const int64_t elapsed = av::av_gettime() - Stamp;
    // Timeout is in milliseconds, av_gettime in microseconds: a Timeout of 5000 allows 5,000,000
    // µs, and 5,000,001 elapsed interrupts.
    if (int64_t(Timeout) * 1000 >= elapsed)
        return 0;
    // A stamp of 0 makes the elapsed time the whole clock, so it interrupts at once and is
    // reported as canceled.
    LogInterrupt(Job, Format("connecting/%s %s", Direction, Stamp != 0 ? "timeout" : "canceled"));
    return 1;
}

} // namespace

// FFmpeg calls these from its C frames: nothing may unwind into them. A
// check that fails in itself interrupts, which is safe for any I/O.
int TCustomFFmpegOpt::ReadInterrupt(void* Opaque)
{
    try {
        auto* job = static_cast<TCustomFFmpegOpt*>(Opaque);
        return CheckInterrupt(job, job->ReadStartTime, job->ReadTimeout, "reading", true);
    } catch (...) {
        return 1;
    }
}

// A write never breaks for a stop, which ends the files in order: a write
// broken half-way would leave a hole in them. Its time-out still applies.
int TCustomFFmpegOpt::WriteInterrupt(void* Opaque)
{
    try {
        auto* job = static_cast<TCustomFFmpegOpt*>(Opaque);
        return CheckInterrupt(job, job->WriteStartTime, job->WriteTimeout, "writing", false);
    } catch (...) {
        return 1;
    }
}

// ---------------------------------------------------------------------------
// Options context

void TCustomFFmpegOpt::InitOptionsContext(TOptionsContext* Context)
{
    *Context = TOptionsContext{};
    // INT64_MAX marks recording time, stop time and file size as unset.
    Context->StartTime = 0;
    Context->RecordingTime = INT64_MAX;
    Context->StopTime = INT64_MAX;
    Context->LimitFileSize = INT64_MAX;
    Context->MuxMaxDelay = 0.7f;
    Context->ChaptersInputFile = INT32_MAX;
    FFOptions->Reset();
    // Group points into FFOptions, so the context is only valid while the job lives and until
    // FreeOptionsContext.
    Context->Group = &FFOptions->FileGroup;
}

void TCustomFFmpegOpt::FreeOptionsContext(TOptionsContext* Context)
{
    // The groups are freed first; the context is then cleared so Group no longer points at them.
    FFOptions->FreeGroups();
    *Context = TOptionsContext{};
}

// ---------------------------------------------------------------------------
// Per-stream lookups

namespace {

template <typename T, typename Read>
void MatchEntries(TCustomFFmpegOpt& Job, const TSpecifierList& List, AVFormatContext* FormatContext, AVStream* Stream,
                  T& Value, Read ReadValue)
{
    // Every entry is tested in order and a later match overwrites an earlier one, so with
    // specifiers "v" then "v:0" the first video stream takes the second value. A malformed
    // specifier raises even after a match.
    for (const TSpecifierOpt& entry : List) {
        const int32_t match = MatchStreamSpecifier(FormatContext, Stream, entry.Specifier.c_str());
        if (match > 0)
            Value = ReadValue(entry.Value);
        if (match < 0)
            Job.RaiseError(GetErrorText("check_stream_specifier", match));
    }
}

} // namespace

void TCustomFFmpegOpt::MatchStreamOption(const TSpecifierList& List, AVFormatContext* FormatContext, AVStream* Stream,
                                         const char*& Value)
{
    // The returned pointer refers to the list entry's string and lives as long as the list.
    MatchEntries(*this, List, FormatContext, Stream, Value, [](const TSpecifierValue& v) { return v.Str.c_str(); });
}

void TCustomFFmpegOpt::MatchStreamOption(const TSpecifierList& List, AVFormatContext* FormatContext, AVStream* Stream,
                                         int32_t& Value)
{
    MatchEntries(*this, List, FormatContext, Stream, Value, [](const TSpecifierValue& v) { return v.I; });
}

void TCustomFFmpegOpt::MatchStreamOption(const TSpecifierList& List, AVFormatContext* FormatContext, AVStream* Stream,
                                         int64_t& Value)
{
    MatchEntries(*this, List, FormatContext, Stream, Value, [](const TSpecifierValue& v) { return v.I64; });
}

void TCustomFFmpegOpt::MatchStreamOption(const TSpecifierList& List, AVFormatContext* FormatContext, AVStream* Stream,
                                         double& Value)
{
    MatchEntries(*this, List, FormatContext, Stream, Value, [](const TSpecifierValue& v) { return v.Dbl; });
}

void TCustomFFmpegOpt::MatchTypeCodecName(const TOptionsContext* Context,
                                          [[maybe_unused]] AVFormatContext* FormatContext, const char* TypeLetter,
                                          const char*& Name)
{
    // Only an exact specifier such as "v" counts, not "v:0" or an empty one; the last such entry
    // wins, and Name stays unchanged without one.
    for (const TSpecifierOpt& entry : Context->CodecNames)
        if (entry.Specifier == TypeLetter)
            Name = entry.Value.Str.c_str();
}
