// Opening output files: stream selection, per-stream settings, "t"/"to",
// metadata and chapters, attachments, failures and their clean-up.

#include "engine/tests/FileIOTestSupport.h"

#include "engine/binding/AVCodecStubs.h"
#include "engine/binding/AVFilterStubs.h"

namespace io_tests {

namespace {

class OutputFileTest : public FileIOTest {
protected:
    // Out turns a bare name into a path inside WorkFolder.
    std::string Out(const std::string& name) { return WorkFolder + name; }
};

// Streams declared without a packet, as in damaged files, rank below those
// that gave packets while the input was probed.
TEST_F(OutputFileTest, AutomaticSelectionTakesLargestVideoMostChannelsFirstSubtitle)
{
    // Each case lists the inputs, the output name, its options and the chosen streams as media
    // type and source input stream index, in output order. For example, the wav output takes only
    // audio, and nut takes a subtitle only when -scodec names one. With the cover and video
    // inputs, the mkv output picks video stream 2 while the mp3 output picks stream 1.
    const struct {
        std::vector<std::string> Inputs;
        const char* Output;
        const char* Options;
        const char* Streams;
    } cases[] = {
        {{AvFile}, "auto.mkv", "", "v:0 a:2 s:3"},
        {{AvFile}, "novideo.mkv", "-vn", "a:2 s:3"},
        {{AvFile}, "audio.wav", "", "a:2"},
        {{AvFile}, "nosub.nut", "", "v:0 a:2"},
        {{AvFile}, "sub.nut", "-scodec srt", "v:0 a:2 s:3"},
        {{VideosFile}, "equal.mkv", "", "v:1"},
        {{CoverFile, SmallVideoFile}, "real-video.mkv", "", "v:2 a:0"},
        {{CoverFile, SmallVideoFile}, "cover.mp3", "", "v:1 a:0"},
        {{EmptyStreamsFile}, "real-streams.mkv", "", "v:0 a:2"},
        {{SilentTracksFile}, "silent-tracks.mkv", "", "v:0 a:2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Output);
        // A fresh job per case keeps stream and file indices starting at zero.
        TIOJob task;
        for (const std::string& input : c.Inputs)
            ASSERT_GE(task.Input(input), 0);
        ASSERT_EQ(task.Output(Out(c.Output), c.Options), 0) << task.LastErrorText;
        EXPECT_EQ(task.OutputStreamText(), c.Streams);
        EXPECT_EQ(task.OutputFile(0)->OstIndex, 0);
        // Every selected source stream is taken out of discard in both places and becomes the sync
        // stream of its output stream.
        for (int32_t i = 0; i < task.OutputStreamCount(); ++i) {
            const TOutputStream* ost = task.OutputStream(i);
            EXPECT_EQ(task.InputStream(ost->SourceIndex)->Discard, 0);
            EXPECT_EQ(task.InputStream(ost->SourceIndex)->St->discard, AVDISCARD_NONE);
            EXPECT_EQ(ost->SyncIst, task.InputStream(ost->SourceIndex));
        }
    }
}

TEST_F(OutputFileTest, MapEntriesChooseStreamsInOrder)
{
    // Streams follow the order of the -map entries. "-map -0:a" removes earlier audio matches, and
    // -an and -sn after "-map 0" drop the mapped audio and subtitles.
    const struct {
        const char* Options;
        const char* Streams;
    } cases[] = {
        {"-map 0:a", "a:1 a:2"},
        {"-map 0:s -map 0:v", "s:3 v:0"},
        {"-map 0 -map -0:a", "v:0 s:3"},
        {"-map 0 -an -sn", "v:0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Options);
        TIOJob task;
        ASSERT_EQ(task.Input(AvFile), 0);
        ASSERT_EQ(task.Output(Out("map.mkv"), c.Options), 0) << task.LastErrorText;
        EXPECT_EQ(task.OutputStreamText(), c.Streams);
        // The subtitle input stream stays discarded exactly when no output stream uses it; the
        // bool compares as 0 or 1.
        EXPECT_EQ(task.InputStream(3)->Discard, std::string(c.Streams).find("s:3") == std::string::npos);
    }
}

TEST_F(OutputFileTest, MapWithSyncStreamAndStreamCopy)
{
    ASSERT_EQ(job.Input(AvFile), 0);
    // "0:a:1,0:v" maps the second audio stream, input index 2, and names video stream 0 as its
    // sync stream.
    ASSERT_EQ(job.Output(Out("sync.mkv"), "-map 0:a:1,0:v -c:a copy -ar 8000 -af volume=2"), 0);
    ASSERT_EQ(job.OutputStreamCount(), 1);
    const TOutputStream* ost = job.OutputStream(0);
    EXPECT_EQ(ost->SourceIndex, 2);
    EXPECT_EQ(ost->SyncIst, job.InputStream(0));
    EXPECT_EQ(ost->StreamCopy, 1);
    // Stream copy chooses no encoder, yet EncCtx exists; its sample_rate of 0 shows that -ar was
    // not applied.
    EXPECT_EQ(ost->Enc, nullptr);
    EXPECT_EQ(ost->AvFilter, "") << "a copied stream reads no audio option";
    EXPECT_EQ(ost->EncCtx->sample_rate, 0);
}

TEST_F(OutputFileTest, VideoStreamSettings)
{
    ASSERT_EQ(job.Input(AvFile), 0);
    ASSERT_EQ(job.Output(Out("settings.mkv"),
                         "-an -sn -c:v mpeg4 -q:v 2 -r 10 -s 32x24 -aspect 4:3 -pix_fmt +yuv420p "
                         "-rc_override 0,100,5/101,200,-50 -tag:v XVID -frames:v 7 -vf hflip"),
              0)
        << job.LastErrorText;
    const TOutputStream* ost = job.OutputStream(0);
    const AVCodecContext* enc = ost->EncCtx;
    EXPECT_STREQ(ost->Enc->name, "mpeg4");
    EXPECT_EQ(ost->St->codecpar->codec_id, AV_CODEC_ID_MPEG4);
    // -q:v 2 sets global_quality to 2 times FF_QP2LAMBDA (118), which is 236, and turns on the
    // fixed quality flag.
    EXPECT_EQ(enc->global_quality, 236);
    EXPECT_TRUE(enc->flags & AV_CODEC_FLAG_QSCALE);
    EXPECT_EQ(ost->FrameRate.num, 10);
    EXPECT_EQ(enc->width, 32);
    EXPECT_EQ(enc->height, 24);
    // -aspect 4:3 is kept as the float ratio rather than as a rational.
    EXPECT_FLOAT_EQ(ost->FrameAspectRatio, 4.0f / 3.0f);
    EXPECT_EQ(enc->pix_fmt, AV_PIX_FMT_YUV420P);
    // The "+" before the pixel format name sets KeepPixFmt.
    EXPECT_EQ(ost->KeepPixFmt, 1);
    // "0,100,5/101,200,-50" gives two overrides. A positive third value is a qscale with quality
    // factor 1. A negative one becomes quality factor 50/100 = 0.5 with qscale 0.
    ASSERT_EQ(enc->rc_override_count, 2);
    EXPECT_EQ(enc->rc_override[0].qscale, 5);
    EXPECT_FLOAT_EQ(enc->rc_override[0].quality_factor, 1.0f);
    EXPECT_EQ(enc->rc_override[1].start_frame, 101);
    EXPECT_EQ(enc->rc_override[1].qscale, 0);
    EXPECT_FLOAT_EQ(enc->rc_override[1].quality_factor, 0.5f);
    // -tag:v packs its four characters into the codec tag.
    EXPECT_EQ(enc->codec_tag, MKTAG('X', 'V', 'I', 'D'));
    EXPECT_EQ(ost->MaxFrames, 7);
    EXPECT_EQ(ost->AvFilter, "hflip");
    // LastPts and CopyPriorStart begin at their unset values.
    EXPECT_EQ(ost->LastPts, AV_NOPTS_VALUE);
    EXPECT_EQ(ost->CopyPriorStart, -1);
}

TEST_F(OutputFileTest, DefaultsOfEncodedStreams)
{
    ASSERT_EQ(job.Input(AvFile), 0);
    // "-pix_fmt +" sets KeepPixFmt without naming a format, so pix_fmt stays AV_PIX_FMT_NONE.
    ASSERT_EQ(job.Output(Out("defaults.mp4"), "-sn -pix_fmt +"), 0) << job.LastErrorText;
    const TOutputStream* video = job.OutputStream(0);
    EXPECT_EQ(video->St->codecpar->codec_id, AV_CODEC_ID_H264) << "the codec the container guesses";
    // Without -vf or -af, video gets the "null" filter and audio gets "anull".
    EXPECT_EQ(video->AvFilter, "null");
    EXPECT_EQ(video->KeepPixFmt, 1);
    EXPECT_EQ(video->EncCtx->pix_fmt, AV_PIX_FMT_NONE);
    EXPECT_EQ(video->EncCtx->global_quality, 0);
    // The global header flag is set because the mp4 muxer asks for global headers.
    EXPECT_TRUE(video->EncCtx->flags & AV_CODEC_FLAG_GLOBAL_HEADER);
    EXPECT_EQ(job.OutputStream(1)->AvFilter, "anull");
    // MaxFrames at INT64_MAX means no frame limit.
    EXPECT_EQ(job.OutputStream(1)->MaxFrames, INT64_MAX);
}

TEST_F(OutputFileTest, FatalStreamSettings)
{
    // Each case makes Output throw FFmpegException with the given message. The intra matrix case
    // gives 63 coefficients, one short of the 64 an 8x8 matrix needs.
    const struct {
        const char* Options;
        const char* Message;
    } cases[] = {
        {"-c:v nosuchencoder", "Unknown encoder \"nosuchencoder\""},
        {"-c:a mpeg4", "Invalid encoder type \"mpeg4\""},
        {"-intra_matrix 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31,32,33,34,"
         "35,36,37,38,39,40,41,42,43,44,45,46,47,48,49,50,51,52,53,54,55,56,57,58,59,60,61,62,63",
         "Syntax error in matrix \"1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31,"
         "32,33,34,35,36,37,38,39,40,41,42,43,44,45,46,47,48,49,50,51,52,53,54,55,56,57,58,59,60,61,62,63\" at coeff "
         "62"},
        {"-pix_fmt nosuchformat", "Unknown pixel format requested: nosuchformat."},
        {"-aspect 0:1", "Invalid aspect ratio: 0:1"},
        {"-bsf:v nosuchfilter", "Unknown bitstream filter \"nosuchfilter\""},
        {"-rc_override 1,2", "error parsing rc_override"},
        {"-sample_fmt nosuchformat", "Invalid sample format \"nosuchformat\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Options);
        TIOJob task;
        ASSERT_EQ(task.Input(AvFile), 0);
        try {
            task.Output(Out("fatal.mkv"), c.Options);
            ADD_FAILURE() << "no exception";
        } catch (const FFmpegException& e) {
            EXPECT_EQ(e.Message(), c.Message);
        }
        // After the throw, the failed output's streams and file entry are gone.
        EXPECT_EQ(task.OutputStreamCount(), 0) << "the streams of the failed output are dropped";
        EXPECT_EQ(task.OutputFileCount(), 0);
    }
}

TEST_F(OutputFileTest, StopTimeRules)
{
    // Each case gives the options, the expected RecordingTime in microseconds and the warning
    // expected, if any. For example, "-ss 1 -to 3" gives 3 - 1 = 2 s = 2000000, while a -to before
    // -ss leaves no limit, INT64_MAX.
    const struct {
        const char* Options;
        int64_t RecordingTime;
        const char* Warning;
    } cases[] = {
        {"-t 10 -to 20", 10000000, "-t and -to cannot be used together; using -t."},
        {"-ss 30 -to 20", INT64_MAX, "-to value smaller than -ss; ignoring -to."},
        {"-ss 1 -to 3", 2000000, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Options);
        TIOJob task;
        // Clearing the captured log keeps an earlier case's warning from matching this one.
        logLines.clear();
        ASSERT_EQ(task.Input(AvFile), 0);
        ASSERT_EQ(task.Output(Out("time.mkv"), c.Options), 0);
        EXPECT_EQ(task.OutputFile(0)->RecordingTime, c.RecordingTime);
        // A limited recording time is also written to the output context's duration.
        if (c.RecordingTime != INT64_MAX) {
            EXPECT_EQ(task.OutputFile(0)->Ctx->duration, c.RecordingTime);
        }
        if (c.Warning) {
            EXPECT_TRUE(Logged(llWarning, c.Warning));
        }
    }
}

TEST_F(OutputFileTest, TotalDurationIsTheLargestT)
{
    ASSERT_EQ(job.Input(AvFile), 0);
    ASSERT_EQ(job.Output(Out("to.mkv"), "-to 20"), 0);
    EXPECT_EQ(job.Duration, -1) << "\"to\" does not count";
    ASSERT_EQ(job.Output(Out("t10.mkv"), "-t 10"), 1);
    ASSERT_EQ(job.Output(Out("t5.mkv"), "-t 5"), 2);
    // The largest -t, 10 s, wins over the later 5 s.
    EXPECT_EQ(job.Duration, 10000000);
    // Each output of AvFile takes three streams, so the third output's first stream has global
    // index 6.
    EXPECT_EQ(job.OutputFile(2)->OstIndex, 6);
    EXPECT_EQ(job.OutputStream(6)->FileIndex, 2);
}

TEST_F(OutputFileTest, MuxerPreloadAndDelay)
{
    ASSERT_EQ(job.Input(AvFile), 0);
    ASSERT_EQ(job.Output(Out("plain.mkv")), 0);
    // Without -muxpreload the "preload" muxer option is absent, and max_delay defaults to 0.7 s,
    // or 700000 microseconds.
    EXPECT_EQ(DictValueOrDefault(job.OutputFile(0)->Opts.get(), "preload", "-"), "-");
    EXPECT_EQ(job.OutputFile(0)->Ctx->max_delay, 700000);
    ASSERT_EQ(job.Output(Out("preload.mkv"), "-muxpreload 0.5 -muxdelay 0.1 -fs 1000 -shortest"), 1);
    const TOutputFile* file = job.OutputFile(1);
    // -muxpreload 0.5 becomes "500000" in the muxer options, and -muxdelay 0.1 becomes max_delay
    // 100000.
    EXPECT_EQ(DictValueOrDefault(file->Opts.get(), "preload", "-"), "500000");
    EXPECT_EQ(file->Ctx->max_delay, 100000);
    EXPECT_EQ(file->LimitFilesize, 1000u);
    EXPECT_EQ(file->Shortest, 1);
}

// An output's file is made only as it is opened for writing, so that a task
// that never runs leaves none, and goes again when nothing was written.
TEST_F(OutputFileTest, OpenedFileIsDeletedWhenNothingWasWritten)
{
    const std::string name = Out("empty.mkv");
    {
        TIOJob task;
        ASSERT_EQ(task.Input(AvFile), 0);
        ASSERT_EQ(task.Output(name), 0);
        EXPECT_EQ(FileSizeOf(name), 0) << "the name is held with an empty file";
        // OpenFile returns 0 on success; nothing is written afterwards.
        ASSERT_EQ(task.OutputFile(0)->OpenFile(), 0);
        EXPECT_EQ(FileSizeOf(name), 0);
    }
    // Leaving the block destroys the job, which deletes the file because it is still empty.
    EXPECT_FALSE(FileExists(name));
}

// Copies the input's packets into the output streams that take them.
void CopyPackets(TIOJob& Task, AVFormatContext* Output)
{
    // One packet is reused for every read.
    AVPacket* packet = av::av_packet_alloc();
    AVFormatContext* input = Task.InputFile(0)->Ctx.get();
    while (av::av_read_frame(input, packet) >= 0) {
        for (int32_t i = 0; i < Task.OutputStreamCount(); ++i) {
            const TOutputStream* ost = Task.OutputStream(i);
            // Packets from streams that no output stream takes are skipped.
            if (ost->SourceIndex != packet->stream_index)
                continue;
            // Timestamps move from the input stream's time base to the output stream's, and the
            // packet's index becomes the output stream's.
            av::av_packet_rescale_ts(packet, input->streams[packet->stream_index]->time_base, ost->St->time_base);
            packet->stream_index = ost->Index;
            EXPECT_GE(av::av_interleaved_write_frame(Output, packet), 0);
        }
        // Unref releases the packet's data before the next read.
        av::av_packet_unref(packet);
    }
    av::av_packet_free(&packet);
}

TEST_F(OutputFileTest, CopiedStreamsAreWrittenAsOpened)
{
    const std::string name = Out("copy.mkv");
    {
        TIOJob task;
        ASSERT_EQ(task.Input(AvFile), 0);
        ASSERT_EQ(task.Output(name, "-map 0:a:1 -map 0:v -c copy -metadata title=Copied"), 0);
        for (int32_t i = 0; i < task.OutputStreamCount(); ++i) {
            const TOutputStream* ost = task.OutputStream(i);
            // With stream copy, each output stream's codec parameters and time base come from its
            // source stream and must be set before the header is written.
            ASSERT_GE(av::avcodec_parameters_copy(ost->St->codecpar, task.InputStream(ost->SourceIndex)->St->codecpar),
                      0);
            ost->St->time_base = task.InputStream(ost->SourceIndex)->St->time_base;
        }
        AVFormatContext* oc = task.OutputFile(0)->Ctx;
        // The file must be opened before the header is written to it.
        ASSERT_EQ(task.OutputFile(0)->OpenFile(), 0);
        ASSERT_GE(av::avformat_write_header(oc, InOut(task.OutputFile(0)->Opts)), 0);
        CopyPackets(task, oc);
        ASSERT_GE(av::av_write_trailer(oc), 0);
    }
    // Probe prints the requested fields of each stream, comma separated.
    EXPECT_EQ(Probe(name, "stream=codec_type,codec_name,channels"), "pcm_s16le,audio,2,mpeg4,video");
    EXPECT_EQ(Probe(name, "format_tags=title"), "Copied");
}

TEST_F(OutputFileTest, MetadataAndItsErrors)
{
    ASSERT_EQ(job.Input(AvFile), 0);
    // Input tags are copied to the output by default, except creation_time.
    av::av_dict_set(&job.InputFile(0)->Ctx->metadata, "creation_time", "2020-01-01", 0);
    av::av_dict_set(&job.InputFile(0)->Ctx->metadata, "artist", "Someone", 0);
    av::av_dict_set(&job.InputStream(0)->St->metadata, "handler", "video handler", 0);
    // ":s:a" puts the language tag on the audio output stream only.
    ASSERT_EQ(job.Output(Out("tags.mkv"), "-metadata title=Hello -metadata:s:a language=eng -metadata artist="), 0);
    const AVFormatContext* oc = job.OutputFile(0)->Ctx;
    EXPECT_EQ(DictValueOrDefault(oc->metadata, "title", "-"), "Hello");
    EXPECT_EQ(DictValueOrDefault(oc->metadata, "artist", "-"), "-") << "an empty value deletes the key";
    EXPECT_EQ(DictValueOrDefault(oc->metadata, "creation_time", "-"), "-");
    // Stream tags follow their source stream: output stream 0 is the video, and stream 1 is the
    // audio.
    EXPECT_EQ(DictValueOrDefault(oc->streams[0]->metadata, "handler", "-"), "video handler");
    EXPECT_EQ(DictValueOrDefault(oc->streams[1]->metadata, "language", "-"), "eng");

    // ":s:a 0:s:v" copies tags from the input's video stream onto the audio output stream, and
    // "-1" stops the default global copy.
    ASSERT_EQ(job.Output(Out("mapped.mkv"), "-map_metadata:s:a 0:s:v -map_metadata -1"), 1);
    const AVFormatContext* mapped = job.OutputFile(1)->Ctx;
    EXPECT_EQ(DictValueOrDefault(mapped->streams[1]->metadata, "handler", "-"), "video handler");
    EXPECT_EQ(DictValueOrDefault(mapped->metadata, "artist", "-"), "-") << "global metadata mapped by hand";

    // In each failing case, Output returns -1 and sets LastErrorText. It keeps the two earlier
    // outputs and their six streams and deletes the empty file it made.
    const struct {
        const char* Options;
        const char* Message;
    } failures[] = {
        {"-metadata notitle", "No \"=\" character in metadata string notitle."},
        {"-metadata:c:3 a=b", "Invalid chapter index 3 in metadata specifier."},
        {"-metadata:x a=b", "Invalid metadata type x."},
        {"-metadata:sa a=b", "Invalid metadata specifier a."},
        {"-map_metadata 0:c:3", "Invalid chapter index 3 while processing metadata maps."},
        {"-map_metadata 7", "Invalid input file index 7 while processing metadata maps"},
        {"-map_metadata 0:s:d", "Stream specifier d does not match  any streams."},
        {"-map_chapters 5", "Invalid input file index 5 in chapter mapping."},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.Options);
        const std::string name = Out("bad-tags.mkv");
        EXPECT_EQ(job.Output(name, f.Options), -1);
        EXPECT_EQ(job.LastErrorText, f.Message);
        EXPECT_EQ(job.OutputFileCount(), 2);
        EXPECT_EQ(job.OutputStreamCount(), 6);
        EXPECT_FALSE(FileExists(name)) << "the empty output is deleted";
    }
}

TEST_F(OutputFileTest, ChaptersFollowTheOutputStart)
{
    ASSERT_EQ(job.Input(ChapterFile), 0);
    // "-ss 15" shifts chapters so that the output start is time zero; only the chapter titled
    // "middle" remains, ending 5 s after that start.
    ASSERT_EQ(job.Output(Out("chapters.mkv"), "-ss 15"), 0);
    const AVFormatContext* oc = job.OutputFile(0)->Ctx;
    ASSERT_EQ(oc->nb_chapters, 1u);
    const AVChapter* chapter = oc->chapters[0];
    EXPECT_EQ(av::av_rescale_q(chapter->start, chapter->time_base, AV_TIME_BASE_Q), 0);
    EXPECT_EQ(av::av_rescale_q(chapter->end, chapter->time_base, AV_TIME_BASE_Q), 5000000);
    EXPECT_EQ(DictValueOrDefault(chapter->metadata, "title", "-"), "middle");

    // "-map_metadata:c -1" keeps the chapter but drops its tags.
    ASSERT_EQ(job.Output(Out("no-chapter-tags.mkv"), "-map_metadata:c -1"), 1);
    EXPECT_EQ(DictValueOrDefault(job.OutputFile(1)->Ctx->chapters[0]->metadata, "title", "-"), "-");
    ASSERT_EQ(job.Output(Out("cut.mkv"), "-ss 1 -t 5"), 2);
    EXPECT_EQ(job.OutputFile(2)->Ctx->nb_chapters, 0u) << "the chapter starts after the recording ends";
}

TEST_F(OutputFileTest, AttachmentsCarryTheFileAndItsName)
{
    const std::string folder = WorkFolder + "fonts/";
    ForceDirectories(folder);
    WriteFileContent(folder + "sub\\b.ttf", "font one");
    // The second attachment has a relative path that includes the process id, which keeps the name
    // unique.
    const std::string relative = "io-font-" + std::to_string(getpid()) + "\\a.ttf";
    WriteFileContent(relative, "font two!");
    ASSERT_EQ(job.Input(SmallVideoFile), 0);
    ASSERT_EQ(job.Output(Out("attached.mkv"), "-attach \"" + folder + "sub\\b.ttf\" -attach \"" + relative + "\""), 0)
        << job.LastErrorText;
    // The file can be removed right after Output because its bytes already sit in the stream's
    // extradata.
    std::remove(relative.c_str());
    EXPECT_EQ(job.OutputStreamText(), "v:0 a:-1 a:-1") << "attachments have no source";
    const struct {
        const char* Tag;
        const char* Bytes;
    } expected[] = {{"sub\\b.ttf", "font one"}, {"a.ttf", "font two!"}};
    for (int32_t i = 0; i < 2; ++i) {
        const TOutputStream* ost = job.OutputStream(1 + i);
        const AVCodecParameters* par = ost->St->codecpar;
        EXPECT_EQ(par->codec_type, AVMEDIA_TYPE_ATTACHMENT);
        EXPECT_EQ(DictValueOrDefault(ost->St->metadata, "filename", "-"), expected[i].Tag);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(par->extradata), par->extradata_size), expected[i].Bytes);
        EXPECT_EQ(ost->StreamCopy, 0);
        // Attachments are neither copied nor encoded, and they start out finished.
        EXPECT_EQ(ost->Finished, 1);
    }
    // AttachmentFilename keeps the path exactly as it was given.
    EXPECT_EQ(job.OutputStream(2)->AttachmentFilename, relative);
}

TEST_F(OutputFileTest, OutputFailuresLeaveNoStreamsAndNoFile)
{
    ASSERT_EQ(job.Input(AvFile), 0);
    const std::string name = Out("failed.mkv");
    const std::string missing = WorkFolder + "missing.ttf";
    // A missing attachment fails the whole output, which also drops the streams that "-map 0" had
    // added.
    EXPECT_EQ(job.Output(name, "-map 0 -attach \"" + missing + "\""), -1);
    EXPECT_EQ(job.LastErrorText, "Could not open attachment file " + missing + ".");
    EXPECT_EQ(job.OutputStreamCount(), 0);

    // A negative -t is rejected; "-0:0:1.5" is reported as -1.5 seconds.
    EXPECT_EQ(job.Output(name, "-t -5"), -1);
    EXPECT_EQ(job.LastErrorText, "Invalid duration specification for \"t\": \"-5\"");
    EXPECT_EQ(job.Output(name, "-t -0:0:1.5"), -1);
    EXPECT_EQ(job.LastErrorText, "Invalid duration specification for \"t\": \"-1.5\"");

    // An unknown muxer, or an extension that no muxer claims, gives EINVAL, and a missing folder
    // gives ENOENT.
    EXPECT_EQ(job.Output(name, "-f nosuchmuxer"), -1);
    EXPECT_EQ(job.LastErrorText, GetErrorText(name, AVERROR(EINVAL)));
    EXPECT_EQ(job.Output(WorkFolder + "noformat.unknownext"), -1);
    EXPECT_EQ(job.LastErrorText, GetErrorText(WorkFolder + "noformat.unknownext", AVERROR(EINVAL)));
    EXPECT_EQ(job.Output(WorkFolder + "no/such/folder/out.mkv"), -1);
    EXPECT_EQ(job.LastErrorText, GetErrorText(WorkFolder + "no/such/folder/out.mkv", AVERROR(ENOENT)));

    EXPECT_EQ(job.OutputFileCount(), 0);
    EXPECT_EQ(job.OutputStreamCount(), 0);
    EXPECT_FALSE(FileExists(name));
    ASSERT_EQ(job.Output(name), 0) << "the job stays usable";
    // After all these failures, the job still makes the default selection.
    EXPECT_EQ(job.OutputStreamText(), "v:0 a:2 s:3");
}

// A job whose complex filter graph has one output labelled "out", made into
// a video stream when an output maps it.
class TGraphJob : public TIOJob {
public:
    TGraphJob()
    {
        // The graph gets one output labelled "out", which "-map [out]" looks for.
        filter = AddFilterGraph()->AddOutput();
        filter->OutTmp = av::avfilter_inout_alloc();
        filter->OutTmp->name = av::av_strdup("out");
    }
    // Returning 0 skips configuring the graph.
    int32_t ConfigureComplexFilters() override { return 0; }
    // InitOutputFilter makes a video stream with no source and links the stream and the filter
    // output to each other.
    void InitOutputFilter(TOutputFilter* Filter, TOptionsContext* Context, AVFormatContext* FormatContext) override
    {
        TOutputStream* ost = NewVideoStream(Context, FormatContext, -1);
        ost->Filter = Filter;
        Filter->Ost = ost;
    }
    TOutputFilter* filter;
};

TEST_F(OutputFileTest, LabelledGraphOutputsAreMappedAndUnboundOnFailure)
{
    TGraphJob task;
    ASSERT_EQ(task.Input(AvFile), 0);
    // A label that no graph output has is rejected.
    EXPECT_EQ(task.Output(Out("label.mkv"), "-map [other]"), -1);
    EXPECT_EQ(task.LastErrorText,
              "Output with label \"other\" does not exist in any defined filter graph, or was already used elsewhere.");

    // The attachment fails after "[out]" has already made its stream, so the failure must unbind
    // it.
    EXPECT_EQ(task.Output(Out("label.mkv"), "-map [out] -attach \"" + WorkFolder + "missing.ttf\""), -1);
    EXPECT_EQ(task.filter->Ost, nullptr) << "no filter output points to a dropped stream";
    EXPECT_EQ(task.OutputStreamCount(), 0);

    ASSERT_EQ(task.Output(Out("label.mkv"), "-map [out] -map 0:a:0"), 0);
    // The graph's stream comes first with no source, followed by audio input stream 1.
    EXPECT_EQ(task.OutputStreamText(), "v:-1 a:1");
    EXPECT_EQ(task.filter->Ost, task.OutputStream(0));
}

} // namespace

} // namespace io_tests
