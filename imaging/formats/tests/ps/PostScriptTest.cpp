/*
 * Checks the PostScript writer by matching the CRLF-ended lines it writes, and by rendering saved
 * files with Ghostscript and comparing them with the bitmap's own bytes. Tests cover the page fit,
 * the %%BeginData byte count, and which decode filters and operators each image kind and
 * PsCompression bring. They also cover exact or near rendering of each coding, documents grown
 * with PSBeginDocument, PSAddPage and PSEndDocument, title and date text, saving through the IO
 * component, empty images, and a pending document the component finishes.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/metadata/QkIOParams.h"
#include "imaging/core/support/QkFileStreams.h"
#include "imaging/formats/BrelvixIO.h"
#include "imaging/formats/ps/QkPostScript.h"
#include "imaging/formats/tests/FormatsTestSupport.h"
#include "imaging/formats/tests/OracleTestSupport.h"
#include "imaging/formats/tests/ps/PageTestSupport.h"

namespace {

std::string WrittenPostScript(TQkBitmap& bitmap, TIOParamsVals& params)
{
    return WrittenBy(WritePostScript, bitmap, params);
}

std::string Line(const std::string& text, const std::string& start)
{
    // Returns the text from the first match of start up to the next CRLF, or "" when start is
    // absent, which lets tests assert that a comment is missing.
    const size_t at = text.find(start);
    return at == std::string::npos ? "" : text.substr(at, text.find("\r\n", at) - at);
}

} // namespace

class PostScriptTest : public PageWriterTest {};

TEST_F(PostScriptTest, FitsTheImageIntoTheTopLeftOfThePage)
{
    FillRgb(bitmap, 100, 50);
    const std::string ps = WrittenPostScript(bitmap, params);
    // The bounding box stops at 594 by 841, one short of the A4 page. "0 842 translate" with a
    // negative y scale puts row 0 at the top, and the 100 by 50 image is bound by width at 595 by
    // 297. The %%Pages value is padded with blanks so the count can later be rewritten in place.
    EXPECT_EQ(ps.substr(0, 16), "%!PS-Adobe-3.0\r\n");
    EXPECT_EQ(Line(ps, "%%Creator"), "%%Creator: Brelvix");
    EXPECT_EQ(Line(ps, "%%Title"), "%%Title: No Title");
    EXPECT_EQ(Line(ps, "%%Pages"), "%%Pages: 1     ");
    EXPECT_EQ(Line(ps, "%%BoundingBox"), "%%BoundingBox: 0 0 594 841");
    EXPECT_EQ(Line(ps, "%%Page:"), "%%Page: 1 1");
    EXPECT_NE(ps.find("\r\n0 842 translate\r\n595 -297 scale\r\n100 50 8\r\n[ 100 0 0 50 0 0 ]\r\n"),
              std::string::npos);
    // These 39 bytes close the single page and the document.
    EXPECT_EQ(ps.substr(ps.size() - 39), "%%EndData\r\nshowpage\r\n%%Trailer\r\n%%EOF\r\n");
    EXPECT_EQ(params.BitsPerSample, 8);
    EXPECT_EQ(params.SamplesPerPixel, 3);

    const std::string rendered = GhostscriptRgb(SaveFile("fit.ps", ps));
    ExpectTopLeftBox(rendered, bitmap);
}

TEST_F(PostScriptTest, BeginDataCountsEveryByteUpToEndData)
{
    for (int kind : {1, 24}) {
        kind == 1 ? FillOneBit(bitmap, 300, 200) : FillRgb(bitmap, 300, 200);
        // Code 0 gives run-length data wrapped in ASCII85 for both kinds.
        params.PsCompression = 0;
        const std::string ps = WrittenPostScript(bitmap, params);
        const std::string begin = Line(ps, "%%BeginData:");
        ASSERT_FALSE(begin.empty());
        // 12 is the length of "%%BeginData:", and the count follows it.
        const size_t count = std::stoul(begin.substr(12));
        // The operator line follows the comment, then the data.
        const size_t dataStart = ps.find("\r\n", ps.find("\r\n", ps.find("%%BeginData:")) + 2) + 2;
        EXPECT_EQ(ps.find("%%EndData"), dataStart + count) << kind;
        // The count includes the ASCII85 end marker "~>" and the CRLF after it, so %%EndData
        // starts exactly where the count ends.
        EXPECT_EQ(ps.substr(dataStart + count - 4, 4), "~>\r\n") << kind;
    }
}

TEST_F(PostScriptTest, ImageKindAndCompressionChooseTheOperators)
{
    const std::string runLength = "currentfile /ASCII85Decode filter /RunLengthDecode filter\r\n%%BeginData:";
    const std::string fax = "currentfile /ASCII85Decode filter << /K %s /BlackIs1 true /Columns 30 /Rows 20 "
                            "/EndOfLine false /Uncompressed true /EncodedByteAlign false /EndOfBlock false >> "
                            "/CCITTFaxDecode filter\r\n%%BeginData:";
    const std::string procedures = "/rstr 30 string def\r\n/gstr 30 string def\r\n/bstr 30 string def\r\n"
                                   "{currentfile /ASCII85Decode filter /RunLengthDecode filter rstr readstring pop}"
                                   "\r\n{currentfile /ASCII85Decode filter /RunLengthDecode filter gstr readstring "
                                   "pop}\r\n{currentfile /ASCII85Decode filter /RunLengthDecode filter bstr "
                                   "readstring pop}\r\ntrue 3\r\n%%BeginData:";
    const std::string dct = "currentfile /ASCII85Decode filter << >> /DCTDecode filter\r\nfalse 3\r\n%%BeginData:";
    const auto withK = [&](const char* k) {
        return fax.substr(0, fax.find("%s")) + k + fax.substr(fax.find("%s") + 2);
    };
    // For one-bit images, code 1 is fax coding with K -1, code 2 is fax coding with K 1, and codes
    // 0, 3 and 9 are run-length. For RGB images, codes 0 to 2 read each channel through its own
    // run-length procedure into a 30-byte string, as three separate sources ("true 3"), while code
    // 3 is a single JPEG source ("false 3").
    const struct {
        int Kind;
        int Compression;
        std::string Lines;
        const char* Operator;
    } cases[] = {
        {1, 0, runLength, "image"},        {1, 1, withK("-1"), "image"},      {1, 2, withK("1"), "image"},
        {1, 3, runLength, "image"},        {1, 9, runLength, "image"},        {24, 0, procedures, "colorimage"},
        {24, 1, procedures, "colorimage"}, {24, 2, procedures, "colorimage"}, {24, 3, dct, "colorimage"},
    };
    for (const auto& c : cases) {
        c.Kind == 1 ? FillOneBit(bitmap, 30, 20) : FillRgb(bitmap, 30, 20);
        params.PsCompression = uint8_t(c.Compression);
        const std::string ps = WrittenPostScript(bitmap, params);
        EXPECT_NE(ps.find("[ 30 0 0 20 0 0 ]\r\n" + c.Lines), std::string::npos) << c.Kind << " " << c.Compression;
        // The %%BeginData line ends with " ASCII Bytes", and the drawing operator follows it:
        // image for one bit, colorimage for RGB.
        EXPECT_NE(ps.find(" ASCII Bytes\r\n" + std::string(c.Operator) + "\r\n"), std::string::npos);
        EXPECT_EQ(params.SamplesPerPixel, c.Kind == 1 ? 1 : 3);
    }
}

TEST_F(PostScriptTest, GhostscriptRendersEveryCodingExactly)
{
    const struct {
        int Kind;
        int Compression;
        uint8_t JpegColorSpace;
    } cases[] = {
        {1, 0, 2}, {1, 1, 2}, {1, 2, 2}, {1, 3, 2}, {1, 9, 2}, {24, 0, 2}, {24, 3, 2}, {24, 3, 1}, {24, 3, 3},
    };
    for (const auto& c : cases) {
        c.Kind == 1 ? FillOneBit(bitmap, 595, 842) : FillRgb(bitmap, 595, 842);
        params.PsCompression = uint8_t(c.Compression);
        params.JpegColorSpace = c.JpegColorSpace;
        const std::string name = "render-" + std::to_string(c.Kind) + "-" + std::to_string(c.Compression) + "-" +
            std::to_string(c.JpegColorSpace) + ".ps";
        const std::string rendered = GhostscriptRgb(SaveFile(name, WrittenPostScript(bitmap, params)));
        const std::string expected = RgbBytes(bitmap);
        ASSERT_EQ(rendered.size(), expected.size()) << name;
        // The JPEG page's colour space is its own: the caller's stays.
        EXPECT_EQ(params.JpegColorSpace, c.JpegColorSpace);
        // Every coding must render exactly except RGB with code 3, which is JPEG and allowed a
        // mean error of 2 per byte. One-bit code 3 is run-length, so it must be exact. The RGB
        // image passes even with JpegColorSpace 1, so the page keeps its colour.
        if (c.Compression != 3 || c.Kind == 1) {
            EXPECT_EQ(Difference(rendered, expected), "") << name;
            continue;
        }
        EXPECT_LE(MeanError(rendered, expected), 2.0) << name;
    }
}

TEST_F(PostScriptTest, AppendedPagesRaiseTheCountInPlace)
{
    TMemoryStream stream;
    TQkFilterProgress progress;
    // The header is written at once and each page follows as it is added, so page 1 starts exactly
    // at the header's length.
    std::unique_ptr<TPsDocument> document = PSBeginDocument(stream, params);
    const int64_t headerLength = stream.Size();
    FillRgb(bitmap, 60, 40);
    PSAddPage(*document, stream, bitmap, progress, params);
    FillOneBit(bitmap, 40, 60);
    PSAddPage(*document, stream, bitmap, progress, params);
    // Ending the document rewrites the padded %%Pages field with 2 and writes the 18-byte trailer.
    // The second call on the null pointer appends nothing.
    PSEndDocument(document, stream);
    EXPECT_EQ(document, nullptr);
    PSEndDocument(document, stream);
    const std::string ps(static_cast<const char*>(stream.Memory()), size_t(stream.Size()));
    EXPECT_EQ(Line(ps, "%%Pages"), "%%Pages: 2     ");
    EXPECT_EQ(ps.find("%%Page: 1 1"), size_t(headerLength));
    EXPECT_NE(ps.find("%%Page: 2 2"), std::string::npos);
    EXPECT_EQ(ps.find("%%Trailer"), ps.size() - 18);

    // Ghostscript writes one file per page, so a second file with no third means two pages.
    const std::string pattern = Folder() + "/two-pages-%d.ppm";
    CommandOutput("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r72 -sOutputFile=" + pattern + " " +
                  SaveFile("two-pages.ps", ps));
    EXPECT_TRUE(std::filesystem::exists(Folder() + "/two-pages-2.ppm"));
    EXPECT_FALSE(std::filesystem::exists(Folder() + "/two-pages-3.ppm"));
}

TEST_F(PostScriptTest, TitleKeepsTheHeaderSevenBitAndItsLinesIntact)
{
    FillOneBit(bitmap, 8, 8);
    // Each byte of the two-byte é, and the CR, LF and tab, becomes '?' while '~' stays. Injected
    // text such as "%%Pages: 9" therefore never begins a line of its own.
    const std::pair<std::string, std::string> cases[] = {
        {"Plain title", "%%Title: Plain title"},
        {"Caf\xC3\xA9", "%%Title: Caf??"},
        {"A\r\n%%Pages: 9\t~", "%%Title: A??%%Pages: 9?~"},
    };
    for (const auto& [title, line] : cases) {
        params.PsTitle = title;
        const std::string ps = WrittenPostScript(bitmap, params);
        EXPECT_EQ(Line(ps, "%%Title"), line);
        EXPECT_NE(ps.find("\r\n%%Pages: 1     \r\n"), std::string::npos);
        EXPECT_EQ(ps.find("\r\n%%Pages: 9"), std::string::npos);
    }
}

TEST_F(PostScriptTest, CreationDateUsesEnglishNamesAndTheLocalClock)
{
    // Dates read weekday, month, zero-padded day, time and year, with milliseconds dropped. The
    // weekday is worked out: 2000-01-01 is a Saturday and the leap day 2024-02-29 a Thursday.
    const std::pair<TSystemTime, std::string> cases[] = {
        {{2000, 1, 1, 0, 0, 0, 0}, "Sat Jan 01 00:00:00 2000"},
        {{2026, 12, 11, 7, 5, 9, 0}, "Fri Dec 11 07:05:09 2026"},
        {{2024, 2, 29, 23, 59, 59, 999}, "Thu Feb 29 23:59:59 2024"},
    };
    for (const auto& [time, text] : cases)
        EXPECT_EQ(PsCreationDate(time), text);
    // The clock is injected for this one write and removed right after it.
    TTestClock clock(TSystemTime{2019, 7, 4, 13, 30, 0, 0});
    SetClock(&clock);
    FillOneBit(bitmap, 8, 8);
    const std::string ps = WrittenPostScript(bitmap, params);
    SetClock(nullptr);
    EXPECT_EQ(Line(ps, "%%CreationDate"), "%%CreationDate: Thu Jul 04 13:30:00 2019");
}

TEST_F(PostScriptTest, TheComponentSavesThroughTheRegistry)
{
    TBrelvixIO io(nullptr);
    // A 20 by 10 image saved through the component must make a complete one-page document.
    FillRgb(*io.Bitmap(), 20, 10);
    TMemoryStream stream;
    io.SavePsToStream(stream);
    EXPECT_FALSE(io.Aborting());
    const std::string ps(static_cast<const char*>(stream.Memory()), size_t(stream.Size()));
    EXPECT_EQ(Line(ps, "%%Page:"), "%%Page: 1 1");
    EXPECT_EQ(ps.substr(ps.size() - 7), "%%EOF\r\n");
}

TEST_F(PostScriptTest, EmptyImagesAbortWithoutWriting)
{
    TMemoryStream stream;
    std::atomic<bool> aborting = false;
    std::string reason;
    TQkFilterProgress progress;
    progress.Aborting = &aborting;
    progress.FailureReason = &reason;
    WritePostScript(stream, bitmap, params, progress);
    EXPECT_TRUE(aborting);
    EXPECT_EQ(reason, "The image is empty: it has no pixels to save");
    EXPECT_EQ(stream.Size(), 0);

    // Within a document an empty page aborts before writing anything: the stream keeps the
    // header's length and %%Pages still reads 0.
    std::unique_ptr<TPsDocument> document = PSBeginDocument(stream, params);
    const int64_t headerLength = stream.Size();
    aborting = false;
    PSAddPage(*document, stream, bitmap, progress, params);
    EXPECT_TRUE(aborting);
    EXPECT_EQ(stream.Size(), headerLength);
    EXPECT_EQ(Line(std::string(static_cast<const char*>(stream.Memory()), size_t(stream.Size())), "%%Pages"),
              "%%Pages: 0     ");

    // Through the component, as a file the save leaves uncreated.
    TBrelvixIO io(nullptr);
    const std::string path = std::string(TEST_BINARY_DIR) + "/empty-image.ps";
    io.SavePsToFile(path);
    EXPECT_TRUE(io.Aborting());
    EXPECT_EQ(io.SaveLastError(), reason);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(PostScriptTest, ThePendingDocumentIsFinishedByCloseAndByTheDestructor)
{
    // The file stream and open document move into the component with two pages already written.
    // Closing twice, or only destroying the component, must add the trailer and set %%Pages to 2.
    for (bool byDestructor : {false, true}) {
        const std::string path = SaveFile(byDestructor ? "pending-destroyed.ps" : "pending-closed.ps", "");
        {
            TPendingDocumentIO io;
            auto stream = std::make_unique<TQkWideFileStream>(path, fmCreate);
            std::unique_ptr<TPsDocument> document = PSBeginDocument(*stream, params);
            TQkFilterProgress progress;
            FillRgb(bitmap, 30, 20);
            PSAddPage(*document, *stream, bitmap, progress, params);
            PSAddPage(*document, *stream, bitmap, progress, params);
            io.OpenPs(std::move(stream), std::move(document));
            if (!byDestructor) {
                io.ClosePSFile();
                io.ClosePSFile();
            }
        }
        const std::string ps = FileContent(path);
        EXPECT_EQ(ps.substr(ps.size() - 18), "%%Trailer\r\n%%EOF\r\n") << path;
        EXPECT_EQ(Line(ps, "%%Pages"), "%%Pages: 2     ");
        CommandOutput("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=nullpage " + path);
    }
}
