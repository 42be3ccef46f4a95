// Loads into every store an image can keep its picture in, through the
// component's entries, on the caller's thread and on a worker: a plug-in's
// picture however its reader gives it, headerless raw data into the picture
// its caller sized, and files cut short over a picture of their size, which
// leave no row of the old picture beside the new one's.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ImageStoresSupport.h"
#include "ViewTestSupport.h"
#include "imaging/core/bitmap/QkPixels.h"
#include "imaging/formats/BrelvixIO.h"
#include "imaging/formats/BrelvixIOStartup.h"
#include "imaging/formats/QkFileFormats.h"
#include "imaging/formats/QkFilterProgress.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/gfx/Bitmap.h"
#include "testing/Commands.h"
#include "testing/Files.h"
#include "testing/TestFolders.h"

namespace every_store {

constexpr int32_t OldWidth = 7, OldHeight = 5;

// A picture whose pixels all differ, so that a row or column out of place
// shows.
uint8_t Sample(int32_t x, int32_t y, int32_t channel) { return uint8_t(40 * x + 7 * y + 3 * channel + 1); }

// Paints 24-bit rows, `row` giving the address of each.
void PaintRows(const std::function<uint8_t*(int32_t)>& row, int32_t width, int32_t height)
{
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* pixels = row(y);
        for (int32_t x = 0; x < width; ++x)
            for (int32_t c = 0; c < 3; ++c)
                pixels[3 * x + c] = Sample(x, y, c);
    }
}

void Paint(TQkBitmap& bitmap)
{
    PaintRows([&bitmap](int32_t y) { return bitmap.GetScanline(y); }, bitmap.GetWidth(), bitmap.GetHeight());
}

void Paint(TBitmap& bitmap)
{
    PaintRows([&bitmap](int32_t y) { return bitmap.ScanLine(y); }, bitmap.Width(), bitmap.Height());
}

bool HoldsThePainting(TQkBitmap& bitmap, int32_t width, int32_t height)
{
    if (bitmap.GetWidth() != width || bitmap.GetHeight() != height || bitmap.GetPixelFormat() != qk24RGB)
        return false;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* pixels = bitmap.GetScanline(y);
        for (int32_t x = 0; x < width; ++x)
            for (int32_t c = 0; c < 3; ++c)
                if (pixels[3 * x + c] != Sample(x, y, c))
                    return false;
    }
    return true;
}

// How a plug-in's reader gives the picture it decoded: 5 x 3 pixels, or
// the old picture's size where it writes that picture in place.
struct TGiving {
    const char* Name;
    std::function<void(TQkBitmap&)> Give;
    int32_t Width = 5;
    int32_t Height = 3;
};

std::unique_ptr<TQkBitmap> Decoded(int32_t width, int32_t height)
{
    auto decoded = std::make_unique<TQkBitmap>(width, height, qk24RGB);
    Paint(*decoded);
    return decoded;
}

std::unique_ptr<TBitmap> DecodedTBitmap(int32_t width, int32_t height)
{
    auto decoded = std::make_unique<TBitmap>(width, height, pf24bit);
    Paint(*decoded);
    return decoded;
}

