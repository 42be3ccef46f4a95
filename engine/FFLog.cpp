/*
 * Routes the engine's own messages and FFmpeg's log output to one process-wide TFFLogger, which
 * passes each message to its OnLog handler and to an optional append-only log file. FFmpeg's
 * callback first offers each message to any error capture registered for its context, then drops
 * it when it is above the shared threshold. Otherwise, under lineLock, it builds whole lines per
 * thread, adds a context prefix and folds identical consecutive lines into a repeat notice.
 * Delivery, the file and the setters share logLock, while the threshold, disabled_ and logLevel_
 * are atomics read without it. Logger() creates a logger with no owner on demand, and an
 * explicitly constructed one takes its place.
 */
#include "engine/FFLog.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/MyUtils.h"
#include "engine/binding/AVUtilStubs.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Strings.h"
#include "platform/core/Sync.h"
#include "platform/core/Threads.h"

const std::array<const char*, 8> LogLevelNames = {"Quiet",   "Panic", "Fatal",   "Error",
                                                  "Warning", "Info",  "Verbose", "Debug"};

const TEnumInfo LogLevelInfo{
    "TLogLevel",
    {"llQuiet", "llPanic", "llFatal", "llError", "llWarning", "llInfo", "llVerbose", "llDebug"}};

// FFmpeg's levels are eight apart and start one step lower: llPanic (1) gives 0, llError (3) gives
// 16 and llInfo (5) gives 32.
int32_t LogLevelToFFmpeg(TLogLevel level) { return (static_cast<int32_t>(level) - 1) * 8; }

TLogLevel FFmpegToLogLevel(int32_t level)
{
    // Clamps both ends, and a level between two steps rounds to the more severe one: 20 gives
    // 20/8+1 = 3, llError, and 40 gives 6, llVerbose.
    if (level < AV_LOG_QUIET)
        return llQuiet;
    if (level >= AV_LOG_DEBUG)
        return llDebug;
    return static_cast<TLogLevel>(level / 8 + 1);
}

namespace {

// The one log file's state; every member is read and written under logLock.
struct TLogFile {
    std::string Name;
    bool Enabled = false;
    std::FILE* Stream = nullptr;
    // Set when the file could not be opened or written; cleared by a change of
    // the name or the switch.
    bool Failed = false;

    // Clearing Failed here lets the next write retry opening the file after the name or the switch
    // changed.
    void Close()
    {
        if (Stream)
            std::fclose(Stream);
        Stream = nullptr;
        Failed = false;
    }
};

// What holds memory below is never destroyed: FFmpeg's threads and the engine's workers log while
// the process ends, and the log file is left to the process's end to close.

// Delivery, the log file and the setters.
TCriticalSection logLock;
// FFmpeg's line assembly.
TCriticalSection lineLock;
TLogFile& logFile = *new TLogFile;
// Keyed by thread id so that one thread's partial messages never join another thread's line;
// guarded by lineLock.
auto& pendingLines = *new std::unordered_map<int32_t, std::string>; // per thread
// The last text assembled by any thread and the count of identical copies that followed it, both
// guarded by lineLock.
std::string& previousLine = *new std::string;
int32_t repeatCount = 0;
// Starts at AV_LOG_INFO, so a new logger's level is llInfo unless an earlier logger changed it.
std::atomic<int32_t> ffmpegLogThreshold{AV_LOG_INFO};
TFFLogger* singleton = nullptr;
// The logger that Logger() made when nobody had created one.
std::unique_ptr<TFFLogger>& autoCreatedLogger = *new std::unique_ptr<TFFLogger>;

int32_t CurrentThreadId() { return static_cast<int32_t>(GetCurrentThreadId()); }

std::string TimeText()
{
    // Milliseconds come from the nanosecond part: 12:03:04 with 123456789 ns formats as "12:03:04
    // 123".
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    return Format("%.2d:%.2d:%.2d %.3d", local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(now.tv_nsec / 1000000));
}

// Writes the line; on a failure closes the file, stops writing to it and
// returns the notice to show once instead.
std::string WriteLogLine(const TLogInfo& info)
{
    // Once Failed is set nothing more is tried, so a broken path yields one notice instead of one
    // per message.
    if (!logFile.Enabled || logFile.Name.empty() || logFile.Failed)
        return {};
    // Opened lazily on the first line after a name or switch change, in append mode so that lines
    // already in the file are kept.
    if (!logFile.Stream)
        logFile.Stream = std::fopen(logFile.Name.c_str(), "ab");
    if (logFile.Stream) {
        const std::string line = Format("%s [%.8x] %s: %s\r\n", TimeText().c_str(), info.ThreadId,
                                        LogLevelNames[info.Level], info.Msg.c_str());
        // Flushing each line keeps the file complete, since the file is left open until the
        // process ends.
        if (std::fwrite(line.data(), 1, line.size(), logFile.Stream) == line.size() && std::fflush(logFile.Stream) == 0)
            return {};
    }
    // errno is saved before Close, whose fclose could change it; a failed fopen also lands here
    // with its own errno.
    const int error = errno;
    logFile.Close();
    logFile.Failed = true;
    return Format("Can not write log file %s: %s", logFile.Name.c_str(), SysErrorMessage(error).c_str());
}

} // namespace

