// Media utilities shared by the engine units.

#include <cstdlib>
#include <fstream>

#include "engine/binding/AVCodecStubs.h"
#include "engine/tests/OptionTestSupport.h"

namespace option_tests {

namespace {

TEST(TimeToText, RoundsToTheNearestMillisecond)
{
    // Rounding goes to the nearest millisecond with halves going away from zero: 1999500 gives
    // 2.000, 1999499 stays 1.999 and -1500 gives -00:00:00.002. Hours do not wrap, and
    // AV_NOPTS_VALUE prints N/A.
    const struct {
        int64_t Microseconds;
        const char* Text;
    } cases[] = {
        {0, "00:00:00.000"},       {1999000, "00:00:01.999"},    {1999499, "00:00:01.999"},
        {1999500, "00:00:02.000"}, {3661001000, "01:01:01.001"}, {360000000000, "100:00:00.000"},
        {-1500, "-00:00:00.002"},  {AV_NOPTS_VALUE, "N/A"},      {INT64_MAX, "2562047788:00:54.776"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TimeToText(c.Microseconds), c.Text) << c.Microseconds;
}

TEST(MediaTexts, NamesOfTypesAndPictures)
{
    // Type indices outside 0 to 4 give Unknown.
    EXPECT_EQ(MediaTypeName(0), "Video");
    EXPECT_EQ(MediaTypeName(4), "Attachment");
    EXPECT_EQ(MediaTypeName(-1), "Unknown");
    EXPECT_EQ(MediaTypeName(5), "Unknown");
    EXPECT_EQ(PictureTypeName(1), "Intra");
    EXPECT_EQ(PictureTypeName(4), "S(GMC)-VOP MPEG4");
    EXPECT_EQ(PictureTypeName(7), "BI type");
    EXPECT_EQ(PictureTypeName(0), "Unknown");
    // The first character goes into the low byte: 'D' is 0x44, the lowest byte of 0x58564944.
    EXPECT_EQ(MakeTag('D', 'I', 'V', 'X'), 0x58564944u);
    // The duration is 1000000 * den / num truncated, so 30000/1001 gives 33366; a zero rate falls
    // back to 40000, the 25 fps value.
    EXPECT_EQ(FrameDurationUs(25, 1), 40000);
    EXPECT_EQ(FrameDurationUs(30000, 1001), 33366);
    EXPECT_EQ(FrameDurationUs(0, 1), 40000);
    // '~' (126) is the last printable ASCII character; 127 is not printable.
    EXPECT_TRUE(IsPrintableChar('~'));
    EXPECT_FALSE(IsPrintableChar(127));
}

TEST(TimeZone, StandardBiasText)
{
    // The test changes the process environment, so TZ is saved here and restored at the end.
    const char* saved = std::getenv("TZ");
    const std::string savedValue = saved ? saved : "";
    const struct {
        const char* Zone;
        const char* Text;
    } cases[] = {{"UTC0", "UTC"}, {"CST-8", "UTC-08:00"}, {"EST5EDT", "UTC+05:00"}, {"IST-5:30", "UTC-05:30"}};
    for (const auto& c : cases) {
        setenv("TZ", c.Zone, 1);
        EXPECT_EQ(TimeZoneText(), c.Text) << c.Zone;
    }
    setenv("TZ", "CST-8", 1);
    // 25569 is the day count of the Unix epoch in this date scheme, and CST-8 adds 8/24 of a day.
    EXPECT_DOUBLE_EQ(UnixTimeToLocalDateTime(0), 25569 + 8.0 / 24);
    saved ? setenv("TZ", savedValue.c_str(), 1) : unsetenv("TZ");
    // tzset makes the C library reread TZ after the restore.
    tzset();
}

TEST_F(OptionTest, ReadFileToBufferAddsATerminator)
{
    const std::string path = ScratchFolder + "buffer.txt";
    std::ofstream(path, std::ios::binary) << "abc";
    uint8_t* buffer = nullptr;
    int32_t size = 0;
    // 0 means success; size counts the added zero byte, so a three-byte file reports 4.
    ASSERT_EQ(ReadFileToBuffer(path, buffer, size), 0);
    EXPECT_EQ(size, 4);
    EXPECT_STREQ(reinterpret_cast<char*>(buffer), "abc");
    // The buffer comes from FFmpeg's allocator, so av_free releases it.
    av::av_free(buffer);
    // A missing file returns -1 and logs an error that quotes the path.
    EXPECT_EQ(ReadFileToBuffer(MediaFolder + "missing.txt", buffer, size), -1);
    EXPECT_TRUE(Logged(llError, "Cannot read file \"" + MediaFolder + "missing.txt\""));
}

TEST_F(OptionTest, DictionaryAndErrorTexts)
{
    AVDictionary* dictionary = nullptr;
    av::av_dict_set(&dictionary, "title", "Clip", 0);
    EXPECT_EQ(DictValueOrDefault(dictionary, "title", "none"), "Clip");
    EXPECT_EQ(DictValueOrDefault(dictionary, "artist", "none"), "none");
    av::av_dict_free(&dictionary);
    // An empty name gives the bare text, a name is joined with ": ", and a code with no text gets
    // a generic message that carries the number.
    EXPECT_EQ(GetErrorText("", AVERROR_EOF), "End of file");
    EXPECT_EQ(GetErrorText("in.avi", -2), "in.avi: No such file or directory");
    EXPECT_EQ(GetErrorText("", -41), "Error number -41 occurred");
}

TEST_F(OptionTest, CodecNameTexts)
{
    AVCodecContext* context = av::avcodec_alloc_context3(nullptr);
    context->codec_id = AV_CODEC_ID_MPEG4;
    // With true, the long name follows the short name in parentheses.
    EXPECT_EQ(CodecNameText(context, true), "mpeg4(MPEG-4 part 2)");
    context->codec_id = AV_CODEC_ID_NONE;
    context->codec_tag = MakeTag('X', 'V', 'I', 'D');
    // Without a codec id, a printable tag shows its characters, then the tag in hex; an
    // unprintable tag shows four hex digits only.
    EXPECT_EQ(CodecNameText(context, false), "XVID / 0x44495658");
    context->codec_tag = 0x01;
    EXPECT_EQ(CodecNameText(context, false), "0x0001");
    av::avcodec_free_context(&context);
}

TEST_F(OptionTest, RegistrationFromOutsideIsReportedAsUnavailable)
{
    // Called from test code, both registrations report themselves unavailable.
    EXPECT_FALSE(RegisterProtocolOnce("unicode"));
    EXPECT_FALSE(RegisterFilterOnce("nativerotate"));
}

} // namespace

namespace {

// The layout is routed as its decimal mask; the codec layer must read it back.
TEST_F(OptionTest, RoutedChannelLayoutIsUnderstoodByTheCodecLayer)
{
    // Parsing stores the layout in the group's codec options as its decimal mask.
    ASSERT_EQ(Parse("-channel_layout 5.1"), 0);
    AVCodecContext* context = av::avcodec_alloc_context3(nullptr);
    AVDictionary* options = nullptr;
    av::av_dict_copy(&options, ctx.Group->CodecOpts.get(), 0);
    ASSERT_EQ(av::av_opt_set_dict(context, &options), 0);
    // The codec context consumed every routed option, so none is left unknown.
    EXPECT_EQ(av::av_dict_count(options), 0);
    int64_t layout = 0;
    ASSERT_EQ(av::av_opt_get_int(context, "channel_layout", 0, &layout), 0);
    // 0x3F is the six-channel 5.1 mask that the codec layer reads back.
    EXPECT_EQ(layout, 0x3F);
    av::av_dict_free(&options);
    av::avcodec_free_context(&context);
}

} // namespace

} // namespace option_tests