const TGiving Givings[] = {
    {"Allocate",
     [](TQkBitmap& bitmap) {
         if (bitmap.Allocate(5, 3, qk24RGB))
             Paint(bitmap);
     }},
    {"Allocate at the size of the picture there, written in place",
     [](TQkBitmap& bitmap) {
         if (bitmap.Allocate(OldWidth, OldHeight, qk24RGB))
             Paint(bitmap);
     },
     OldWidth, OldHeight},
    {"Assign from a TQkBitmap", [](TQkBitmap& bitmap) { bitmap.Assign(Decoded(5, 3).get()); }},
    {"Assign from a TBitmap", [](TQkBitmap& bitmap) { bitmap.Assign(DecodedTBitmap(5, 3).get()); }},
    {"Assign from a TBitmap of the size of the picture there",
     [](TQkBitmap& bitmap) { bitmap.Assign(DecodedTBitmap(OldWidth, OldHeight).get()); }, OldWidth, OldHeight},
    {"CopyFromTBitmap", [](TQkBitmap& bitmap) { bitmap.CopyFromTBitmap(*DecodedTBitmap(5, 3)); }},
    {"AssignImage", [](TQkBitmap& bitmap) { static_cast<void>(bitmap.AssignImage(*Decoded(5, 3))); }},
    {"TakeOver", [](TQkBitmap& bitmap) { static_cast<void>(bitmap.TakeOver(*Decoded(5, 3))); }},
    {"TakeOverImage", [](TQkBitmap& bitmap) { static_cast<void>(bitmap.TakeOverImage(*Decoded(5, 3))); }},
    {"SetSize of its TBitmap",
     [](TQkBitmap& bitmap) {
         if (TBitmap* store = bitmap.GetVclBitmap()) {
             store->SetPixelFormat(pf24bit);
             store->SetSize(5, 3);
             Paint(*store);
         }
     }},
};

constexpr int32_t PluginType = 310;

// The component's load entries.
enum class TEntry {
    LoadFromFile,
    LoadFromFileFormat,
    LoadFromFileAuto,
    LoadFromStream,
    LoadFromStreamFormat,
    LoadFromBuffer,
    LoadRawBitmapFromFile,
    LoadRawBitmapFromStream
};

// Those that reach an external format's reader.
const TEntry Entries[] = {TEntry::LoadFromFile,   TEntry::LoadFromFileFormat,   TEntry::LoadFromFileAuto,
                          TEntry::LoadFromStream, TEntry::LoadFromStreamFormat, TEntry::LoadFromBuffer};

// Those that reach the headerless raw reader.
const TEntry RawEntries[] = {TEntry::LoadRawBitmapFromFile, TEntry::LoadRawBitmapFromStream, TEntry::LoadFromFileFormat,
                             TEntry::LoadFromStreamFormat, TEntry::LoadFromBuffer};

const char* EntryName(TEntry entry)
{
    switch (entry) {
    case TEntry::LoadFromFile: return "LoadFromFile";
    case TEntry::LoadFromFileFormat: return "LoadFromFileFormat";
    case TEntry::LoadFromFileAuto: return "LoadFromFileAuto";
    case TEntry::LoadFromStream: return "LoadFromStream";
    case TEntry::LoadFromStreamFormat: return "LoadFromStreamFormat";
    case TEntry::LoadFromBuffer: return "LoadFromBuffer";
    case TEntry::LoadRawBitmapFromFile: return "LoadRawBitmapFromFile";
    case TEntry::LoadRawBitmapFromStream: return "LoadRawBitmapFromStream";
    }
    return "";
}

void Put16(std::vector<uint8_t>& bytes, uint32_t value)
{
    bytes.push_back(uint8_t(value));
    bytes.push_back(uint8_t(value >> 8));
}

void Put32(std::vector<uint8_t>& bytes, uint32_t value)
{
    Put16(bytes, value & 0xFFFF);
    Put16(bytes, value >> 16);
}

// The TIFF field types of the directory below.
constexpr uint16_t TiffShort = 3, TiffLong = 4;

