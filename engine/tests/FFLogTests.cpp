/*
 * Exercises the bridge from FFmpeg's log callback to the process-wide logger. CallFFmpegLog hands
 * printf-style pieces to FFmpegLogCallback, as av_log would. Fake contexts supply names and parent
 * links through their AVClass. The LoggerTest fixture records each OnLog event. The tests cover
 * joining pieces into lines for each thread, context prefixes, collapsing repeated lines, level
 * thresholds, capturing one context's errors, writing a log file, published properties and the
 * rule that allows one explicit logger. The logger is shared by the whole process, so SetUp puts
 * it in a known state and TearDown removes the handler and file settings so that later tests are
 * unaffected.
 */
#include <gtest/gtest.h>

#include <cstdarg>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

#include "engine/FFLog.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Files.h"
#include "platform/core/MainThread.h"
#include "platform/core/Properties.h"
#include "platform/core/Strings.h"
#include "platform/core/Threads.h"

namespace {

// Packs the trailing arguments into a va_list so the callback is called exactly as FFmpeg calls
// it, with a format and its arguments; va_end must run before args leaves scope.
void CallFFmpegLog(void* context, int level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FFmpegLogCallback(context, level, format, args);
    va_end(args);
}

// A log context as FFmpeg hands it: a pointer to its class first, then,
// for a child, a pointer to its parent context.
struct TFakeContext {
    // Must come first, because FFmpeg reads a log context's AVClass pointer from the start of the
    // context.
    const AVClass* Class;
    // ChildClass points its parent_log_context_offset here, so a child's line names this parent
    // first; ParentClass uses offset 0, so no parent is followed.
    void* Parent;
    const char* Name;
};

// The item_name callback: the context's own Name is what appears before " @ " in a line prefix,
// for example "demuxer".
const char* FakeItemName(void* context) { return static_cast<TFakeContext*>(context)->Name; }

// Value-initialization leaves every other AVClass field zero or null, so only the name, item_name
// and parent offset affect the prefix.
AVClass MakeClass(const char* name, int parentOffset)
{
    AVClass avClass{};
    avClass.class_name = name;
    avClass.item_name = FakeItemName;
    avClass.parent_log_context_offset = parentOffset;
    return avClass;
}

const AVClass ParentClass = MakeClass("parentclass", 0);
const AVClass ChildClass = MakeClass("childclass", offsetof(TFakeContext, Parent));

// One OnLog event as received: the sender, the logging thread, the mapped level and the assembled
// line without its newline.
struct TLogged {
    TObject* Sender;
    int32_t ThreadId;
    TLogLevel Level;
    std::string Msg;
};

class LoggerTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Handlers run on the calling thread here, so logged_ fills synchronously and assertions
        // can follow each call without serving the main thread.
        logger_->SetTriggerEventInMainThread(false);
        logger_->SetLogLevel(llDebug);
        logger_->SetLogToFile(false);
        logger_->SetOnLog([this](TObject* sender, int32_t threadId, TLogLevel level, const std::string& msg) {
            logged_.push_back({sender, threadId, level, msg});
        });
        // A quiet call with a null string flushes pending state; CollapsesRepeatedLines shows that
        // the same call emits a held "repeated" notice. Whatever the flush produces is then
        // discarded.
        CallFFmpegLog(nullptr, AV_LOG_QUIET, "%s", static_cast<const char*>(nullptr));
        logged_.clear();
    }
    void TearDown() override
    {
        // The logger outlives this fixture, so the handler that captures this object must be
        // removed before logged_ is destroyed.
        logger_->SetOnLog(nullptr);
        logger_->SetLogToFile(false);
        logger_->SetLogFile("");
    }

    std::vector<std::string> Messages() const
    {
        std::vector<std::string> messages;
        for (const TLogged& item : logged_)
            messages.push_back(item.Msg);
        return messages;
    }

    // Logger() returns the shared process logger; the fixture does not own it.
    TFFLogger* logger_ = Logger();
    std::vector<TLogged> logged_;
};