TFFLogger* Logger()
{
    TCriticalSectionGuard guard(logLock);
    // The constructor sets singleton itself; keeping the object in autoCreatedLogger holds it
    // until an explicit logger replaces it.
    if (!singleton) {
        autoCreatedLogger = std::make_unique<TFFLogger>(nullptr);
        autoCreatedLogger->autoCreated_ = true;
    }
    return singleton;
}

TFFLogger::TFFLogger(TComponent* owner) : TFFBaseComponent(owner)
{
    TCriticalSectionGuard guard(logLock);
    // Only an auto-created logger may be replaced; resetting it below runs its destructor, which
    // clears singleton and closes the file before this one takes over.
    if (singleton && !singleton->autoCreated_)
        throw Exception("Allow creating only one instance of TFFLogger.");
    autoCreatedLogger.reset();
    // Takes the level currently in force for FFmpeg rather than always starting at llInfo.
    logLevel_ = FFmpegToLogLevel(ffmpegLogThreshold);
    singleton = this;
}

TFFLogger::~TFFLogger()
{
    TCriticalSectionGuard guard(logLock);
    if (singleton == this) {
        singleton = nullptr;
        logFile.Close();
    }
}

void TFFLogger::SetActive(bool value)
{
    TCriticalSectionGuard guard(logLock);
    active_ = value;
    UpdateDisabled();
}

void TFFLogger::SetLogLevel(TLogLevel value)
{
    // Needs no lock: logLevel_ is atomic, and ApplyFFmpegLevel only pushes the new value to
    // FFmpeg's threshold.
    if (value == logLevel_)
        return;
    logLevel_ = value;
    ApplyFFmpegLevel();
}

std::string TFFLogger::LogFile() const
{
    TCriticalSectionGuard guard(logLock);
    return logFile.Name;
}

void TFFLogger::SetLogFile(const std::string& value)
{
    TCriticalSectionGuard guard(logLock);
    if (value == logFile.Name)
        return;
    // Closing drops the stream and the failure mark, so the next line opens the new name.
    logFile.Close();
    logFile.Name = value;
    UpdateDisabled();
}

bool TFFLogger::LogToFile() const
{
    TCriticalSectionGuard guard(logLock);
    return logFile.Enabled;
}

void TFFLogger::SetLogToFile(bool value)
{
    TCriticalSectionGuard guard(logLock);
    if (value == logFile.Enabled)
        return;
    logFile.Close();
    logFile.Enabled = value;
    UpdateDisabled();
}

TLogEvent TFFLogger::OnLog() const
{
    TCriticalSectionGuard guard(logLock);
    return onLog_;
}

