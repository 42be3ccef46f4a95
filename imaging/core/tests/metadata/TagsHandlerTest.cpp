#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "imaging/core/metadata/QkTagsHandler.h"
#include "imaging/core/support/QkStreams.h"

namespace {

using TBytes = std::vector<uint8_t>;

void Put(TBytes& bytes, size_t at, uint32_t value, int size, bool little)
{
    for (int i = 0; i < size; ++i)
        bytes[at + (little ? i : size - 1 - i)] = static_cast<uint8_t>(value >> (8 * i));
}

// How a hand-built note is laid out: the reader's form of each maker.
struct TNoteForm {
    std::string Header;
    int HeaderKind;
    int OffsetBase;
    bool Little;
};

// A note at stream position `position` with two entries: tag 1, a SHORT
// of 7 inline, and tag 2, the ASCII text "Hello" (6 bytes) out of line.
// `embedded` is the byte order of the TIFF header of kind 1, the version
// and byte order of kind 3.
TBytes BuildNote(const TNoteForm& form, int64_t position, const std::string& embedded = "II")
{
    TBytes note(form.Header.begin(), form.Header.end());
    const int64_t origin = form.HeaderKind == 1 ? int64_t(form.Header.size()) : 0;
    if (form.HeaderKind == 1) {
        note.insert(note.end(), embedded.begin(), embedded.end());
        note.resize(note.size() + 6);
        Put(note, note.size() - 6, 42, 2, form.Little);
        Put(note, note.size() - 4, 8, 4, form.Little);
    } else if (form.HeaderKind == 3) {
        note.insert(note.end(), embedded.begin(), embedded.end());
    } else if (form.HeaderKind == 2) {
        note.resize(note.size() + 4);
        Put(note, note.size() - 4, 12, 4, true);
    }
    const size_t entries = note.size() + 2;
    const size_t data = entries + 2 * 12 + 4;
    note.resize(data + 6);
    Put(note, entries - 2, 2, 2, form.Little);
    Put(note, entries, 1, 2, form.Little);
    Put(note, entries + 2, 3, 2, form.Little);
    Put(note, entries + 4, 1, 4, form.Little);
    Put(note, entries + 8, 7, 2, form.Little);
    Put(note, entries + 12, 2, 2, form.Little);
    Put(note, entries + 14, 2, 2, form.Little);
    Put(note, entries + 16, 6, 4, form.Little);
    const int64_t value = form.OffsetBase == 0 ? position + int64_t(data) : int64_t(data) - origin;
    Put(note, entries + 20, static_cast<uint32_t>(value), 4, form.Little);
    const std::string hello("Hello", 6);
    std::copy(hello.begin(), hello.end(), note.begin() + long(data));
    return note;
}

// Reads a note placed at `position` of a stream.
void ReadNote(TQkTagsHandler& handler, const TBytes& note, int64_t position, bool littleEndian)
{
    TBytes stream(size_t(position), 0xEE);
    stream.insert(stream.end(), note.begin(), note.end());
    TQkMemStream input(stream.data(), int64_t(stream.size()));
    input.SetPosition(position);
    handler.ReadFromStream(input, static_cast<int32_t>(note.size()), littleEndian);
}

TBytes WriteNote(TQkTagsHandler& handler, int64_t position, bool littleEndian, int32_t* written = nullptr)
{
    TMemoryStream output;
    output.SetSize(position);
    output.SetPosition(position);
    const int32_t length = handler.WriteToStream(output, littleEndian);
    if (written != nullptr)
        *written = length;
    const auto* bytes = static_cast<const uint8_t*>(output.Memory());
    return TBytes(bytes + position, bytes + output.Size());
}

std::string ValueText(TQkTagsHandler& handler, const TQkTagsEntry& entry)
{
    const auto* bytes = static_cast<const char*>(handler.DirectoryStream().Memory());
    return std::string(bytes + entry.Value, entry.Count);
}

} // namespace

