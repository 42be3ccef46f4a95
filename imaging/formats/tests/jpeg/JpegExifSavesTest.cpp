// What a JPEG save makes of the metadata a photo brings: its turned thumbnail, its exposure, its
// XMP and IPTC beside a long history or comment, a comment a big-endian camera wrote; checked
// with the tools other programs read them with.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "imaging/formats/BrelvixIO.h"
#include "imaging/formats/tests/FormatsTestSupport.h"
#include "imaging/formats/tests/OracleTestSupport.h"
#include "platform/core/Strings.h"
#include "testing/Files.h"

namespace jpeg_exif_saves {

const TSuiteFolder Folder("jpeg-exif-saves");

std::string Exiftool(const std::string& arguments) { return CommandOutput("exiftool " + arguments); }

// 'R', 'G', 'B' or 'W' for a pixel clearly of that colour, else '?'.
char ColourOf(const uint8_t* pixel)
{
    const int colour = (pixel[2] > 128 ? 4 : 0) | (pixel[1] > 128 ? 2 : 0) | (pixel[0] > 128 ? 1 : 0);
    return "?BG?R??W"[colour];
}

// The colour of each quarter of the bitmap, by its middle: top left, top right, bottom left,
// bottom right.
std::string Quarters(TQkBitmap& bitmap)
{
    std::string colours;
    for (const int32_t y : {bitmap.GetHeight() / 4, bitmap.GetHeight() * 3 / 4})
        for (const int32_t x : {bitmap.GetWidth() / 4, bitmap.GetWidth() * 3 / 4})
            colours += ColourOf(bitmap.GetScanline(y) + x * 3);
    return colours;
}

// `value` as `size` bytes in the byte order.
std::string Number(uint32_t value, int size, bool bigEndian)
{
    std::string bytes(size_t(size), '\0');
    for (int i = 0; i < size; ++i)
        bytes[size_t(bigEndian ? size - 1 - i : i)] = char(value >> (8 * i));
    return bytes;
}

struct TNoteEntry {
    uint16_t Tag;
    uint16_t Type;
    uint32_t Count;
    // In the directory's byte order.
    std::string Value;
};

// A maker note's directory at `start` from the point its offsets count from,
// the values that do not fit an entry after it.
std::string Directory(const std::vector<TNoteEntry>& entries, size_t start, bool bigEndian)
{
    std::string table = Number(uint32_t(entries.size()), 2, bigEndian), values;
    const size_t valuesStart = start + 2 + 12 * entries.size() + 4;
    for (const TNoteEntry& entry : entries) {
        table += Number(entry.Tag, 2, bigEndian) + Number(entry.Type, 2, bigEndian) + Number(entry.Count, 4, bigEndian);
        if (entry.Value.size() <= 4) {
            table += entry.Value + std::string(4 - entry.Value.size(), '\0');
            continue;
        }
        table += Number(uint32_t(valuesStart + values.size()), 4, bigEndian);
        values += entry.Value + std::string(entry.Value.size() % 2, '\0');
    }
    return table + std::string(4, '\0') + values;
}

// A shell command that writes the bytes to the file.
std::string WriteBytes(const std::string& bytes, const std::string& path)
{
    std::string escaped;
    for (const char c : bytes)
        escaped += Format("\\%03o", unsigned(uint8_t(c)));
    return "printf '" + escaped + "' > " + path;
}

// What exiftool lists of each file, in the order given.
std::vector<std::string> ExiftoolSections(const std::string& arguments)
{
    std::vector<std::string> sections;
    std::istringstream lines(Exiftool(arguments));
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("========", 0) == 0)
            sections.emplace_back();
        else if (!sections.empty() && line.rfind("    ", 0) != 0)
            sections.back() += line + "\n";
    return sections;
}

// What exiftool lists of the maker notes of each source, and of its saves
// as JPEG and as TIFF beside it (".jpg" and ".tif" added to its name).
struct TNoteListings {
    std::vector<std::string> Before;
    std::vector<std::string> AsJpeg;
    std::vector<std::string> AsTiff;
};