// An uncompressed RGB TIFF of the painting whose directory comes first, as
// some writers place it, its rows in strips of `rowsPerStrip`: cut in its
// pixels, it keeps its directory and the strips before the cut.
std::vector<uint8_t> TiffWithDirectoryFirst(int32_t width, int32_t height, int32_t rowsPerStrip)
{
    const int32_t strips = (height + rowsPerStrip - 1) / rowsPerStrip;
    const uint32_t entries = 9, directoryEnd = 8 + 2 + entries * 12 + 4;
    const uint32_t bitsAt = directoryEnd, offsetsAt = bitsAt + 6, countsAt = offsetsAt + 4 * strips;
    const uint32_t pixelsAt = countsAt + 4 * strips, stripBytes = uint32_t(3 * width * rowsPerStrip);
    std::vector<uint8_t> tiff = {'I', 'I', 42, 0};
    Put32(tiff, 8);
    Put16(tiff, entries);
    const auto entry = [&tiff](uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
        Put16(tiff, tag);
        Put16(tiff, type);
        Put32(tiff, count);
        Put32(tiff, value);
    };
    entry(256, TiffLong, 1, uint32_t(width));
    entry(257, TiffLong, 1, uint32_t(height));
    entry(258, TiffShort, 3, bitsAt);
    entry(259, TiffShort, 1, 1);
    entry(262, TiffShort, 1, 2);
    entry(273, TiffLong, uint32_t(strips), offsetsAt);
    entry(277, TiffShort, 1, 3);
    entry(278, TiffLong, 1, uint32_t(rowsPerStrip));
    entry(279, TiffLong, uint32_t(strips), countsAt);
    Put32(tiff, 0);
    for (int i = 0; i < 3; ++i)
        Put16(tiff, 8);
    for (int32_t strip = 0; strip < strips; ++strip)
        Put32(tiff, pixelsAt + uint32_t(strip) * stripBytes);
    for (int32_t strip = 0; strip < strips; ++strip)
        Put32(tiff, std::min(stripBytes, uint32_t(3 * width * (height - strip * rowsPerStrip))));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            for (int32_t c = 2; c >= 0; --c)
                tiff.push_back(Sample(x, y, c));
    return tiff;
}

// The colour of the picture a cut file is loaded over.
constexpr TColor OldColour = 0x030201;

// The rows all of `colour`.
int32_t RowsOfColour(TQkBitmap& picture, TColor colour)
{
    const TRGBPixel pixel = ColorToRGBPixel(colour);
    int32_t rows = 0;
    for (int32_t y = 0; y < picture.GetHeight(); ++y) {
        const uint8_t* row = picture.GetScanline(y);
        bool same = true;
        for (int32_t x = 0; x < picture.GetWidth() && same; ++x)
            same = row[3 * x] == pixel.b && row[3 * x + 1] == pixel.g && row[3 * x + 2] == pixel.r;
        rows += same ? 1 : 0;
    }
    return rows;
}

// The picture the component's image shows before a load, its transparency
// included.
bool HoldsTheOldPicture(TQkBitmap& picture)
{
    return picture.GetWidth() == OldWidth && picture.GetHeight() == OldHeight &&
        RowsOfColour(picture, clRed) == OldHeight && picture.HasAlphaChannel() && picture.GetAlpha(1, 1) == 90;
}

// The first three fifths of the file's bytes written to `path`.
std::string WriteCut(const std::string& path, std::vector<uint8_t> bytes)
{
    bytes.resize(bytes.size() * 3 / 5);
    WriteFileBytes(path, bytes);
    return path;
}

// The formats' registry, before the view's library starts.
struct TFormatsBeforeTheLibrary {
    TFormatsBeforeTheLibrary() { InstallBrelvixIOStartup(); }
};

} // namespace every_store

class LoadsIntoEveryStore : private every_store::TFormatsBeforeTheLibrary, public ViewTest {
protected:
    LoadsIntoEveryStore() { Show(); }

    ~LoadsIntoEveryStore() override { UnregisterFileFormat(every_store::PluginType); }

    // The component of the store, its image showing an old picture with
    // transparency.
    TBrelvixIO& Open(image_stores::TStore store, bool asynchronous)
    {
        TBrelvixIO& io = stores.Open(store, asynchronous);
        TQkBitmap& picture = Image(store);
        EXPECT_TRUE(picture.Allocate(every_store::OldWidth, every_store::OldHeight, qk24RGB));
        picture.Fill(clRed);
        picture.SetAlpha(1, 1, 90);
        return io;
    }