TEST_F(LoggerTest, AssemblesFFmpegPiecesIntoLinesWithTheContextPrefix)
{
    TFakeContext context{&ParentClass, nullptr, "demuxer"};
    // "abc" has no newline, so it is held as the start of a line and not logged yet.
    CallFFmpegLog(&context, AV_LOG_INFO, "abc");
    // The newline completes "abcdef 42" as the first line, and "ghi" starts the next.
    CallFFmpegLog(&context, AV_LOG_INFO, "def %d\nghi", 42);
    // A bare newline ends "ghi"; the expected level shows that the piece which ends a line sets
    // its level, so "ghi" is logged as a warning.
    CallFFmpegLog(&context, AV_LOG_WARNING, "\n");

    ASSERT_EQ(logged_.size(), 2u);
    // The prefix appears once per line, with the context address as %p prints it and no space
    // before the text.
    EXPECT_EQ(logged_[0].Msg, Format("[demuxer @ %p]abcdef 42", static_cast<void*>(&context)));
    EXPECT_EQ(logged_[0].Level, llInfo);
    // Lines that come from FFmpeg carry the logger itself as sender.
    EXPECT_EQ(logged_[0].Sender, logger_);
    EXPECT_EQ(logged_[0].ThreadId, static_cast<int32_t>(GetCurrentThreadId()));
    EXPECT_EQ(logged_[1].Msg, "ghi");
    EXPECT_EQ(logged_[1].Level, llWarning);
}

TEST_F(LoggerTest, NamesTheParentContextFirst)
{
    TFakeContext parent{&ParentClass, nullptr, "mux"};
    TFakeContext child{&ChildClass, &parent, "codec"};
    CallFFmpegLog(&child, AV_LOG_ERROR, "failed\n");

    ASSERT_EQ(Messages().size(), 1u);
    // The parent's prefix comes first, followed by a space, then the child's own prefix.
    EXPECT_EQ(Messages()[0],
              Format("[mux @ %p] [codec @ %p]failed", static_cast<void*>(&parent), static_cast<void*>(&child)));
}

TEST_F(LoggerTest, CollapsesRepeatedLines)
{
    for (int i = 0; i < 3; ++i)
        CallFFmpegLog(nullptr, AV_LOG_INFO, "same\n");
    CallFFmpegLog(nullptr, AV_LOG_INFO, "other\n");
    CallFFmpegLog(nullptr, AV_LOG_INFO, "other\n");
    CallFFmpegLog(nullptr, AV_LOG_INFO, "last\n");
    for (int i = 0; i < 4; ++i)
        CallFFmpegLog(nullptr, AV_LOG_INFO, "tail\n");
    CallFFmpegLog(nullptr, AV_LOG_QUIET, "%s", static_cast<const char*>(nullptr));

    // Worked case: three "same" give the line plus "repeated 2 times". Two "other" give the line
    // alone, so one repeat brings no notice. Four "tail" give "repeated 3 times", which appears
    // only after the flush call above.
    EXPECT_EQ(Messages(),
              (std::vector<std::string>{"same", "    Last message repeated 2 times", "other", "last", "tail",
                                        "    Last message repeated 3 times"}));
}

TEST_F(LoggerTest, KeepsTheLinesOfEachThreadApart)
{
    // "main " stays pending for this thread while the worker logs.
    CallFFmpegLog(nullptr, AV_LOG_INFO, "main ");
    int32_t workerId = 0;
    std::thread worker([&] {
        workerId = static_cast<int32_t>(GetCurrentThreadId());
        CallFFmpegLog(nullptr, AV_LOG_INFO, "worker line\n");
    });
    worker.join();
    CallFFmpegLog(nullptr, AV_LOG_INFO, "line\n");

    ASSERT_EQ(logged_.size(), 2u);
    // The worker's line is complete on its own and is not joined to the main thread's pending
    // piece, so partial lines are kept per thread.
    EXPECT_EQ(logged_[0].Msg, "worker line");
    EXPECT_EQ(logged_[0].ThreadId, workerId);
    EXPECT_EQ(logged_[1].Msg, "main line");
    EXPECT_EQ(logged_[1].ThreadId, static_cast<int32_t>(GetCurrentThreadId()));
}

