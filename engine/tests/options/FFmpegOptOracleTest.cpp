// The ffmpeg tool as an oracle: which library options exist, and the
// wording of the messages the engine shares with it.

#include "engine/tests/OptionTestSupport.h"

namespace option_tests {

namespace {

// Runs the ffmpeg tool on the given input with the options, decoding only 0.05 seconds to the null
// muxer. It returns stdout and stderr together (2>&1) so that message text can be searched. The
// input path is quoted, but the options are pasted unquoted so that the shell splits them into
// separate arguments.
std::string ToolOutput(const std::string& input, const std::string& options)
{
    return ShellOutput("ffmpeg -nostdin -hide_banner -i \"" + input + "\" " + options + " -t 0.05 -f null - 2>&1");
}

// Fixture that gathers everything the engine reports for one parse into a single searchable text,
// so it can be compared with the tool's output.
class ToolOracle : public OptionTest {
protected:
    // Everything the engine said about one parse: log lines and error texts.
    std::string EngineOutput(const std::string& options)
    {
        // Clears the log lines and the last error first, so that text left by an earlier parse in
        // the same test cannot produce a false match.
        logLines.clear();
        job.LastErrorText.clear();
        std::string text;
        // A failing parse may return an error code or throw. Catching the exception records its
        // message ahead of the log lines and LastErrorText, so both ways of failing show up in the
        // result.
        try {
            Parse(options);
        } catch (const Exception& e) {
            text += e.Message() + "\n";
        }
        for (const TLogLine& line : logLines)
            text += line.Text + "\n";
        return text + job.LastErrorText;
    }
};

// Each case's expected result comes from the tool's exit status on a short generated sine input
// rather than being written down. Parse returning 0 must agree with the tool exiting with status
// 0.
TEST_F(ToolOracle, LibraryOptionsAcceptedLikeTheTool)
{
    const char* const cases[] = {"-threads:v 2",       "-astrict experimental",     "-vstrict 1", "-movflags faststart",
                                 "-sws_flags lanczos", "-dither_method triangular", "-bogus 1",   "-sstrictly 1"};
    for (const char* options : cases) {
        SCOPED_TRACE(options);
        const std::string command = std::string("ffmpeg -nostdin -v quiet -f lavfi -i sine=duration=0.05 ") + options +
            " -f null - >/dev/null 2>&1";
        const bool toolAccepts = std::system(command.c_str()) == 0;
        // Compares two bools, so the case passes when both accept the options or both reject them.
        EXPECT_EQ(Parse(options) == 0, toolAccepts);
    }
}

TEST_F(ToolOracle, SharedMessagesKeepTheToolsWording)
{
    // Only one input is opened, so input index 1 in "-map 1" is out of range. The channel and
    // layout cases are checked against this file's streams.
    job.OpenInput(AvFile);
    const struct {
        const char* Options;
        const char* Message;
    } cases[] = {
        {"-b 64k", "Please use -b:a or -b:v, -b is ambiguous"},
        {"-profile main", "Please use -profile:a or -profile:v, -profile is ambiguous"},
        {"-qscale 3", "Please use -q:a or -q:v, -qscale is ambiguous"},
        {"-map 1", "Invalid input file index: 1."},
        {"-map_channel 0.1.5", "mapchan: invalid audio channel #0.1.5"},
        {"-map_channel 0.1", "Syntax error, mapchan usage: [file.stream.channel|-1][:syncfile:syncstream]"},
        {"-channel_layout wobbly", "Unknown channel layout: wobbly"},
        {"-loglevel loud", "Invalid loglevel \"loud\". Possible levels are numbers or:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Options);
        // Substring search, so prefixes, log levels and line endings around the message do not
        // matter in either output.
        EXPECT_NE(ToolOutput(AvFile, c.Options).find(c.Message), std::string::npos);
        EXPECT_NE(EngineOutput(c.Options).find(c.Message), std::string::npos);
    }
}

} // namespace

} // namespace option_tests