// Every maker's note, read and written back at the same place, keeps its
// bytes, and reads again to the same entries.
TEST(TagsHandler, EveryMakerRoundTrips)
{
    const std::string sonyCam("SONY CAM \0\0\0", 12), sonyDsc("SONY DSC \0\0\0", 12);
    const std::string nikon3("Nikon\0\x02\x10\0\0", 10), qvc("QVC\0\0\0", 6), epson("EPSON\0\x01\0", 8);
    const std::string nikon1("Nikon\0\x01\0", 8), panasonic("Panasonic\0\0\0", 12);
    const std::string apple("Apple iOS\0", 10), appleTail("\0\x01MM", 4), olympus("OLYMPUS\0", 8);
    struct TCase {
        TNoteForm Form;
        bool FileLittleEndian;
        std::string EmbeddedOrder;
    };
    const TCase cases[] = {
        {{sonyCam, 0, 0, true}, true, ""},
        {{sonyDsc, 0, 0, false}, false, ""},
        {{nikon3, 1, 1, false}, true, "MM"},
        {{nikon3, 1, 1, true}, false, "II"},
        {{qvc, 0, 0, false}, true, ""},
        {{epson, 0, 0, true}, true, ""},
        {{nikon1, 0, 0, false}, false, ""},
        {{panasonic, 0, 0, true}, true, ""},
        {{"FUJIFILM", 2, 1, true}, false, ""},
        {{"", 0, 0, false}, false, ""},
        {{apple, 3, 1, false}, true, appleTail},
        {{apple, 3, 1, false}, false, appleTail},
        {{olympus, 3, 1, true}, false, std::string("II\x03\0", 4)},
        {{olympus, 3, 1, false}, true, std::string("MM\x03\0", 4)},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Form.Header.c_str() + std::string(test.FileLittleEndian ? " in II" : " in MM"));
        const int64_t position = 30;
        const TBytes note = BuildNote(test.Form, position, test.EmbeddedOrder);
        TQkTagsHandler handler;
        ReadNote(handler, note, position, test.FileLittleEndian);
        ASSERT_EQ(handler.Entries().size(), 2u);
        EXPECT_EQ(handler.DeviceInfo().Header, test.Form.Header);
        EXPECT_EQ(handler.RawData(), note);
        const TQkTagsEntry& shortEntry = handler.Entries()[0];
        EXPECT_EQ(shortEntry.Tag, 1);
        EXPECT_EQ(shortEntry.Type, 3);
        EXPECT_EQ(shortEntry.Count, 1u);
        EXPECT_EQ(shortEntry.Value, 7u);
        const TQkTagsEntry& text = handler.Entries()[1];
        EXPECT_EQ(text.Tag, 2);
        EXPECT_EQ(text.Count, 6u);
        EXPECT_EQ(text.Value, 2u + 2 * 12);
        EXPECT_EQ(ValueText(handler, text), std::string("Hello", 6));

        int32_t length = 0;
        const TBytes written = WriteNote(handler, position, test.FileLittleEndian, &length);
        EXPECT_EQ(written, note);
        EXPECT_EQ(length, int32_t(note.size()));
        TQkTagsHandler reread;
        ReadNote(reread, written, position, test.FileLittleEndian);
        EXPECT_EQ(reread.Entries(), handler.Entries());
        EXPECT_EQ(reread.DeviceInfo(), handler.DeviceInfo());
    }
}

// A note in a big-endian EXIF block written into a little-endian one turns
// each number of each value by its type, in the entry and out of line, as
// the main directories do; a little-endian note that another program left
// in a big-endian block is read in its own order.
TEST(TagsHandler, ValuesChangeByteOrderByTheirType)
{
    const std::string sony("SONY DSC \0\0\0", 12);
    // SHORT 2, UNDEFINED "0121", SRATIONAL -7/10, DOUBLE 0.5, SSHORT pair
    // -2 and 3.
    const auto note = [&](bool little) {
        TBytes bytes(sony.begin(), sony.end());
        const size_t entries = bytes.size() + 2;
        const size_t data = entries + 5 * 12 + 4;
        bytes.resize(data + 16);
        const auto entry = [&](size_t k, uint16_t tag, uint16_t type, uint32_t count) {
            Put(bytes, entries + 12 * k, tag, 2, little);
            Put(bytes, entries + 12 * k + 2, type, 2, little);
            Put(bytes, entries + 12 * k + 4, count, 4, little);
        };
        Put(bytes, entries - 2, 5, 2, little);
        entry(0, 0x102, 3, 1);
        Put(bytes, entries + 8, 2, 2, little);
        entry(1, 0x2, 7, 4);
        std::copy_n("0121", 4, bytes.begin() + long(entries + 12 + 8));
        entry(2, 0x104, 10, 1);
        Put(bytes, entries + 24 + 8, uint32_t(data), 4, little);
        Put(bytes, data, uint32_t(-7), 4, little);
        Put(bytes, data + 4, 10, 4, little);
        entry(3, 0x105, 12, 1);
        Put(bytes, entries + 36 + 8, uint32_t(data + 8), 4, little);
        Put(bytes, data + (little ? 12 : 8), 0x3FE00000, 4, little);
        entry(4, 0x106, 8, 2);
        Put(bytes, entries + 48 + 8, uint32_t(-2) & 0xFFFF, 2, little);
        Put(bytes, entries + 48 + 10, 3, 2, little);
        return bytes;
    };
    const TBytes little = note(true);
    for (const auto& [source, fileLittleEndian] : {std::pair{note(false), false}, std::pair{little, false}}) {
        TQkTagsHandler handler;
        ReadNote(handler, source, 0, fileLittleEndian);
        ASSERT_EQ(handler.Entries().size(), 5u);
        EXPECT_EQ(handler.Entries()[0].Value, 2u);
        EXPECT_EQ(WriteNote(handler, 0, true), little);
    }
}