void TFFLogger::SetOnLog(TLogEvent value)
{
    TCriticalSectionGuard guard(logLock);
    onLog_ = std::move(value);
    UpdateDisabled();
}

// Each setter recomputes this under logLock; Log and the FFmpeg callback test disabled_ first, so
// a message nobody hears costs no formatting.
void TFFLogger::UpdateDisabled() { disabled_ = !(active_ && (onLog_ || (logFile.Enabled && !logFile.Name.empty()))); }

void TFFLogger::Log(TObject* sender, TLogLevel level, const std::string& msg)
{
    if (disabled_ || level > logLevel_)
        return;
    Deliver(TLogInfo{sender, CurrentThreadId(), level, msg});
}

void TFFLogger::LogFmt(TObject* sender, TLogLevel level, const char* format, ...)
{
    // Filtering before FormatV means a dropped message is never formatted.
    if (disabled_ || level > logLevel_)
        return;
    va_list args;
    va_start(args, format);
    std::string msg = FormatV(format, args);
    va_end(args);
    Deliver(TLogInfo{sender, CurrentThreadId(), level, std::move(msg)});
}

void TFFLogger::LogFFmpegLine(int32_t threadId, int32_t ffmpegLevel, const std::string& line)
{
    // FFmpeg lines were already filtered against ffmpegLogThreshold in the callback, so only
    // disabled_ is tested here.
    if (disabled_)
        return;
    Deliver(TLogInfo{this, threadId, FFmpegToLogLevel(ffmpegLevel), line});
}

// A handler that runs in the main thread is called after the lock is released:
// the main thread may log at the same moment and must not wait for a thread
// that waits for it.
void TFFLogger::Deliver(const TLogInfo& info)
{
    // Holds the message and, when writing it to the file failed, the error notice after it, so the
    // handler gets both in order.
    std::vector<TLogInfo> events;
    TLogEvent handler;
    {
        TCriticalSectionGuard guard(logLock);
        events.push_back(info);
        const std::string failure = WriteLogLine(info);
        if (!failure.empty())
            events.push_back(TLogInfo{this, info.ThreadId, llError, failure});
        handler = onLog_;
        // Off the main thread the handler runs inside logLock, so calls from concurrent threads do
        // not interleave.
        if (handler && !triggerEventInMainThread_) {
            for (const TLogInfo& event : events)
                handler(event.Sender, event.ThreadId, event.Level, event.Msg);
            return;
        }
    }
    if (!handler)
        return;
    // handler is a copy taken under the lock, so a SetOnLog made meanwhile does not change these
    // calls.
    for (const TLogInfo& event : events)
        MainThreadCall([&] { handler(event.Sender, event.ThreadId, event.Level, event.Msg); });
}

void TFFLogger::HookFFmpegLog()
{
    // Raises when either bound function is missing, so the callback is never installed without the
    // level also being applied.
    if (!av::av_log_set_callback || !av::av_log_set_level)
        throw EInvalidOperation("HookFFmpegLog needs the loaded avutil");
    av::av_log_set_callback(FFmpegLogCallback);
    ApplyFFmpegLevel();
}

void TFFLogger::ApplyFFmpegLevel()
{
    // Stored even when avutil is not bound, so the callback already filters correctly once it is
    // hooked later.
    ffmpegLogThreshold = LogLevelToFFmpeg(logLevel_);
    if (av::av_log_set_level)
        av::av_log_set_level(ffmpegLogThreshold);
}

// ---------------------------------------------------------------------------
// FFmpeg's log callback