TEST_F(LoggerTest, LongMessagesArriveWhole)
{
    const std::string text(10000, 'x');
    // Two 10000-character arguments make a 20001-character line, which must arrive untruncated.
    CallFFmpegLog(nullptr, AV_LOG_INFO, "%s|%s\n", text.c_str(), text.c_str());

    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], text + "|" + text);
}

TEST_F(LoggerTest, TheLevelSetsFFmpegsThreshold)
{
    // At llWarning, FFmpeg's info message below falls under the threshold and is dropped.
    logger_->SetLogLevel(llWarning);
    CallFFmpegLog(nullptr, AV_LOG_INFO, "info\n");
    CallFFmpegLog(nullptr, AV_LOG_WARNING, "warning\n");
    // Log applies the same threshold to engine messages: info is dropped, while llQuiet, at the
    // severe end, passes.
    logger_->Log(nullptr, llInfo, "engine info");
    logger_->Log(nullptr, llQuiet, "engine quiet");

    EXPECT_EQ(Messages(), (std::vector<std::string>{"warning", "engine quiet"}));
}

// What a refusing encoder says is kept for its context alone, whatever the
// logger passes on; a quiet capture passes nothing on.
TEST_F(LoggerTest, CapturesAContextsErrorsWhateverTheLevel)
{
    TFakeContext encoder{&ParentClass, nullptr, "encoder"};
    TFakeContext other{&ParentClass, nullptr, "other"};
    // At llQuiet nothing reaches the handler, yet the capture below still records the encoder's
    // errors.
    logger_->SetLogLevel(llQuiet);
    {
        // The capture watches only this context, keeps its error and fatal lines and joins them
        // with "; ". Info lines and other contexts are ignored.
        const TFFmpegErrorCapture capture(&encoder);
        CallFFmpegLog(&encoder, AV_LOG_INFO, "opening\n");
        CallFFmpegLog(&encoder, AV_LOG_ERROR, "too many channels: ");
        CallFFmpegLog(&encoder, AV_LOG_ERROR, "got %d, need 2 or fewer\n", 6);
        CallFFmpegLog(&other, AV_LOG_ERROR, "not mine\n");
        // "setup failed" has no newline yet still appears in Text(), so pending text is included.
        CallFFmpegLog(&encoder, AV_LOG_FATAL, "setup failed");
        EXPECT_EQ(capture.Text(), "too many channels: got 6, need 2 or fewer; setup failed");
    }
    logger_->SetLogLevel(llDebug);
    {
        const TFFmpegErrorCapture capture(&encoder);
        // At llDebug a plain capture also lets the message reach the handler with its prefix.
        CallFFmpegLog(&encoder, AV_LOG_ERROR, "passed on\n");
        EXPECT_EQ(capture.Text(), "passed on");
    }
    {
        // The second argument makes the capture quiet: nothing from the encoder reaches the
        // handler, and the warning is neither captured nor logged.
        const TFFmpegErrorCapture quiet(&encoder, true);
        CallFFmpegLog(&encoder, AV_LOG_WARNING, "kept back\n");
        CallFFmpegLog(&encoder, AV_LOG_ERROR, "refused\n");
        EXPECT_EQ(quiet.Text(), "refused");
    }
    // Once every capture has ended, the encoder's errors reach the handler again.
    CallFFmpegLog(&encoder, AV_LOG_ERROR, "after\n");

    EXPECT_EQ(Messages(),
              (std::vector<std::string>{Format("[encoder @ %p]passed on", static_cast<void*>(&encoder)),
                                        Format("[encoder @ %p]after", static_cast<void*>(&encoder))}));
}