TNoteListings SavedNoteListings(const std::vector<std::string>& sources)
{
    TBrelvixIO io(nullptr);
    std::string before, jpegs, tiffs;
    for (const std::string& source : sources) {
        io.LoadFromFile(source);
        io.SaveToFile(source + ".jpg");
        io.SaveToFile(source + ".tif");
        before += " " + source;
        jpegs += " " + source + ".jpg";
        tiffs += " " + source + ".tif";
    }
    const std::string listing = "-a -G1 -s -MakerNotes:all -Warning";
    return {ExiftoolSections(listing + before), ExiftoolSections(listing + jpegs), ExiftoolSections(listing + tiffs)};
}

// An iPhone's note: a big-endian directory whose offsets count from the
// note's start, behind "Apple iOS", a NUL, version 1 and "MM".
std::string AppleNote()
{
    std::string acceleration;
    for (const int32_t part : {-1, 2, 3, 4, -5, 8})
        acceleration += Number(uint32_t(part), 4, true);
    return std::string("Apple iOS\0\0\1MM", 14) +
        Directory({{1, 9, 1, Number(14, 4, true)},
                   {4, 9, 1, Number(1, 4, true)},
                   {8, 10, 3, acceleration},
                   {10, 9, 1, Number(3, 4, true)},
                   {11, 2, 12, std::string("BURST-UUID1", 12)}},
                  14, true);
}

// A newer Olympus camera's note: "OLYMPUS", a NUL, its byte order and
// version 3, its directory with the equipment sub-directory it points to,
// offsets from the note's start.
std::string OlympusNote(bool bigEndian)
{
    const std::string equipment = Directory({{0, 7, 4, "0100"},
                                             {0x100, 2, 12, std::string("E-M5MarkII\0", 12)},
                                             {0x101, 2, 10, std::string("BHP201234", 10)}},
                                            42, bigEndian);
    return std::string("OLYMPUS\0", 8) + (bigEndian ? "MM" : "II") + std::string("\3\0", 2) +
        Directory({{0, 7, 4, "0100"}, {0x2010, 13, 1, Number(42, 4, bigEndian)}}, 12, bigEndian) + equipment;
}

} // namespace jpeg_exif_saves

class JpegExifSaves : public FormatsTest {
protected:
    static void SetUpTestSuite() { std::filesystem::create_directories(jpeg_exif_saves::Folder.Name); }
    static void TearDownTestSuite() { std::filesystem::remove_all(jpeg_exif_saves::Folder.Name); }
};

// A camera stores a portrait photo lying, with an orientation that turns it, and its thumbnail
// lying too. A save keeps both as they were stored: a thumbnail stored upright would be turned
// once more by every reader that applies the orientation.
TEST_F(JpegExifSaves, ATurnedPhotosThumbnailIsStoredAsItsPixelsAre)
{
    using namespace jpeg_exif_saves;
    const std::string base = Folder.Path("quarters.jpg");
    const std::string thumbnail = Folder.Path("quarters-thumbnail.jpg");
    std::vector<std::string> make = {
        "convert -size 32x24 xc:red xc:lime +append \\( -size 32x24 xc:blue xc:white +append \\) -append " + base,
        "convert " + base + " -resize 16x12 " + thumbnail};
    std::string tag = "exiftool";
    std::string saved;
    for (int orientation = 2; orientation <= 8; ++orientation) {
        const std::string source = Folder.Path("turned-" + std::to_string(orientation) + ".jpg");
        make.push_back("cp " + base + " " + source);
        tag += (orientation > 2 ? " -execute" : "") + std::string(" -Orientation#=") + std::to_string(orientation) +
            " " + source;
        saved += " " + source + ".saved.jpg";
    }
    make.push_back(tag + " -common_args -q -overwrite_original '-ThumbnailImage<=" + thumbnail + "'");
    MakeFiles(Folder.Name, make);
    TBrelvixIO io(nullptr);
    for (int orientation = 2; orientation <= 8; ++orientation) {
        const std::string source = Folder.Path("turned-" + std::to_string(orientation) + ".jpg");
        io.LoadFromFile(source);
        ASSERT_EQ(Quarters(*io.Bitmap()), "RGBW") << orientation;
        io.SaveToFile(source + ".saved.jpg");
    }
    Exiftool("-q -b -ThumbnailImage -w %d%f-thumbnail.jpg" + saved);
    for (int orientation = 2; orientation <= 8; ++orientation) {
        const std::string written = Folder.Path("turned-" + std::to_string(orientation) + ".jpg.saved");
        EXPECT_EQ(Exiftool("-s -s -s -n -Orientation " + written + ".jpg"), std::to_string(orientation) + "\n");
        io.LoadFromFile(written + "-thumbnail.jpg");
        EXPECT_EQ(io.Bitmap()->GetWidth(), 16) << orientation;
        EXPECT_EQ(io.Bitmap()->GetHeight(), 12) << orientation;
        EXPECT_EQ(Quarters(*io.Bitmap()), "RGBW") << orientation;
    }
}