    TQkBitmap& Image(image_stores::TStore store) { return stores.Image(store); }

    void Load(TBrelvixIO& io, every_store::TEntry entry, const std::string& file, int32_t fileType)
    {
        const std::vector<uint8_t> bytes = FileBytes(file);
        TMemoryStream stream;
        stream.WriteBuffer(bytes.data(), int64_t(bytes.size()));
        stream.SetPosition(0);
        switch (entry) {
        case every_store::TEntry::LoadFromFile: io.LoadFromFile(file); break;
        case every_store::TEntry::LoadFromFileFormat: io.LoadFromFileFormat(file, fileType); break;
        case every_store::TEntry::LoadFromFileAuto: io.LoadFromFileAuto(file); break;
        case every_store::TEntry::LoadFromStream: io.LoadFromStream(stream); break;
        case every_store::TEntry::LoadFromStreamFormat: io.LoadFromStreamFormat(stream, fileType); break;
        case every_store::TEntry::LoadFromBuffer:
            io.LoadFromBuffer(bytes.data(), int64_t(bytes.size()), fileType);
            break;
        case every_store::TEntry::LoadRawBitmapFromFile: io.LoadRawBitmapFromFile(file); break;
        case every_store::TEntry::LoadRawBitmapFromStream: io.LoadRawBitmapFromStream(stream); break;
        }
        io.WaitWorkerThreads(false);
        Pump();
    }

    // An external format whose files hold the letters "PLUG", read by
    // `read`.
    std::string PluginFile(const std::function<void(TQkBitmap&)>& read)
    {
        return PluginFile([read](TQkBitmap& bitmap, TQkFilterProgress&) { read(bitmap); });
    }

    std::string PluginFile(const std::function<void(TQkBitmap&, TQkFilterProgress&)>& read)
    {
        UnregisterFileFormat(every_store::PluginType);
        auto format = std::make_unique<TQkFileFormatInfo>();
        format->FileType = every_store::PluginType;
        format->FullName = "Plug-in pictures";
        format->Extensions = "PLUG";
        format->ReadFunction = [read](TStream&, TQkBitmap& bitmap, TIOParamsVals& params, bool paramsOnly,
                                      TQkFilterProgress& progress) {
            params.Width = 5;
            if (!paramsOnly)
                read(bitmap, progress);
        };
        format->TryFunction = [](TStream& stream, int32_t) {
            char letters[4] = {};
            return stream.Read(letters, 4) == 4 && std::memcmp(letters, "PLUG", 4) == 0;
        };
        RegisterFileFormat(std::move(format));
        const std::string file = folder.File("picture.plug");
        WriteFileBytes(file, {'P', 'L', 'U', 'G'});
        return file;
    }

    TestFolder folder;
    image_stores::TStoreComponent stores{*view};
};

TEST_F(LoadsIntoEveryStore, APlugInsPictureIsLoadedHoweverItsReaderGivesIt)
{
    for (const every_store::TGiving& giving : every_store::Givings) {
        const std::string file = PluginFile(giving.Give);
        for (const bool asynchronous : {false, true})
            for (const image_stores::TStore store : image_stores::Stores)
                for (const every_store::TEntry entry : every_store::Entries) {
                    SCOPED_TRACE(std::string(giving.Name) + " into " + image_stores::StoreName(store) + " through " +
                                 every_store::EntryName(entry) + (asynchronous ? " on a worker" : ""));
                    TBrelvixIO& io = Open(store, asynchronous);
                    Load(io, entry, file, every_store::PluginType);
                    EXPECT_FALSE(io.Aborting()) << io.LoadLastError();
                    EXPECT_TRUE(every_store::HoldsThePainting(Image(store), giving.Width, giving.Height));
                }
    }
}