namespace {

// One finished line and the thread that produced it; these are collected under lineLock and
// delivered after the lock is released.
struct TAssembledLine {
    int32_t ThreadId;
    std::string Text;
};

const char* ContextItemName(void* context)
{
    // An FFmpeg log context begins with a pointer to its AVClass; item_name, when set, gives a
    // name for the instance instead of the class name.
    const AVClass* avClass = *static_cast<AVClass**>(context);
    return avClass->item_name ? avClass->item_name(context) : avClass->class_name;
}

// "[parent @ address] [context @ address]", the parent only when the
// context's class names one and it exists.
std::string ContextPrefix(void* context)
{
    const AVClass* avClass = *static_cast<AVClass**>(context);
    if (!avClass)
        return {};
    std::string prefix;
    // The offset locates, inside the context, a pointer to the parent context; zero means the
    // class names no parent.
    if (avClass->parent_log_context_offset) {
        void* parent = *reinterpret_cast<void**>(static_cast<uint8_t*>(context) + avClass->parent_log_context_offset);
        if (parent && *static_cast<AVClass**>(parent))
            prefix = Format("[%s @ %p] ", ContextItemName(parent), parent);
    }
    return prefix + Format("[%s @ %p]", ContextItemName(context), context);
}

// The quiet "%s" message with a nil argument only flushes a pending repeat notice.
bool IsFlushMessage(const char* format, va_list args)
{
    // Only the exact format "%s" qualifies; the argument is read from a copy, so args can still be
    // formatted afterwards.
    if (std::strcmp(format, "%s") != 0)
        return false;
    va_list copy;
    va_copy(copy, args);
    const char* text = va_arg(copy, const char*);
    va_end(copy);
    return text == nullptr;
}

// Formats from a copy of `args` for every attempt, so a long message arrives whole.
std::string FormatMessage(const char* format, va_list args)
{
    va_list copy;
    va_copy(copy, args);
    // With a null buffer vsnprintf returns the length needed; a negative result (a format error)
    // or zero gives an empty string.
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length <= 0)
        return {};
    std::string text(static_cast<size_t>(length), '\0');
    va_copy(copy, args);
    // size+1 leaves room for the terminator vsnprintf writes after the text.
    std::vsnprintf(text.data(), text.size() + 1, format, copy);
    va_end(copy);
    return text;
}

// Assembles the calling thread's text into lines; returns the lines to deliver.
std::vector<TAssembledLine> AssembleLines(void* context, const char* format, va_list args)
{
    std::vector<TAssembledLine> lines;
    const int32_t threadId = CurrentThreadId();
    std::string& pending = pendingLines[threadId];
    std::string text;
    // The prefix goes only at the start of a line; a message that continues a pending partial line
    // gets none.
    if (context && pending.empty())
        text = ContextPrefix(context);
    if (format && !IsFlushMessage(format, args))
        text += FormatMessage(format, args);
    // Only whole lines count as repeats. If the same line arrives four times in a row, it passes
    // once, the next three raise repeatCount to 3, and the next different text first yields "Last
    // message repeated 3 times".
    if (!text.empty() && text.back() == '\n' && text == previousLine) {
        ++repeatCount;
        return lines;
    }
    if (repeatCount > 1)
        lines.push_back({threadId, Format("    Last message repeated %d times", repeatCount)});
    repeatCount = 0;
    previousLine = text;
    pending += text;
    // Each newline ends one delivered line, without the newline; any text after the last one stays
    // pending for this thread's next message.
    for (size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
        lines.push_back({threadId, pending.substr(0, end)});
        pending.erase(0, end + 1);
    }
    return lines;
}

} // namespace

// ---------------------------------------------------------------------------
// Error captures

namespace {

// Guards the capture map and every capture's lines_ and pending_.
TCriticalSection captureLock;
// Never destroyed, as the log's state.
auto& captures = *new std::unordered_map<const void*, TFFmpegErrorCapture*>;
// Spares the lock on every message while nothing is captured, the usual case.
std::atomic<int32_t> captureCount{0};

} // namespace

struct TCaptureRegistry {
    static void Add(TFFmpegErrorCapture* capture)
    {
        TCriticalSectionGuard guard(captureLock);
        captures[capture->context_] = capture;
        ++captureCount;
    }

    static void Remove(const TFFmpegErrorCapture* capture)
    {
        TCriticalSectionGuard guard(captureLock);
        captures.erase(capture->context_);
        --captureCount;
    }