// The shutter speed is an APEX value, negative for exposures over a second: 4 s is -2, 2 s is -1
// (which the parameters otherwise take for no value), 1/32 s is 5. libtiff drops a shutter speed
// of the wrong type with a warning.
TEST_F(JpegExifSaves, ALongExposuresShutterSpeedReadsBackSigned)
{
    using namespace jpeg_exif_saves;
    const struct {
        const char* Seconds;
        double Apex;
    } exposures[] = {{"4", -2}, {"2", -1}, {"0.03125", 5}};
    std::vector<std::string> make;
    for (const auto& exposure : exposures) {
        const std::string source = Folder.Path(std::string("exposure-") + exposure.Seconds + ".jpg");
        make.push_back("convert -size 8x8 xc:gray " + source +
                       " && exiftool -q -overwrite_original -ShutterSpeedValue=" + exposure.Seconds + " " + source);
    }
    MakeFiles(Folder.Name, make);
    for (const auto& exposure : exposures) {
        const std::string source = Folder.Path(std::string("exposure-") + exposure.Seconds + ".jpg");
        TBrelvixIO io(nullptr);
        io.LoadFromFile(source);
        EXPECT_DOUBLE_EQ(io.Params().ExifShutterSpeedValue, exposure.Apex) << exposure.Seconds;
        io.SaveToFile(source + ".jpg");
        io.SaveToFile(source + ".tif");
        const std::string seconds = std::string(exposure.Seconds) + "\n";
        EXPECT_EQ(Exiftool("-T -n -ShutterSpeedValue " + source + ".jpg " + source + ".tif"), seconds + seconds);
        EXPECT_EQ(ShellOutput("tiffinfo " + source + ".tif 2>&1 >/dev/null"), "") << exposure.Seconds;
    }
}

// XMP and IPTC travel in segments of their own. An image editor's history makes an XMP packet
// larger than a segment, and a long comment an EXIF block larger than one: what does not fit is
// left out, and the orientation and the artist stay.
TEST_F(JpegExifSaves, AXmpPacketOrCommentTooLargeLeavesTheOrientation)
{
    using namespace jpeg_exif_saves;
    const std::string large = Folder.Path("large.txt");
    const struct {
        const char* Name;
        std::string Tags;
        // What exiftool reads back of the XMP description and the image description.
        std::string Texts;
    } sources[] = {
        {"small-xmp", "-XMP-dc:Description=history -IPTC:Keywords=lake", "history\tlake\t-\n"},
        {"large-xmp", "'-XMP-dc:Description<=" + large + "' -IPTC:Keywords=lake", "-\tlake\t-\n"},
        {"long-comment", "'-IFD0:ImageDescription<=" + large + "'", "-\t-\t-\n"},
    };
    std::vector<std::string> make = {"head -c 100000 /dev/zero | tr '\\0' x > " + large};
    for (const auto& source : sources)
        make.push_back("convert -size 24x16 gradient:red-blue " + Folder.Path(std::string(source.Name) + ".tif") +
                       " && exiftool -q -overwrite_original -Orientation#=6 -Artist=Ann " + source.Tags + " " +
                       Folder.Path(std::string(source.Name) + ".tif"));
    MakeFiles(Folder.Name, make);
    for (const auto& source : sources) {
        const std::string path = Folder.Path(std::string(source.Name) + ".tif");
        TBrelvixIO io(nullptr);
        io.LoadFromFile(path);
        io.SaveToFile(path + ".jpg");
        EXPECT_EQ(Exiftool("-s -s -s -n -Orientation -Artist " + path + ".jpg"), "6\nAnn\n") << source.Name;
        EXPECT_EQ(Exiftool("-T -XMP-dc:Description -IPTC:Keywords -IFD0:ImageDescription " + path + ".jpg"),
                  source.Texts)
            << source.Name;
        // exiftool warns of an XMP packet or IPTC records inside the EXIF directory.
        EXPECT_EQ(Exiftool("-s -s -s -Warning " + path + ".jpg"), "") << source.Name;
    }
}