// A plug-in that gives no picture, or refuses with its own reason before
// touching the picture, fails the load and leaves the picture; one that
// leaves it without pixels fails too, however little of the old one is left.
TEST_F(LoadsIntoEveryStore, APlugInThatGivesNoPictureFailsSayingWhy)
{
    struct TNoPicture {
        const char* Name;
        std::function<void(TQkBitmap&, TQkFilterProgress&)> Read;
        const char* Reason; // the plug-in's own, or nullptr for the load's
        bool KeepsThePicture;
    };
    const TNoPicture cases[] = {
        {"reads nothing", [](TQkBitmap& bitmap, TQkFilterProgress&) { static_cast<void>(bitmap.GetWidth()); }, nullptr,
         true},
        {"refuses", [](TQkBitmap&, TQkFilterProgress& progress) { Refuse(progress, "The plug-in says no"); },
         "The plug-in says no", true},
        {"frees the picture", [](TQkBitmap& bitmap, TQkFilterProgress&) { bitmap.FreeImage(true); }, nullptr, false},
        {"allocates no pixels",
         [](TQkBitmap& bitmap, TQkFilterProgress&) { static_cast<void>(bitmap.Allocate(0, 0, qk24RGB)); }, nullptr,
         false},
    };
    for (const TNoPicture& plugin : cases) {
        const std::string file = PluginFile(plugin.Read);
        for (const bool asynchronous : {false, true})
            for (const image_stores::TStore store : image_stores::Stores) {
                SCOPED_TRACE(std::string(plugin.Name) + " into " + image_stores::StoreName(store) +
                             (asynchronous ? " on a worker" : ""));
                TBrelvixIO& io = Open(store, asynchronous);
                Load(io, every_store::TEntry::LoadFromFile, file, 0);
                EXPECT_TRUE(io.Aborting());
                EXPECT_NE(io.LoadLastError(), "");
                if (plugin.Reason != nullptr) {
                    EXPECT_EQ(io.LoadLastError(), plugin.Reason);
                }
                if (plugin.KeepsThePicture || asynchronous) {
                    EXPECT_TRUE(every_store::HoldsTheOldPicture(Image(store)));
                }
            }
    }
}

TEST_F(LoadsIntoEveryStore, ARawLoadReadsTheFilesPixelsIntoThePictureTheCallerSized)
{
    // Red, green, blue samples of the painting, as the raw reader takes them
    // by default.
    std::vector<uint8_t> bytes;
    for (int32_t y = 0; y < every_store::OldHeight; ++y)
        for (int32_t x = 0; x < every_store::OldWidth; ++x)
            for (int32_t c = 2; c >= 0; --c)
                bytes.push_back(every_store::Sample(x, y, c));
    const std::string file = folder.File("picture.bin");
    WriteFileBytes(file, bytes);
    for (const bool asynchronous : {false, true})
        for (const image_stores::TStore store : image_stores::Stores)
            for (const every_store::TEntry entry : every_store::RawEntries) {
                SCOPED_TRACE(std::string("into ") + image_stores::StoreName(store) + " through " +
                             every_store::EntryName(entry) + (asynchronous ? " on a worker" : ""));
                TBrelvixIO& io = Open(store, asynchronous);
                Load(io, entry, file, ioRAWBMP);
                EXPECT_FALSE(io.Aborting()) << io.LoadLastError();
                EXPECT_TRUE(every_store::HoldsThePainting(Image(store), every_store::OldWidth, every_store::OldHeight));
            }
}