TEST(TagsHandler, NikonWithBigEndianEmbeddedHeader)
{
    const std::string nikon3("Nikon\0\x02\x10\0\0", 10);
    TBytes note = BuildNote({nikon3, 1, 1, false}, 0, "MM");
    // Any directory offset in the embedded header is written back as 8.
    note[10 + 7] = 9;
    TQkTagsHandler handler;
    ReadNote(handler, note, 0, true);
    ASSERT_EQ(handler.Entries().size(), 2u);
    EXPECT_EQ(handler.DeviceInfo().OffsetBase, 1);
    EXPECT_EQ(handler.DeviceInfo().HeaderKind, 1);
    EXPECT_EQ(handler.DeviceInfo().EmbeddedHeader.substr(0, 2), "MM");
    EXPECT_EQ(ValueText(handler, handler.Entries()[1]), std::string("Hello", 6));
    const TBytes written = WriteNote(handler, 0, true);
    EXPECT_EQ(TBytes(written.begin(), written.begin() + 10), TBytes(nikon3.begin(), nikon3.end()));
    EXPECT_EQ(written[17], 8);
    note[10 + 7] = 8;
    EXPECT_EQ(written, note);
}

TEST(TagsHandler, MakersAreTellApart)
{
    const std::string nikon1("Nikon\0\x01\0", 8);
    EXPECT_EQ(FindMakerNoteDevice(reinterpret_cast<const uint8_t*>(nikon1.data()), 8).Header, nikon1);
    const TBytes note = BuildNote({std::string("QVC\0\0\0", 6), 0, 0, false}, 0);
    TQkTagsHandler handler;
    ReadNote(handler, note, 0, true); // big-endian whatever the file says
    ASSERT_EQ(handler.Entries().size(), 2u);
    EXPECT_EQ(handler.Entries()[0].Tag, 1);
    EXPECT_EQ(handler.DeviceInfo().ByteOrder, 3);
}

// Notes whose directory or values leave the note. A directory that cannot
// be read leaves the note its bytes, written back as they were.
TEST(TagsHandler, UntrustedSizes)
{
    const TNoteForm sony{std::string("SONY DSC \0\0\0", 12), 0, 0, true};
    TQkTagsHandler handler;

    TBytes tooMany = BuildNote(sony, 0);
    Put(tooMany, 12, 257, 2, true);
    TBytes pastEnd = BuildNote(sony, 0);
    Put(pastEnd, 12, 200, 2, true); // 200 entries do not fit the note
    TBytes fuji = BuildNote({"FUJIFILM", 2, 1, true}, 0);
    Put(fuji, 8, 0xFFFFFFF0u, 4, true); // directory offset far outside
    for (const TBytes& note : {tooMany, pastEnd, fuji}) {
        ReadNote(handler, note, 0, true);
        EXPECT_TRUE(handler.Entries().empty());
        EXPECT_EQ(handler.RawData(), note);
        EXPECT_TRUE(handler.WrittenAsRead());
        EXPECT_EQ(WriteNote(handler, 40, false), note);
    }

    // The text starts inside the note and runs past its end: count 0.
    TBytes runsOver = BuildNote(sony, 0);
    Put(runsOver, 14 + 12 + 4, 1000, 4, true); // count of tag 2
    ReadNote(handler, runsOver, 0, true);
    ASSERT_EQ(handler.Entries().size(), 2u);
    EXPECT_EQ(handler.Entries()[1].Count, 0u);
    EXPECT_EQ(handler.Entries()[1].Value, 0u);

    // Offsets counted before the note's start fall outside it.
    ReadNote(handler, BuildNote(sony, 0), 50, true);
    ASSERT_EQ(handler.Entries().size(), 2u);
    EXPECT_EQ(handler.Entries()[1].Count, 0u);

    const TBytes tiny{'S'};
    ReadNote(handler, tiny, 0, true);
    EXPECT_TRUE(handler.RawData().empty());
    EXPECT_FALSE(handler.WrittenAsRead());
    const TBytes cutHeader{'S', 'O', 'N'};
    ReadNote(handler, cutHeader, 0, true);
    EXPECT_TRUE(handler.Entries().empty());
    EXPECT_EQ(handler.RawData(), cutHeader);
}