// iPhones, Nikons and exiftool write the EXIF big-endian, and a UNICODE comment in its byte
// order; a save writes the characters in the order of the block it writes.
TEST_F(JpegExifSaves, ABigEndianUnicodeCommentReadsBackInExiv2)
{
    using namespace jpeg_exif_saves;
    const std::string source = Folder.Path("big-endian.jpg");
    MakeFiles(Folder.Name,
              {"convert -size 8x8 xc:gray " + source,
               "exiftool -q -overwrite_original -ExifByteOrder=Big-endian "
               "'-UserComment=Z\xc3\xbcrich \xe6\x9d\xb1\xe4\xba\xac' " +
                   source});
    TBrelvixIO io(nullptr);
    io.LoadFromFile(source);
    EXPECT_EQ(io.Params().ExifUserComment, u"Z\u00fcrich \u6771\u4eac");
    for (const std::string extension : {".jpg", ".tif"}) {
        io.SaveToFile(source + extension);
        // exiv2 shows the comment's closing NUL too.
        const std::string comment = CommandOutput("exiv2 -q -g Exif.Photo.UserComment -Pv " + source + extension);
        EXPECT_EQ(std::string(comment.c_str()), "charset=Unicode Z\xc3\xbcrich \xe6\x9d\xb1\xe4\xba\xac") << extension;
        EXPECT_EQ(Exiftool("-s -s -s -Warning " + source + extension), "") << extension;
    }
}

// Every iPhone photo has Apple's note, newer Olympus cameras theirs; a maker the library does not
// know (the OM System of Olympus's successor) has its note carried whole. Those of Nikon, Sony and
// Canon, whose offsets count from the note or the EXIF block, go on being rewritten. In big- and
// little-endian blocks, saved as JPEG and as TIFF, exiftool reads each as it read the source.
TEST_F(JpegExifSaves, MakerNotesReadBackAsTheSourcesDid)
{
    using namespace jpeg_exif_saves;
    const std::string nikon = std::string("Nikon\0\2\x10\0\0MM\0\x2A\0\0\0\x08", 18) +
        Directory({{1, 7, 4, "0210"},
                   {2, 3, 2, Number(0, 2, true) + Number(200, 2, true)},
                   {4, 2, 8, std::string("FINE   ", 8)},
                   {0x1D, 2, 8, std::string("1234567", 8)}},
                  8, true);
    const std::string omSystem = std::string("OM SYSTEM\0\0\0II\4\0", 16) +
        Directory({{0, 7, 4, "0100"}, {0x207, 2, 8, std::string("OM-1 II", 8)}}, 16, false);
    const struct {
        const char* Name;
        std::string Note;
        const char* Make;
        const char* Order;
        // Offsets from the EXIF block, set right by exiftool once the note stands in the file.
        bool FromTheBlock;
        size_t Tags;
    } notes[] = {
        {"apple-mm", AppleNote(), "Apple", "Big", false, 5},
        {"apple-ii", AppleNote(), "Apple", "Little", false, 5},
        {"olympus-ii", OlympusNote(false), "OLYMPUS CORPORATION", "Big", false, 4},
        {"olympus-mm", OlympusNote(true), "OLYMPUS CORPORATION", "Little", false, 4},
        {"om-system", omSystem, "OM Digital Solutions", "Big", false, 2},
        {"nikon", nikon, "NIKON CORPORATION", "Little", false, 4},
        {"sony",
         std::string("SONY DSC \0\0\0", 12) +
             Directory({{0x102, 4, 1, Number(3, 4, false)}, {0xB020, 2, 10, std::string("Standard\0", 10)}}, 12, false),
         "SONY", "Little", true, 2},
        {"canon",
         Directory({{6, 2, 16, std::string("Canon EOS TEST\0", 16)},
                    {7, 2, 12, "Firmware 1.0"},
                    {0xC, 4, 1, Number(123456, 4, false)}},
                   0, false),
         "Canon", "Little", true, 3},
    };
    std::vector<std::string> make, sources;
    std::string tiffs;
    for (const auto& note : notes) {
        const std::string source = Folder.Path(std::string(note.Name) + ".jpg");
        const std::string bytes = Folder.Path(std::string(note.Name) + ".note");
        make.push_back("convert -size 16x12 gradient:red-blue " + source + " && " + WriteBytes(note.Note, bytes) +
                       " && exiftool -q -overwrite_original -ExifByteOrder=" + note.Order +
                       "-endian '-Make=" + note.Make + "' '-MakerNotes<=" + bytes + "' " + source +
                       (note.FromTheBlock ? " && exiftool -q -q -overwrite_original -F -Software=fix " + source : ""));
        sources.push_back(source);
        tiffs += " " + source + ".tif";
    }
    MakeFiles(Folder.Name, make);
    const TNoteListings listings = SavedNoteListings(sources);
    ASSERT_EQ(listings.Before.size(), std::size(notes));
    ASSERT_EQ(listings.AsJpeg.size(), std::size(notes));
    ASSERT_EQ(listings.AsTiff.size(), std::size(notes));
    Exiftool("-q -b -MakerNotes -w! %d%f.%e.note" + tiffs);
    for (size_t i = 0; i < std::size(notes); ++i) {
        SCOPED_TRACE(notes[i].Name);
        const std::string& before = listings.Before[i];
        EXPECT_EQ(size_t(std::count(before.begin(), before.end(), '\n')), notes[i].Tags) << before;
        EXPECT_EQ(listings.AsJpeg[i], before);
        EXPECT_EQ(listings.AsTiff[i], before);
        if (!notes[i].FromTheBlock) {
            EXPECT_EQ(FileContent(Folder.Path(std::string(notes[i].Name) + ".jpg.tif.note")), notes[i].Note);
        }
    }
}