    // Keeps an error of a captured context; true when the message must go no further.
    static bool Take(const void* context, int level, const char* format, va_list args)
    {
        // The unlocked counter test lets each message skip the lock while no capture exists; a
        // null context is never captured.
        if (!context || captureCount == 0)
            return false;
        TCriticalSectionGuard guard(captureLock);
        const auto found = captures.find(context);
        if (found == captures.end())
            return false;
        TFFmpegErrorCapture& capture = *found->second;
        // Keeps error, fatal and panic messages (levels numbered at or below AV_LOG_ERROR), split
        // at newlines as in AssembleLines, with any unfinished tail waiting in pending_.
        if (level <= AV_LOG_ERROR && format) {
            capture.pending_ += FormatMessage(format, args);
            for (size_t end = capture.pending_.find('\n'); end != std::string::npos;
                 end = capture.pending_.find('\n')) {
                capture.lines_.push_back(capture.pending_.substr(0, end));
                capture.pending_.erase(0, end + 1);
            }
        }
        // Returned for every message of the context, kept or not, so a quiet capture also keeps
        // its warnings and info from the logger.
        return capture.quiet_;
    }
};

TFFmpegErrorCapture::TFFmpegErrorCapture(const void* context, bool quiet) : context_(context), quiet_(quiet)
{
    // Registering on construction ties the capture's life to the scope around the FFmpeg call
    // whose errors it keeps.
    TCaptureRegistry::Add(this);
}

TFFmpegErrorCapture::~TFFmpegErrorCapture() { TCaptureRegistry::Remove(this); }

std::string TFFmpegErrorCapture::Text() const
{
    // Locked because the callback may append from another thread while the text is read.
    TCriticalSectionGuard guard(captureLock);
    std::string text;
    for (const std::string& line : lines_)
        text += (text.empty() ? "" : "; ") + line;
    // The unfinished tail is included too: lines "a" and "b" with "c" pending give "a; b; c".
    if (!pending_.empty())
        text += (text.empty() ? "" : "; ") + pending_;
    return text;
}

extern "C" void FFmpegLogCallback(void* context, int level, const char* format, va_list args)
{
    try {
        // Captures come first, so they see errors even when the threshold or a disabled logger
        // would drop them; a larger level number is less severe.
        if (TCaptureRegistry::Take(context, level, format, args) || level > ffmpegLogThreshold)
            return;
        std::vector<TAssembledLine> lines;
        TFFLogger* logger = nullptr;
        {
            // Serialises the shared line state across FFmpeg's threads; lines are delivered after
            // the lock is released, so handler calls never hold it.
            TCriticalSectionGuard guard(lineLock);
            logger = singleton;
            if (!logger || logger->Disabled())
                return;
            lines = AssembleLines(context, format, args);
        }
        for (const TAssembledLine& line : lines)
            logger->LogFFmpegLine(line.ThreadId, level, line.Text);
    } catch (...) {
        // Nothing may unwind into FFmpeg's frames.
    }
}

namespace {

// Runs during static initialisation to publish TFFLogger's properties and event; the defaults
// given match the members' initial values.
const bool loggerClassRegistered = [] {
    RegisterClass<TFFLogger, TFFBaseComponent>("TFFLogger")
        .Property("Active", &TFFLogger::Active, &TFFLogger::SetActive)
        .Default(true)
        .Enum("LogLevel", &TFFLogger::LogLevel, &TFFLogger::SetLogLevel, LogLevelInfo)
        .Default(llInfo)
        .Property("LogFile", &TFFLogger::LogFile, &TFFLogger::SetLogFile)
        .Property("LogToFile", &TFFLogger::LogToFile, &TFFLogger::SetLogToFile)
        .Default(false)
        .Property("TriggerEventInMainThread", &TFFLogger::TriggerEventInMainThread,
                  &TFFLogger::SetTriggerEventInMainThread)
        .Default(true)
        .Event("OnLog", &TFFLogger::OnLog, &TFFLogger::SetOnLog);
    return true;
}();

} // namespace