// Read apart from the image, a raw load that fails leaves it as it was; one
// into a picture its caller did not size, or from a file shorter than the
// picture, says why it read nothing.
TEST_F(LoadsIntoEveryStore, ARawLoadThatFailsLeavesThePictureAndSaysWhy)
{
    const std::string file = folder.File("picture.bin");
    const size_t pictureBytes = 3 * every_store::OldWidth * every_store::OldHeight;
    WriteFileBytes(file, std::vector<uint8_t>(pictureBytes, 7));
    const std::string shortFile = folder.File("short.bin");
    WriteFileBytes(shortFile, std::vector<uint8_t>(pictureBytes - 1, 7));
    for (const bool asynchronous : {false, true})
        for (const image_stores::TStore store : image_stores::Stores) {
            SCOPED_TRACE(std::string(image_stores::StoreName(store)) + (asynchronous ? " on a worker" : ""));
            TBrelvixIO& io = Open(store, asynchronous);
            // Data said to start before the stream's position.
            io.Params().BmpRawDataOffset = -1;
            Load(io, every_store::TEntry::LoadRawBitmapFromFile, file, ioRAWBMP);
            io.Params().BmpRawDataOffset = 0;
            EXPECT_TRUE(io.Aborting());
            EXPECT_TRUE(every_store::HoldsTheOldPicture(Image(store)));
            Load(io, every_store::TEntry::LoadRawBitmapFromFile, shortFile, ioRAWBMP);
            EXPECT_TRUE(io.Aborting());
            EXPECT_NE(io.LoadLastError().find("ends before"), std::string::npos) << io.LoadLastError();
            EXPECT_TRUE(every_store::HoldsTheOldPicture(Image(store)));
            Image(store).FreeImage(true);
            Load(io, every_store::TEntry::LoadRawBitmapFromFile, file, ioRAWBMP);
            EXPECT_TRUE(io.Aborting());
            EXPECT_NE(io.LoadLastError().find("sized first"), std::string::npos) << io.LoadLastError();
        }
}

// Each file's picture is as large as the one it is loaded over, and of its
// format: a reader that keeps that picture's rows to write its own, and
// stops short, leaves no row of the old picture under its rows, whether it
// fails or loads what the file holds; a load on a worker that fails leaves
// the old picture whole.
TEST_F(LoadsIntoEveryStore, ACutFileOverAPictureOfItsSizeLeavesNoRowOfTheOldPicture)
{
    const std::string whole = folder.File("whole.ppm");
    CommandOutput("convert -size 40x30 gradient:red-blue -fill lime -draw 'line 0,0 39,29' -depth 8 " + whole);
    std::vector<std::string> cutFiles = {
        every_store::WriteCut(folder.File("cut.tif"), every_store::TiffWithDirectoryFirst(40, 30, 4)),
        PluginFile([](TQkBitmap& bitmap) {
            if (!bitmap.Allocate(40, 30, qk24RGB))
                return;
            for (int32_t y = 0; y < 10; ++y)
                std::memset(bitmap.GetScanline(y), 0x55, 120);
            throw EReadError("cut short");
        })};
    for (const char* kind : {"bmp", "png", "jpg", "tga", "pcx", "ppm", "psd"}) {
        const std::string peer = folder.File(std::string("peer.") + kind);
        CommandOutput("convert " + whole + " -type TrueColor " + peer);
        cutFiles.push_back(every_store::WriteCut(folder.File(std::string("cut.") + kind), FileBytes(peer)));
    }
    for (const std::string& file : cutFiles)
        for (const bool asynchronous : {false, true})
            for (const image_stores::TStore store : image_stores::Stores) {
                SCOPED_TRACE(file + " over " + image_stores::StoreName(store) + (asynchronous ? " on a worker" : ""));
                TBrelvixIO& io = Open(store, asynchronous);
                Load(io, every_store::TEntry::LoadFromFile, whole, 0);
                TQkBitmap& picture = Image(store);
                picture.Fill(every_store::OldColour);
                Load(io, every_store::TEntry::LoadFromFile, file, 0);
                const int32_t oldRows = every_store::RowsOfColour(picture, every_store::OldColour);
                EXPECT_TRUE(oldRows == 0 || (oldRows == picture.GetHeight() && io.Aborting()))
                    << oldRows << " rows of the old picture beside " << picture.GetHeight() - oldRows << " new ones";
            }
}