// A big-endian camera's Sony and Panasonic notes, and a little-endian Sony
// note in a block another program rewrote big-endian, with offsets from
// the EXIF block as Sony's cameras write them: saved as JPEG and as TIFF,
// exiftool reads back what it read in the source, each value by its type,
// in the entries and out of line.
TEST_F(JpegExifSaves, NotesInBigEndianBlocksReadBackAsTheSourcesDid)
{
    using namespace jpeg_exif_saves;
    const std::string sony("SONY DSC \0\0\0", 12);
    const std::string panasonic("Panasonic\0\0\0", 12);
    const struct {
        const char* Name;
        const char* Make;
        std::string Header;
        bool BigEndian;
        std::vector<TNoteEntry> Entries;
        // A line exiftool shows of the source.
        const char* Shows;
    } notes[] = {
        {"sony-mm",
         "SONY",
         sony,
         true,
         {{0x102, 4, 1, Number(3, 4, true)},
          {0x104, 10, 1, Number(uint32_t(-7), 4, true) + Number(10, 4, true)},
          {0xB020, 2, 10, std::string("Standard\0", 10)}},
         "FlashExposureComp               : -0.7"},
        {"panasonic-mm",
         "Panasonic",
         panasonic,
         true,
         {{1, 3, 1, Number(2, 2, true)}, {2, 7, 4, "0121"}, {0x24, 8, 1, Number(uint32_t(-3), 2, true)}},
         "FirmwareVersion                 : 0121"},
        {"sony-ii-in-mm",
         "SONY",
         sony,
         false,
         {{0x104, 10, 1, Number(uint32_t(-7), 4, false) + Number(10, 4, false)},
          {0xB020, 2, 10, std::string("Standard\0", 10)}},
         "CreativeStyle                   : Standard"},
    };
    std::vector<std::string> sources;
    for (const auto& note : notes) {
        const std::string source = Folder.Path(std::string(note.Name) + ".jpg");
        const std::string bytes = Folder.Path(std::string(note.Name) + ".note");
        // The note with its offsets counted from `at` in the block.
        const auto place = [&](size_t at) {
            CommandOutput(
                WriteBytes(note.Header + Directory(note.Entries, at + note.Header.size(), note.BigEndian), bytes));
            Exiftool("-q -overwrite_original -ExifByteOrder=Big-endian '-Make=" + std::string(note.Make) +
                     "' '-MakerNotes<=" + bytes + "' " + source);
        };
        CommandOutput("convert -size 16x12 gradient:red-blue " + source);
        place(0);
        const std::string file = FileContent(source);
        const size_t block = file.find(std::string("Exif\0\0", 6)) + 6;
        place(file.find(note.Header, block) - block);
        ASSERT_NE(Exiftool("-s -MakerNotes:all " + source).find(note.Shows), std::string::npos) << note.Name;
        sources.push_back(source);
    }
    const TNoteListings listings = SavedNoteListings(sources);
    ASSERT_EQ(listings.Before.size(), std::size(notes));
    for (size_t i = 0; i < std::size(notes); ++i) {
        SCOPED_TRACE(notes[i].Name);
        const std::string& before = listings.Before[i];
        EXPECT_EQ(std::count(before.begin(), before.end(), '\n'), std::ssize(notes[i].Entries)) << before;
        EXPECT_EQ(listings.AsJpeg.at(i), before);
        EXPECT_EQ(listings.AsTiff.at(i), before);
    }
}