TEST_F(LoggerTest, ThreadsCaptureTheirOwnContextsAtOnce)
{
    constexpr int threadCount = 4;
    constexpr int errorCount = 100;
    // The contexts share a class and a name but have distinct addresses, and each capture receives
    // only its own context's lines.
    std::vector<TFakeContext> contexts(threadCount, TFakeContext{&ParentClass, nullptr, "encoder"});
    TFakeContext uncaptured{&ParentClass, nullptr, "muxer"};
    std::vector<std::string> texts(threadCount);
    std::vector<std::thread> workers;
    for (int t = 0; t < threadCount; ++t)
        workers.emplace_back([&, t] {
            const TFFmpegErrorCapture capture(&contexts[t], true);
            for (int e = 0; e < errorCount; ++e) {
                // "%d" and a later bare newline form one line per iteration, with the muxer's line
                // logged between the two pieces on the same thread.
                CallFFmpegLog(&contexts[t], AV_LOG_ERROR, "%d", t);
                CallFFmpegLog(&uncaptured, AV_LOG_ERROR, "elsewhere\n");
                CallFFmpegLog(&contexts[t], AV_LOG_ERROR, "\n");
            }
            texts[t] = capture.Text();
        });
    for (std::thread& worker : workers)
        worker.join();

    for (int t = 0; t < threadCount; ++t) {
        // Worked case for t = 2: "2; 2; ...; 2" with 100 entries and no text from the muxer or
        // from other threads.
        std::string expected = std::to_string(t);
        for (int e = 1; e < errorCount; ++e)
            expected += "; " + std::to_string(t);
        EXPECT_EQ(texts[t], expected);
    }
}

TEST(LogLevels, MapToFFmpegLevels)
{
    // Engine levels map to FFmpeg's values: quiet -8, warning 24, debug 48.
    EXPECT_EQ(LogLevelToFFmpeg(llQuiet), -8);
    EXPECT_EQ(LogLevelToFFmpeg(llWarning), 24);
    EXPECT_EQ(LogLevelToFFmpeg(llDebug), 48);
    // Values between FFmpeg levels map to the nearer severe level (39 is info, 47 verbose), and
    // values beyond the ends clamp (-9 is quiet, 56 debug).
    const std::vector<std::pair<int32_t, TLogLevel>> cases = {
        {-9, llQuiet}, {-8, llQuiet}, {0, llPanic},    {7, llPanic},  {8, llFatal},
        {32, llInfo},  {39, llInfo},  {47, llVerbose}, {48, llDebug}, {56, llDebug}};
    for (const auto& [level, expected] : cases)
        EXPECT_EQ(FFmpegToLogLevel(level), expected) << level;
}

TEST_F(LoggerTest, WithoutListenersItIsDisabled)
{
    // With no handler and file output off, the logger has nowhere to write and reports itself
    // disabled.
    logger_->SetOnLog(nullptr);
    EXPECT_TRUE(logger_->Disabled());
    // Naming a file alone does not enable output; SetLogToFile(true) does.
    logger_->SetLogFile(TEST_BINARY_DIR "/unused.log");
    EXPECT_TRUE(logger_->Disabled());
    logger_->SetLogToFile(true);
    EXPECT_FALSE(logger_->Disabled());
    // SetActive(false) disables the logger even with file output on; it is restored for later
    // tests.
    logger_->SetActive(false);
    EXPECT_TRUE(logger_->Disabled());
    logger_->SetActive(true);
}

