/*
 * Tests that PDF objects write their own syntax with the right escapes, that the trailer writes a
 * cross-reference table of fixed 20-byte lines, and that a whole one-page image document is
 * accepted by qpdf, pdfinfo and Ghostscript. A document is built in a fixed order:
 * CreatePDFCatalog first, so the catalog becomes object 1. Then AddPDFObject numbers each further
 * object, and CreatePDFPage and CreatePDFPages add the page tree. Writing runs WritePDFHeader,
 * WritePDFObjects and WritePDFTrailer on one stream, so the offsets recorded by the objects match
 * the bytes the trailer lists.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "imaging/core/metadata/QkPDFObjects.h"
#include "imaging/core/tests/QkBitmapTestSupport.h"
#include "platform/core/Streams.h"
#include "testing/Commands.h"
#include "testing/TestFolders.h"

namespace {

// Serialises one object into a fresh string stream and returns exactly the bytes it wrote.
std::string Written(TQkPDFObject& object)
{
    TStringStream stream;
    object.WriteToStream(stream);
    return stream.DataString();
}

// Builds an array of numeric objects; it serves both the number-formatting case and the page's
// MediaBox.
std::shared_ptr<TQkPDFArrayObject> Numbers(const std::vector<double>& values)
{
    auto array = std::make_shared<TQkPDFArrayObject>();
    for (double value : values)
        array->Items.push_back(std::make_shared<TQkPDFNumericObject>(value));
    return array;
}

} // namespace

TEST(PDFObjects, ObjectsWriteTheirSyntaxWithEscapes)
{
    // String escapes cover parentheses, backslash and the five control characters with letter
    // escapes, while other control bytes such as 0x01 pass through raw. Names write spaces,
    // delimiters, '#' and bytes above 0x7E as '#' plus two uppercase hex digits. Numbers keep at
    // most five decimals and drop trailing zeros, so 0.333333333 becomes 0.33333, 1e-9 becomes 0
    // and 2.000001 becomes 2. Each array item is followed by a space, including the last.
    const struct {
        std::shared_ptr<TQkPDFObject> object;
        std::string syntax;
    } cases[] = {
        {std::make_shared<TQkPDFStringObject>("a(b)c\\"), "(a\\(b\\)c\\\\)"},
        {std::make_shared<TQkPDFStringObject>("\b\t\n\f\r\x01"), "(\\b\\t\\n\\f\\r\x01)"},
        {std::make_shared<TQkPDFNameObject>("A B"), "/A#20B"},
        {std::make_shared<TQkPDFNameObject>("\xC8"), "/#C8"},
        {std::make_shared<TQkPDFNameObject>("50#/x(y)<z>[]{}%"), "/50#23#2Fx#28y#29#3Cz#3E#5B#5D#7B#7D#25"},
        {std::make_shared<TQkPDFRefObject>(5, 0), "5 0 R"},
        {std::make_shared<TQkPDFBooleanObject>(false), "false"},
        {Numbers({0, 612, -3.5, 0.333333333, 1e-9, 1e12, 2.000001}), "[0 612 -3.5 0.33333 0 1000000000000 2 ]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.syntax);
        EXPECT_EQ(Written(*c.object), c.syntax);
    }

    TQkPDFDictionaryObject page;
    page.Set("Type", std::make_shared<TQkPDFNameObject>("Page"));
    // Each key and value pair of a dictionary ends with a newline before the closing >>.
    EXPECT_EQ(Written(page), "<< /Type /Page\n>>");

    TQkPDFStreamObject stream(std::vector<uint8_t>(10, 'x'));
    stream.Dictionary.Set("Filter", std::make_shared<TQkPDFNameObject>("FlateDecode"));
    // /Length is written first, ahead of the keys set by the caller, and equals the data size of
    // 10.
    EXPECT_EQ(Written(stream), "<< /Length 10\n/Filter /FlateDecode\n>>\nstream\nxxxxxxxxxx\nendstream");
}

TEST(PDFObjects, TheCrossReferenceTableHasALineOfTwentyBytesPerObject)
{
    TQkPDFDocument list;
    // The catalog is created on an empty list, so it takes object number 1.
    auto catalog = CreatePDFCatalog(list);
    for (int i = 0; i < 4; ++i)
        AddPDFObject(list, std::make_shared<TQkPDFNumericObject>(i));
    // The list is zero-based, so list[1] is object 2; it is also passed as the trailer's /Info.
    list[1]->Offset = 123;
    TStringStream stream;
    WritePDFTrailer(stream, list, *list[1]);
    const std::string text = stream.DataString();
    // Size 6 counts the free entry 0 plus the catalog and the four numbers. The header is 9 bytes,
    // so entry 0 fills bytes 9 to 28, object 1 fills 29 to 48, and object 2 starts at 49.
    EXPECT_EQ(text.substr(0, 9), "xref\n0 6\n");
    EXPECT_EQ(text.substr(9, 20), "0000000000 65535 f \n");
    EXPECT_EQ(text.substr(49, 20), "0000000123 00000 n \n");
    // startxref is 0 because the table is the first thing written to this stream.
    EXPECT_NE(text.find("trailer\n<< /Size 6\n/Root 1 0 R\n/Info 2 0 R\n>>\nstartxref\n0\n%%EOF\n"), std::string::npos);
    EXPECT_EQ(catalog->ObjectNumber, 1);
}

// A page showing an RGB image at one pixel per point: qpdf finds the file
// sound, pdfinfo its page, and Ghostscript at 72 dpi gives back the pixels.
TEST(PDFObjects, AOnePageImageDocumentIsReadByThePdfTools)
{
    TestFolder folder;
    // A 7x5 bitmap of 24-bit pixels, filled with a pattern so that wrong rows or wrong channel
    // order show up.
    TQkBitmap image(7, 5, qk24RGB);
    FillPattern(image);
    std::vector<uint8_t> rgb;
    for (int32_t y = 0; y < image.GetHeight(); ++y)
        for (int32_t x = 0; x < image.GetWidth(); ++x) {
            const uint8_t* pixel = image.GetScanline(y) + 3 * x;
            // Each scanline pixel's bytes are taken in reverse order to make the red-green-blue
            // samples that DeviceRGB reads.
            rgb.insert(rgb.end(), {pixel[2], pixel[1], pixel[0]});
        }

    TQkPDFDocument list;
    CreatePDFCatalog(list);
    auto info = std::make_shared<TQkPDFDictionaryObject>();
    info->Set("Title", std::make_shared<TQkPDFStringObject>("Test (image)"));
    AddPDFObject(list, info);
    auto xobject = std::make_shared<TQkPDFStreamObject>(rgb);
    for (const auto& [key, value] : std::vector<std::pair<std::string, TQkPDFObjectPtr>>{
             {"Type", std::make_shared<TQkPDFNameObject>("XObject")},
             {"Subtype", std::make_shared<TQkPDFNameObject>("Image")},
             {"Width", std::make_shared<TQkPDFNumericObject>(7)},
             {"Height", std::make_shared<TQkPDFNumericObject>(5)},
             {"ColorSpace", std::make_shared<TQkPDFNameObject>("DeviceRGB")},
             {"BitsPerComponent", std::make_shared<TQkPDFNumericObject>(8)}})
        xobject->Dictionary.Set(key, value);
    AddPDFObject(list, xobject);
    // Saves the graphics state, scales the unit square to 7x5 points, paints the image named "Im
    // 1" and restores; the space in the name is written #20.
    const std::string drawing = "q 7 0 0 5 0 0 cm /Im#201 Do Q";
    auto contents = std::make_shared<TQkPDFStreamObject>(std::vector<uint8_t>(drawing.begin(), drawing.end()));
    AddPDFObject(list, contents);
    auto images = std::make_shared<TQkPDFDictionaryObject>();
    // The reference needs xobject's number, which AddPDFObject assigned above, so it must come
    // after that call.
    images->Set("Im 1", std::make_shared<TQkPDFRefObject>(xobject->ObjectNumber, 0));
    auto resources = std::make_shared<TQkPDFDictionaryObject>();
    resources->Set("XObject", images);
    AddPDFObject(list, resources);
    std::vector<std::shared_ptr<TQkPDFDictionaryObject>> pages;
    // The MediaBox 0 0 7 5 is what pdfinfo reports as 7 x 5 pts.
    CreatePDFPage(list, pages, resources.get(), contents->ObjectNumber, Numbers({0, 0, 7, 5}));
    CreatePDFPages(list, pages);

    TStringStream stream;
    WritePDFHeader(stream);
    WritePDFObjects(stream, list);
    // The info dictionary becomes /Info, so its Title, with its escaped parentheses, reaches
    // pdfinfo.
    WritePDFTrailer(stream, list, *info);
    const std::string file = folder.File("image.pdf");
    std::ofstream(file, std::ios::binary) << stream.DataString();

    EXPECT_NE(CommandOutput("qpdf --check " + file).find("No syntax or stream encoding errors"), std::string::npos);
    const std::string pdfinfo = CommandOutput("pdfinfo " + file);
    EXPECT_NE(pdfinfo.find("Pages:           1\n"), std::string::npos) << pdfinfo;
    EXPECT_NE(pdfinfo.find("Page size:       7 x 5 pts"), std::string::npos) << pdfinfo;
    EXPECT_NE(pdfinfo.find("Title:           Test (image)"), std::string::npos) << pdfinfo;
    const std::string rendered = folder.File("rendered.ppm");
    // At 72 dpi one point is one pixel, so the rendering is 7x5 like the source bitmap.
    CommandOutput("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r72 -sOutputFile=" + rendered + " " + file);
    // Ghostscript's comment line goes before the PPM is read.
    std::ifstream in(rendered, std::ios::binary);
    std::string ppm{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Erases from just after the newline before '#' through the comment's own newline, so the
    // whole comment line is dropped.
    if (const size_t comment = ppm.find("\n#"); comment != std::string::npos)
        ppm.erase(comment + 1, ppm.find('\n', comment + 1) - comment);
    std::ofstream(rendered, std::ios::binary) << ppm;
    TQkBitmap back;
    ASSERT_TRUE(ReadPpm(rendered, back));
    // Byte-equal rows mean that the size, the channel order and every pixel survived the round
    // trip.
    EXPECT_EQ(RowBytes(back), RowBytes(image));
}