// The Interop directory (an Adobe RGB photo says so only there), a JFIF density of no unit, the
// IPTC records' version and order, and the thumbnail directory of a camera: exiftool reads back
// what it read in the source, and finds nothing out of place; libtiff finds nothing unknown.
TEST_F(JpegExifSaves, SmallPiecesOfMetadataReadBackAsTheSourcesHadThem)
{
    using namespace jpeg_exif_saves;
    const std::string thumbnail = Folder.Path("small-thumbnail.jpg");
    const std::string camera = Folder.Path("small-camera.jpg");
    const std::string plain = Folder.Path("small-plain.jpg");
    const std::string tall = Folder.Path("small-tall.jpg");
    MakeFiles(Folder.Name,
              {"convert -size 16x12 xc:'rgb(200,100,50)' " + thumbnail,
               "convert -size 32x24 gradient:red-blue " + camera,
               "exiftool -q -overwrite_original -Make=Cam -ColorSpace=Uncalibrated -InteropIndex=R03 "
               "-InteropVersion=0100 -IPTC:CodedCharacterSet=UTF8 -IPTC:ApplicationRecordVersion=4 "
               "-IPTC:Keywords=lake '-ThumbnailImage<=" +
                   thumbnail + "' " + camera,
               "convert -size 32x24 gradient:red-blue " + plain, "cp " + plain + " " + tall,
               "exiftool -q -overwrite_original -JFIF:XResolution=1 -JFIF:YResolution=2 " + tall});
    const std::string fields = "-T -n -JFIF:ResolutionUnit -JFIF:XResolution -JFIF:YResolution -IFD0:ResolutionUnit "
                               "-IFD0:XResolution -IFD0:YResolution -IFD1:ResolutionUnit -IFD1:XResolution "
                               "-InteropIndex -InteropVersion -ColorSpace -IPTC:ApplicationRecordVersion "
                               "-IPTC:CodedCharacterSet -Keywords ";
    // As exiftool reads them from the source and the JPEG saved, then from the TIFF saved, which
    // holds the density in its image directory, and has no thumbnail directory, nor an Interop
    // directory, which libtiff does not know in a TIFF and warns of.
    const std::string none = "-\t-\t-\t-\t-\t-\t-\t-\n";
    const struct {
        std::string Path;
        std::string Jpeg;
        std::string Tiff;
    } sources[] = {
        {camera, "0\t1\t1\t1\t1\t1\t2\t72\tR03\t0100\t65535\t4\t.%G\tlake\n",
         "-\t-\t-\t1\t1\t1\t-\t-\t-\t-\t65535\t4\t.%G\tlake\n"},
        {plain, "0\t1\t1\t-\t-\t-\t" + none, "-\t-\t-\t1\t1\t1\t" + none},
        {tall, "0\t1\t2\t-\t-\t-\t" + none, "-\t-\t-\t1\t1\t2\t" + none},
    };
    for (const auto& source : sources) {
        SCOPED_TRACE(source.Path);
        ASSERT_EQ(Exiftool(fields + source.Path), source.Jpeg);
        TBrelvixIO io(nullptr);
        io.LoadFromFile(source.Path);
        io.SaveToFile(source.Path + ".jpg");
        io.SaveToFile(source.Path + ".tif");
        EXPECT_EQ(Exiftool(fields + source.Path + ".jpg"), source.Jpeg);
        EXPECT_EQ(Exiftool(fields + source.Path + ".tif"), source.Tiff);
        EXPECT_EQ(ShellOutput("tiffinfo " + source.Path + ".tif 2>&1 >/dev/null"), "");
        for (const std::string extension : {".jpg", ".tif"}) {
            const std::string warnings = Exiftool("-validate -warning -a -s -s -s " + source.Path + extension);
            EXPECT_EQ(warnings.find("not allowed in JPEG"), std::string::npos) << warnings;
            EXPECT_EQ(warnings.find("out of sequence"), std::string::npos) << warnings;
        }
    }
}