TEST_F(LoggerTest, WritesLogFileLines)
{
    const std::string fileName = TEST_BINARY_DIR "/engine-test.log";
    // Removes output from an earlier run so the match sees only this test's lines.
    DeleteFile(fileName);
    logger_->SetOnLog(nullptr);
    logger_->SetLogFile(fileName);
    logger_->SetLogToFile(true);
    logger_->LogFmt(nullptr, llError, "open %s: %d", "clip.avi", -2);
    // An FFmpeg verbose message passes the llDebug threshold and is written in the same format as
    // engine messages.
    CallFFmpegLog(nullptr, AV_LOG_VERBOSE, "from ffmpeg\n");
    logger_->SetLogToFile(false);

    std::ifstream file(fileName, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    const std::string id = Format("%.8x", GetCurrentThreadId());
    // Each line holds a time with milliseconds, the thread id as eight hex digits in brackets, the
    // level name and the message, and ends in CR LF.
    const std::regex expected("\\d\\d:\\d\\d:\\d\\d \\d\\d\\d \\[" + id + "\\] Error: open clip.avi: -2\r\n" +
                              "\\d\\d:\\d\\d:\\d\\d \\d\\d\\d \\[" + id + "\\] Verbose: from ffmpeg\r\n");
    EXPECT_TRUE(std::regex_match(content.str(), expected)) << content.str();
}

TEST_F(LoggerTest, AnUnwritableLogFileIsDroppedWithOneNotice)
{
    logger_->SetLogFile(TEST_BINARY_DIR "/no-such-folder/engine.log");
    logger_->SetLogToFile(true);
    logger_->Log(nullptr, llInfo, "first");
    logger_->Log(nullptr, llInfo, "second");

    // The failed write is reported once, as an error event between the two messages; "second"
    // brings no further notice, because the file output has been dropped.
    ASSERT_EQ(logged_.size(), 3u);
    EXPECT_EQ(logged_[0].Msg, "first");
    EXPECT_EQ(logged_[1].Level, llError);
    EXPECT_EQ(logged_[1].Msg.rfind("Can not write log file " TEST_BINARY_DIR "/no-such-folder/engine.log: ", 0), 0u)
        << logged_[1].Msg;
    EXPECT_EQ(logged_[2].Msg, "second");
}

// The worker must not hold the logger's lock while it waits for the main
// thread: a handler there that logs would wait for the worker in turn.
TEST(Logger, AMainThreadHandlerMayLogWhileAWorkerWaits)
{
    TFFLogger* logger = Logger();
    // Events are sent to the main thread here, unlike the fixture's direct delivery.
    logger->SetTriggerEventInMainThread(true);
    logger->SetLogLevel(llDebug);
    std::vector<std::string> seen;
    logger->SetOnLog([&](TObject*, int32_t, TLogLevel, const std::string& msg) {
        EXPECT_TRUE(IsMainThread());
        seen.push_back(msg);
        if (msg == "from worker")
            Logger()->Log(nullptr, llInfo, "from handler");
    });
    std::atomic<bool> done{false};
    std::thread worker([&] {
        Logger()->Log(nullptr, llInfo, "from worker");
        done = true;
        SignalMainThread();
    });
    // The main thread serves sent calls until the worker sets done; SignalMainThread wakes it to
    // check again.
    ServeMainThreadUntil([&] { return done.load(); });
    worker.join();
    logger->SetOnLog(nullptr);

    // The nested message is delivered after the worker's, in the order the two were logged.
    EXPECT_EQ(seen, (std::vector<std::string>{"from worker", "from handler"}));
}

TEST(Logger, PublishesItsProperties)
{
    TFFLogger& logger = *Logger();
    // The logger is the process's: later tests find it as they expect it.
    const TLogLevel level = logger.LogLevel();
    const bool mainThread = logger.TriggerEventInMainThread();
    // Properties are set and read by name as text, with enum and bool values spelled as
    // identifiers.
    SetPropText(logger, "LogLevel", "llWarning");
    EXPECT_EQ(logger.LogLevel(), llWarning);
    EXPECT_EQ(GetPropText(logger, "Version"), "5.2");
    SetPropText(logger, "About", "engine");
    EXPECT_EQ(logger.About(), "engine");
    SetPropText(logger, "TriggerEventInMainThread", "False");
    EXPECT_FALSE(logger.TriggerEventInMainThread());
    // Setting OnLog as an event property acts like SetOnLog; an empty std::any clears it.
    SetEventProp(logger, "OnLog", TLogEvent([](TObject*, int32_t, TLogLevel, const std::string&) {}));
    EXPECT_FALSE(logger.Disabled());
    SetEventProp(logger, "OnLog", std::any());
    EXPECT_TRUE(logger.Disabled());
    logger.SetLogLevel(level);
    logger.SetTriggerEventInMainThread(mainThread);
}

TEST(Logger, RefusesASecondExplicitLogger)
{
    // An explicitly constructed logger becomes the one Logger() returns and is marked as not
    // auto-created.
    TFFLogger explicitLogger(nullptr);
    EXPECT_EQ(Logger(), &explicitLogger);
    EXPECT_FALSE(explicitLogger.AutoCreated());
    // While it exists, constructing a second explicit logger throws.
    EXPECT_THROW(TFFLogger another(nullptr), Exception);
}

} // namespace
