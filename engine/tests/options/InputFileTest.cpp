// Opening input files: streams and decoders, start position and duration,
// forced formats and decoders, attachment dumps.

#include "engine/tests/FileIOTestSupport.h"

#include "engine/binding/AVCodecStubs.h"

namespace io_tests {

namespace {

// Each Input call returns the new file's index, so files are numbered in call order.
TEST_F(FileIOTest, InputStreamsMatchTheFileWithOwnDecoders)
{
    ASSERT_EQ(job.Input(ShortAvFile), 0);
    ASSERT_EQ(job.Input(AvFile), 1);
    ASSERT_EQ(job.InputFileCount(), 2);
    // Input streams share one list across files: IstIndex 2 shows the first file gave two streams,
    // and the second file's four streams follow at indices 2 to 5.
    EXPECT_EQ(job.InputFile(1)->IstIndex, 2);
    EXPECT_EQ(job.InputFile(1)->NbStreams, 4);

    // Joining every input stream's media type and comparing the result with both files' probed
    // types checks that streams are listed file by file, in stream order.
    std::string types;
    for (int32_t i = 0; i < job.InputStreamCount(); ++i)
        types += std::string(i ? "," : "") + av::av_get_media_type_string(job.InputStream(i)->St->codecpar->codec_type);
    EXPECT_EQ(types, Probe(ShortAvFile, "stream=codec_type") + "," + Probe(AvFile, "stream=codec_type"));

    for (int32_t i = 0; i < job.InputStreamCount(); ++i) {
        SCOPED_TRACE(i);
        const TInputStream* ist = job.InputStream(i);
        EXPECT_EQ(ist->FileIndex, i < 2 ? 0 : 1);
        // Every stream starts discarded, both in the job's flag and in the demuxer's setting,
        // until an output selects it.
        EXPECT_EQ(ist->Discard, 1);
        EXPECT_EQ(ist->St->discard, AVDISCARD_ALL);
        ASSERT_NE(ist->Dec, nullptr);
        ASSERT_NE(ist->DecCtx.get(), nullptr);
        EXPECT_EQ(ist->DecCtx->codec_id, ist->St->codecpar->codec_id);
        EXPECT_EQ(av_cmp_q(ist->DecCtx->pkt_timebase, ist->St->time_base), 0);
        EXPECT_EQ(ist->TsScale, 1.0);
        EXPECT_EQ(ist->FilterInRescaleDeltaLast, AV_NOPTS_VALUE);
    }
    // Index 2 is the first stream of AvFile: a 64x48 video, followed by a mono and a stereo audio
    // stream.
    const TInputStream* video = job.InputStream(2);
    EXPECT_EQ(video->ResampleWidth, 64);
    EXPECT_EQ(video->ResampleHeight, 48);
    EXPECT_EQ(video->TopFieldFirst, -1);
    EXPECT_EQ(job.InputStream(3)->ResampleChannels, 1);
    EXPECT_EQ(job.InputStream(3)->ResampleChannelLayout, AV_CH_LAYOUT_MONO);
    EXPECT_EQ(job.InputStream(4)->ResampleChannels, 2);
    EXPECT_EQ(job.InputStream(4)->GuessLayoutMax, INT32_MAX);
}

TEST_F(FileIOTest, InputDurationIsTheLongestLessItsStart)
{
    EXPECT_EQ(job.InputDuration, -1);
    ASSERT_EQ(job.Input(AvFile, "-ss 0.25"), 0);
    const AVFormatContext* av = job.InputFile(0)->Ctx.get();
    // "-ss 0.25" is 250000 in microseconds, so the usable length is the file's duration less that.
    EXPECT_EQ(job.InputDuration, av->duration - 250000);
    // The offset moves the start position to time zero by subtracting both the seek point and the
    // file's own start time.
    EXPECT_EQ(job.InputFile(0)->TsOffset, -(250000 + av->start_time));
    ASSERT_EQ(job.Input(ShortAvFile), 1);
    // Only a longer usable length replaces the job's duration.
    EXPECT_EQ(job.InputDuration, av->duration - 250000) << "the shorter file leaves it";
    EXPECT_EQ(job.InputFile(1)->TsOffset, -job.InputFile(1)->Ctx->start_time);
}

TEST_F(FileIOTest, InputOptionsReachTheStreams)
{
    // The ":v" suffix limits -itsscale and -r to video, so audio stream 1 keeps scale 1;
    // -itsoffset 1 is 1000000 microseconds.
    ASSERT_EQ(job.Input(AvFile, "-itsscale:v 2 -r:v 10 -itsoffset 1 -copyts"), 0);
    EXPECT_EQ(job.InputStream(0)->TsScale, 2.0);
    EXPECT_EQ(job.InputStream(1)->TsScale, 1.0);
    EXPECT_EQ(job.InputStream(0)->Framerate.num, 10);
    EXPECT_EQ(job.InputStream(0)->Framerate.den, 1);
    EXPECT_EQ(job.InputFile(0)->TsOffset, 1000000) << "with copyts the start position is not subtracted";
}

TEST_F(FileIOTest, DemuxerParametersComeFromTheOptions)
{
    // -s, -pix_fmt and -r reach the raw video demuxer as its own options and fill in the stream
    // parameters.
    ASSERT_EQ(job.Input(RawVideoFile, "-f rawvideo -s 32x24 -pix_fmt rgb24 -r 5"), 0) << job.LastErrorText;
    const AVStream* st = job.InputStream(0)->St;
    EXPECT_EQ(st->codecpar->width, 32);
    EXPECT_EQ(st->codecpar->format, AV_PIX_FMT_RGB24);
    EXPECT_EQ(st->r_frame_rate.num, 5);
    // A demuxer option left unused is fatal, FatalText returns the raised message, and the failed
    // input is not added.
    EXPECT_EQ(FatalText([&] { job.Input(AvFile, "-s 32x24"); }), "Option video_size not found.")
        << "a demuxer that takes no size leaves the parameter unused";
    EXPECT_EQ(job.InputFileCount(), 1);
}

TEST_F(FileIOTest, BeforeFindStreamInfoSeesTheOpenedFile)
{
    std::vector<std::string> calls;
    // The hook runs once per input, after opening and before the stream info search, so nb_streams
    // is what the demuxer declared.
    job.OnBeforeFindStreamInfo = [&](TCustomFFmpegOpt* sender, AVFormatContext* context) {
        EXPECT_EQ(sender, &job);
        calls.push_back(context->iformat->name + std::string(":") + std::to_string(context->nb_streams));
    };
    ASSERT_EQ(job.Input(ShortAvFile), 0);
    EXPECT_EQ(calls, std::vector<std::string>{"matroska,webm:2"});
}

TEST_F(FileIOTest, InputFailuresReturnTheirCodeAndText)
{
    EXPECT_EQ(job.Input(AvFile, "-f nosuchformat"), AVERROR(EINVAL));
    EXPECT_EQ(job.LastErrorText, "Unknown input format: \"nosuchformat\"");
    EXPECT_TRUE(Logged(llFatal, job.LastErrorText));

    const std::string missing = WorkFolder + "missing.mkv";
    // A missing file returns AVERROR(ENOENT), GetErrorText builds its text from the name and the
    // code, and nothing of the file is kept.
    const int32_t result = job.Input(missing);
    EXPECT_EQ(result, AVERROR(ENOENT));
    EXPECT_EQ(job.LastErrorText, GetErrorText(missing, result));
    EXPECT_EQ(job.InputFileCount(), 0);
    EXPECT_EQ(job.InputStreamCount(), 0);
}

TEST_F(FileIOTest, ForcedDecodersAreChecked)
{
    // A decoder of the wrong media type and an unknown decoder name are both fatal; -acodec is
    // checked like -c:a.
    const struct {
        const char* Options;
        const char* Message;
    } cases[] = {
        {"-c:a mpeg4", "Invalid decoder type \"mpeg4\""},
        {"-c:v nosuchdecoder", "Unknown decoder \"nosuchdecoder\""},
        {"-acodec h264", "Invalid decoder type \"h264\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Options);
        EXPECT_EQ(FatalText([&] { job.Input(AvFile, c.Options); }), c.Message);
        EXPECT_EQ(job.InputFileCount(), 0);
        EXPECT_EQ(job.InputStreamCount(), 0) << "no stream of a failed input stays";
    }
}

TEST_F(FileIOTest, CodecDescriptorNamesFindTheirCodec)
{
    // "amr_nb" is a codec descriptor name, not a decoder name; the lookup falls back to a decoder
    // for that codec and logs the match, but still checks the media type.
    const AVCodec* codec = job.FindCodec("amr_nb", AVMEDIA_TYPE_AUDIO, false);
    EXPECT_STREQ(codec->name, "amrnb");
    EXPECT_TRUE(Logged(llVerbose, "Matched decoder \"amrnb\" for codec \"amr_nb\"."));
    EXPECT_EQ(FatalText([&] { job.FindCodec("amr_nb", AVMEDIA_TYPE_VIDEO, false); }),
              "Invalid decoder type \"amr_nb\"");
}

TEST_F(FileIOTest, ForcedDecoderIsUsedForTheStream)
{
    ASSERT_EQ(job.Input(AvFile, "-c:v mpeg4"), 0);
    EXPECT_STREQ(job.InputStream(0)->Dec->name, "mpeg4");
}

TEST_F(FileIOTest, DumpAttachmentWritesTheAttachedBytes)
{
    const std::string dumped = WorkFolder + "dumped.bin";
    std::remove(dumped.c_str());
    // The ":t" specifier selects attachment streams, and their extradata is written to the named
    // file.
    ASSERT_EQ(job.Input(AttachmentFile, "-dump_attachment:t \"" + dumped + "\""), 0);
    EXPECT_EQ(FileContent(dumped), AttachedBytes);

    // An existing file is kept unless "-y" is given.
    WriteFileContent(dumped, "old");
    // A skipped dump does not fail the input: Input still returns the next index, and only
    // LastErrorText reports the skip.
    ASSERT_EQ(job.Input(AttachmentFile, "-dump_attachment:t \"" + dumped + "\""), 1);
    EXPECT_EQ(FileContent(dumped), "old");
    EXPECT_EQ(job.LastErrorText, "File \"" + dumped + "\" already exists. Ignore.");
    ASSERT_EQ(job.Input(AttachmentFile, "-y -dump_attachment:t \"" + dumped + "\""), 2);
    EXPECT_EQ(FileContent(dumped), AttachedBytes);
}

TEST_F(FileIOTest, DumpAttachmentNeedsDataAndAName)
{
    ASSERT_EQ(job.Input(AvFile), 0);
    // Audio stream 1 has no extradata, so only a warning is logged; "#0:1" names file 0, stream 1.
    job.DumpAttachment(job.InputStream(1)->St, WorkFolder + "never.bin");
    EXPECT_TRUE(Logged(llWarning, "No extradata to dump in stream #0:1."));
    EXPECT_FALSE(FileExists(WorkFolder + "never.bin"));

    ASSERT_EQ(job.Input(AttachmentFile), 1);
    AVStream* attachment = job.InputFile(1)->Ctx->streams[1];
    const std::string tagged = WorkFolder + "tagged.bin";
    av::av_dict_set(&attachment->metadata, "filename", tagged.c_str(), 0);
    // An empty name takes the path from the stream's "filename" tag; deleting the tag leaves no
    // name at all, which is fatal.
    job.DumpAttachment(attachment, "");
    EXPECT_EQ(FileContent(tagged), AttachedBytes) << "the name comes from the stream's tag";
    av::av_dict_set(&attachment->metadata, "filename", nullptr, 0);
    EXPECT_EQ(FatalText([&] { job.DumpAttachment(attachment, ""); }),
              "No filename specified and no \"filename\" tag in stream #1:1.");
}

TEST_F(FileIOTest, ProtocolNamesAreNeverCheckedForOverwrite)
{
    const std::string existing = WorkFolder + "existing.bin";
    WriteFileContent(existing, "x");
    // The result says whether writing may go ahead: an existing file is refused without "-y", also
    // when named behind the "file:" prefix, while "pipe:1" passes unchecked.
    EXPECT_FALSE(job.CheckFileOverwrite(existing));
    EXPECT_FALSE(job.CheckFileOverwrite("file:" + existing));
    EXPECT_TRUE(job.CheckFileOverwrite("pipe:1"));
    EXPECT_TRUE(job.CheckFileOverwrite(WorkFolder + "absent.bin"));
    job.NoFileOverwrite = 1;
    job.FileOverwrite = 1;
    EXPECT_FALSE(job.CheckFileOverwrite(existing)) << "\"n\" wins over \"y\"";
}

} // namespace

} // namespace io_tests
