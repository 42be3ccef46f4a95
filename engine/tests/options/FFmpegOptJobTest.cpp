// The job's error operations, interrupt checks and job-wide options.

#include <cstdlib>

#include "engine/tests/OptionTestSupport.h"

namespace option_tests {

namespace {

// The same leftover dictionary goes through both modes: with the fixture's strict setting the
// unused key is raised as an exception and logged as fatal, while with StrictOptions off the same
// message is only stored in LastErrorText. A null dictionary never throws. AbortCodecExperimental
// still throws after StrictOptions is set to false, so strictness does not govern it.
TEST_F(OptionTest, CheckOptionsUsedRaisesOnlyInStrictMode)
{
    AVDictionary* left = nullptr;
    av::av_dict_set(&left, "bogus", "1", 0);
    try {
        job.CheckOptionsUsed(left);
        ADD_FAILURE() << "no exception";
    } catch (const FFmpegException& e) {
        EXPECT_EQ(e.Message(), "Option bogus not found.");
    }
    EXPECT_TRUE(Logged(llFatal, "Option bogus not found."));
    job.StrictOptions = false;
    // Cleared so that the next check proves the non-strict call wrote the message itself.
    job.LastErrorText.clear();
    EXPECT_NO_THROW(job.CheckOptionsUsed(left));
    EXPECT_EQ(job.LastErrorText, "Option bogus not found.");
    av::av_dict_free(&left);
    EXPECT_NO_THROW(job.CheckOptionsUsed(nullptr));
    EXPECT_THROW(job.AbortCodecExperimental(nullptr, true), FFmpegException);
    EXPECT_EQ(job.LastErrorText, "abort codec experimental");
}

// A stamp sixty seconds old (av_gettime counts microseconds) counts as a timeout only when the
// timeout is non-zero, so zero disables the check. A stamp of INT64_MAX or the current time
// passes. A stamp of zero is reported as canceled rather than timed out. Aborted reports a broken
// transfer.
TEST_F(OptionTest, InterruptChecks)
{
    const int64_t now = av::av_gettime();
    const struct {
        int64_t Stamp;
        int32_t Timeout;
        bool Aborted;
        int Expected;
        const char* Message; // nullptr: nothing logged
    } cases[] = {
        {INT64_MAX, 30000, false, 0, nullptr},
        {now - 60000000, 0, false, 0, nullptr},
        {now, 30000, false, 0, nullptr},
        {now - 60000000, 30000, false, 1, "connecting/%s timeout"},
        {0, 30000, false, 1, "connecting/%s canceled"},
        {INT64_MAX, 0, true, 1, "reading/writing broken"},
    };
    // Every row is run against both the read and the write callback, each with its own start time
    // and timeout fields.
    for (const auto& c : cases) {
        for (const bool reading : {true, false}) {
            SCOPED_TRACE(::testing::Message() << c.Stamp << " " << c.Timeout << (reading ? " read" : " write"));
            // Emptied on each pass so the log check below sees only this call's lines.
            logLines.clear();
            job.Aborted = c.Aborted;
            (reading ? job.ReadStartTime : job.WriteStartTime) = c.Stamp;
            (reading ? job.ReadTimeout : job.WriteTimeout) = c.Timeout;
            const AVIOInterruptCB& callback = reading ? job.ReadInterruptCallback : job.WriteInterruptCallback;
            // A stop breaks a read, never a write: it ends the files in order.
            const bool writeOnStop = c.Aborted && !reading;
            // The callback is called through its pointer and opaque value, the way the I/O layer
            // would call it.
            EXPECT_EQ(callback.callback(callback.opaque), writeOnStop ? 0 : c.Expected);
            if (c.Message && !writeOnStop)
                EXPECT_TRUE(Logged(llInfo, Format(c.Message, reading ? "reading" : "writing")));
            else
                EXPECT_TRUE(logLines.empty());
        }
    }
}

// Opening a second progress target replaces the first without deleting it: both files remain on
// disk.
TEST_F(OptionTest, ProgressOutputIsOpenedAndReplaced)
{
    const std::string first = ScratchFolder + "progress-1.txt";
    const std::string second = ScratchFolder + "progress-2.txt";
    ASSERT_EQ(Parse("-progress \"" + first + "\""), 0);
    AVIOContext* opened = job.ProgressAvio;
    ASSERT_NE(opened, nullptr);
    ASSERT_EQ(Parse("-progress \"" + second + "\""), 0);
    EXPECT_NE(job.ProgressAvio, nullptr);
    EXPECT_TRUE(FileExists(first));
    EXPECT_TRUE(FileExists(second));
}

// TZ CST-8 puts local time eight hours ahead of UTC. The expected value shows 03:04:05.6Z turned
// into local 11:04:06, with the fraction rounded up to the next second.
TEST_F(OptionTest, TimestampBecomesCreationTime)
{
    const char* saved = std::getenv("TZ");
    const std::string savedValue = saved ? saved : "";
    setenv("TZ", "CST-8", 1);
    const int32_t result = Parse("-timestamp 2020-01-02T03:04:05.6Z");
    // TZ is restored and tzset reloads it before any ASSERT can return early, so a failure cannot
    // leave the zone changed for later tests.
    saved ? setenv("TZ", savedValue.c_str(), 1) : unsetenv("TZ");
    tzset();
    ASSERT_EQ(result, 0);
    ASSERT_EQ(ctx.Metadata.size(), 1u);
    EXPECT_EQ(ctx.Metadata[0].Value.Str, "creation_time=2020-01-02 11:04:06 UTC-08:00");
    EXPECT_TRUE(Logged(llWarning, "timestamp is deprecated, set the \"creation_time\" metadata tag instead."));
}

// Bad values for job-wide options return AVERROR(EINVAL) and log a fatal message. The deprecated
// -tvstd only warns and writes nothing into the group's format options.
TEST_F(OptionTest, JobOptionFailures)
{
    EXPECT_EQ(Parse("-cpuflags nonsense"), AVERROR(EINVAL));
    EXPECT_TRUE(Logged(llFatal,
                       "Failed to parse cpu flags \"nonsense\": Invalid argument / Invalid data found when "
                       "processing input"));
    EXPECT_EQ(Parse("-max_alloc 12x"), AVERROR(EINVAL));
    EXPECT_TRUE(Logged(llFatal, "Invalid max_alloc \"12x\"."));
    Parse("-tvstd ntsc");
    EXPECT_TRUE(Logged(llWarning, "This option is deprecated, use -standard."));
    EXPECT_EQ(av::av_dict_count(ctx.Group->FormatOpts.get()), 0);
}

// The job-wide settings are checked after the options context is freed, which shows they are
// stored on the job and not in the context.
TEST_F(OptionTest, GlobalSettingsOutliveTheFile)
{
    ASSERT_EQ(Parse("-y -async 2 -adrift_threshold 0.5 -copytb 1 -dc 10 -nostats"), 0);
    job.FreeOptionsContext(&ctx);
    contextOpen = false;
    EXPECT_EQ(job.FileOverwrite, 1);
    EXPECT_EQ(job.AudioSyncMethod, 2);
    EXPECT_FLOAT_EQ(job.AudioDriftThreshold, 0.5f);
    EXPECT_EQ(job.CopyTb, 1);
    EXPECT_EQ(job.IntraDcPrecision, 10);
    EXPECT_EQ(job.PrintStats, 0);
}

} // namespace

} // namespace option_tests