// A note of a maker the handler does not know, whose header reads as no
// directory, is carried byte for byte; so is a note whose offsets count from
// its own start, with what only it holds: the sub-directory an Olympus note
// points to from an entry.
TEST(TagsHandler, NotesOnlyTheirBytesKeepAreWrittenAsRead)
{
    TBytes olympus = {'O', 'L', 'Y', 'M', 'P', 'U', 'S', 0, 'I', 'I', 3, 0};
    olympus.resize(48);
    Put(olympus, 12, 1, 2, true);
    Put(olympus, 14, 0x2010, 2, true); // the equipment directory: type IFD, at 30
    Put(olympus, 16, 13, 2, true);
    Put(olympus, 18, 1, 4, true);
    Put(olympus, 22, 30, 4, true);
    Put(olympus, 30, 1, 2, true);
    Put(olympus, 32, 0x100, 2, true); // its camera type, "E-1"
    Put(olympus, 34, 2, 2, true);
    Put(olympus, 36, 4, 4, true);
    std::copy_n("E-1", 4, olympus.begin() + 40);
    TBytes unknown = {'A', 'O', 'C', 0, 'M', 'M'};
    unknown.resize(6 + 2 + 12 + 4);
    Put(unknown, 6, 1, 2, false);
    Put(unknown, 8, 0x200, 2, false);
    Put(unknown, 10, 3, 2, false);
    Put(unknown, 12, 1, 4, false);
    for (const TBytes& note : {olympus, unknown}) {
        TQkTagsHandler handler;
        ReadNote(handler, note, 30, true);
        EXPECT_EQ(handler.RawData(), note);
        EXPECT_TRUE(handler.WrittenAsRead());
        int32_t length = 0;
        EXPECT_EQ(WriteNote(handler, 100, false, &length), note);
        EXPECT_EQ(length, int32_t(note.size()));
    }
    TQkTagsHandler handler;
    ReadNote(handler, olympus, 30, false);
    ASSERT_EQ(handler.Entries().size(), 1u);
    EXPECT_EQ(handler.Entries()[0], (TQkTagsEntry{0x2010, 13, 1, 30}));
    EXPECT_EQ(handler.DeviceInfo().EmbeddedHeader, std::string("II\x03\0", 4));
}

TEST(TagsHandler, LargeNotesReportNothingWritten)
{
    TQkTagsHandler handler;
    TMemoryStream& directory = handler.DirectoryStream();
    // One UNDEFINED value of 70000 bytes.
    TBytes bytes(2 + 12 + 70000, 0);
    Put(bytes, 0, 1, 2, true);
    Put(bytes, 2, 5, 2, true);
    Put(bytes, 4, 7, 2, true);
    Put(bytes, 6, 70000, 4, true);
    Put(bytes, 10, 14, 4, true);
    directory.Write(bytes.data(), int64_t(bytes.size()));
    handler.ReadDirectory();
    ASSERT_EQ(handler.Entries().size(), 1u);
    TMemoryStream output;
    EXPECT_EQ(handler.WriteToStream(output), 0);
    EXPECT_EQ(output.Position(), 0);

    TBytes unknown(70000, 0);
    std::copy_n("AOC", 4, unknown.begin());
    ReadNote(handler, unknown, 0, true);
    ASSERT_TRUE(handler.WrittenAsRead());
    EXPECT_EQ(handler.WriteToStream(output), 0);
    EXPECT_EQ(output.Position(), 0);
}

TEST(TagsHandler, AssignCopiesEverything)
{
    TQkTagsHandler source, copy;
    ReadNote(source, BuildNote({"FUJIFILM", 2, 1, true}, 0), 0, true);
    copy.Assign(source);
    EXPECT_EQ(copy.Entries(), source.Entries());
    EXPECT_EQ(copy.RawData(), source.RawData());
    EXPECT_EQ(copy.DeviceInfo(), source.DeviceInfo());
    EXPECT_EQ(WriteNote(copy, 0, true), WriteNote(source, 0, true));
    const TQkTagsHandler empty;
    copy.Assign(empty);
    EXPECT_TRUE(copy.Entries().empty());
    EXPECT_TRUE(copy.RawData().empty());
    EXPECT_EQ(copy.DirectoryStream().Size(), 0);
}
