/*
 * Tests how TBrelvixIO dispatches loads and saves. It picks a format by extension, content or id,
 * reports failures through Aborting and exceptions, and fires OnFinishWork. The tests also cover
 * stream headers, pixel format conversion, external format registration, parameter-only reads,
 * resolution fixes, the image the component works on, its published properties and alpha masks.
 * The Component fixture installs a headless window system, creates a component over a 4 x 2 bitmap
 * and records each OnFinishWork as "finish". FakeRow swaps a format row's reader and writer for
 * ones that log "read <id>" or "write <id>" and write "<id>:" and check it back, so tests can
 * compare file contents and event order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FormatsTestSupport.h"
#include "imaging/core/QkSettings.h"
#include "imaging/core/selection/QkMask.h"
#include "imaging/formats/BrelvixIO.h"
#include "imaging/formats/QkFileFormats.h"
#include "imaging/formats/QkFilterProgress.h"
#include "imaging/formats/QkFormatErrors.h"
#include "imaging/formats/QkFormatRows.h"
#include "imaging/formats/tests/gif/GifTestFiles.h"
#include "platform/backend/HeadlessBackend.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/Properties.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/WindowSystem.h"
#include "testing/NarrowWriteStream.h"

// A component over a 4 x 2 image, recording its events in order, with fake
// rows that write "<id>:" and read it back.
class Component : public FormatsTest {
protected:
    void SetUp() override
    {
        // The window system goes in before the base set-up and comes out after the base tear-down,
        // and the component is destroyed first, so it does not outlive the backend it was created
        // under.
        InstallWindowSystem(backend);
        FormatsTest::SetUp();
        io = std::make_unique<TBrelvixIO>(nullptr);
        io->Bitmap()->Allocate(4, 2, qk24RGB);
        // Each finished load or save appends "finish", which tests use to check that the handler
        // fires once and where it falls relative to reader and writer events.
        io->OnFinishWork = [this](TObject*) { events.push_back("finish"); };
    }
    void TearDown() override
    {
        io.reset();
        FormatsTest::TearDown();
        UninstallWindowSystem();
    }

    void FakeRow(int32_t id)
    {
        // The writer records the pixel format it was handed, which the conversion test reads, and
        // writes the id followed by a colon, e.g. "5:" for id 5.
        FormatRow(id).Write = [this, id](TQkWriteRequest& request) {
            events.push_back("write " + std::to_string(id));
            writtenFormat = request.Bitmap.GetPixelFormat();
            const std::string bytes = std::to_string(id) + ":";
            request.Stream.WriteBuffer(bytes.data(), int64_t(bytes.size()));
        };
        // The reader wants exactly the id's text and a colon: a short read or any other bytes set
        // Aborting, and a parameters-only read leaves the bitmap alone. DpiX 0 and DpiY 72 let
        // tests see the load replace the first with the default and keep the second.
        FormatRow(id).Read = [this, id](TQkReadRequest& request) {
            events.push_back("read " + std::to_string(id));
            // Records the byte budget the component passed, which the header tests compare with
            // the header's length or the bytes left in the stream.
            readBudget = request.ByteBudget;
            std::string bytes(std::to_string(id).size() + 1, '\0');
            if (request.Stream.Read(bytes.data(), int64_t(bytes.size())) != int64_t(bytes.size()) ||
                bytes != std::to_string(id) + ":")
                *request.Progress.Aborting = true;
            else if (!request.ParamsOnly)
                request.Bitmap.Allocate(1, 1, qk24RGB);
            request.Params.DpiX = 0;
            request.Params.DpiY = 72;
        };
    }

    std::string Path(const std::string& name) const { return std::string(TEST_BINARY_DIR) + "/component-" + name; }

    static std::string FileText(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }

    THeadlessBackend backend;
    std::unique_ptr<TBrelvixIO> io;
    std::vector<std::string> events;
    // Set by the fake writer; it stays qkNone until a fake write runs.
    TQkPixelFormat writtenFormat = qkNone;
    int64_t readBudget = 0;
};

namespace {

// An image view with a bitmap of its own.
class TFakeImageView : public TQkView, public IBrelvixView {
public:
    // Gives the component a view to attach to. The view owns an 8 x 8 image, counts image-change
    // calls and keeps a running balance of update locks, which tests expect back at zero; the
    // other overrides return empty or neutral values.
    explicit TFakeImageView(TComponent* owner) : TQkView(owner), image(8, 8, qk24RGB) {}
    TQkBitmap* GetImageBitmap() override { return &image; }
    IBrelvixView* AsBrelvixView() override { return this; }
    void DoImageChange() override { ++imageChanges; }
    int32_t LayersCurrent() const override { return 0; }
    bool Selected() const override { return false; }
    TQkMask& SelectionMask() override { return mask; }
    const TPoint* GetSelectionPolygon() const override { return nullptr; }
    int32_t GetSelectionPolygonCount() const override { return 0; }
    int32_t GetLayerCount() const override { return 1; }
    IQkLayer* GetLayer(int32_t) override { return nullptr; }
    void SaveSelectionToStream(TMemoryStream&) override {}
    bool LoadSelectionFromStream(TStream&, bool) override { return false; }
    void SaveLayersToStream(TMemoryStream&, int32_t) override {}
    bool LoadLayersFromStream(TStream&) override { return false; }
    void DrawBackground(TCanvas&) override {}
    void SetLegacyBitmap(bool) override {}
    void BeginUpdateLock() override { ++updateLocks; }
    void EndUpdateLockNoRefresh() override { --updateLocks; }

    TQkBitmap image;
    TQkMask mask;
    int32_t imageChanges = 0;
    int32_t updateLocks = 0;
};

} // namespace

TEST_F(Component, SaveToFileGoesByTheExtension)
{
    FakeRow(ioJPEG);
    FakeRow(ioTGA);
    // Extension matching ignores case: "a.JPG" and "c.jpe" reach the JPEG row and "b.win" reaches
    // the TGA row, and each file holds that row's "<id>:".
    const std::pair<const char*, const char*> cases[] = {{"a.JPG", "3:"}, {"b.win", "11:"}, {"c.jpe", "3:"}};
    for (const auto& [name, content] : cases) {
        io->SaveToFile(Path(name));
        EXPECT_FALSE(io->Aborting()) << name;
        EXPECT_EQ(FileText(Path(name)), content) << name;
        EXPECT_EQ(io->Params().FileName, Path(name));
    }
    // The component's file type follows the last save, a JPEG one.
    EXPECT_EQ(io->Params().FileType, ioJPEG);

    events.clear();
    // An unknown extension aborts before any file is created, with no writer event and a single
    // finish.
    io->SaveToFile(Path("d.xyz"));
    EXPECT_TRUE(io->Aborting());
    EXPECT_FALSE(std::filesystem::exists(Path("d.xyz")));
    EXPECT_EQ(events, std::vector<std::string>{"finish"});
}

// Loads and saves that cannot start still end with one OnFinishWork, so
// that a caller waiting for it is not left waiting.
TEST_F(Component, FailuresThatCannotStartFinishOnce)
{
    // 64 bytes of 'q' match no format, so content detection fails; sink catches any bytes a failed
    // save might write.
    TStringStream unknown(std::string(64, 'q'));
    TStringStream sink;
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"LoadFromFile of no name", [&] { io->LoadFromFile(""); }},
        {"LoadFromFile of an unknown extension", [&] { io->LoadFromFile(Path("x.xyz")); }},
        {"LoadFromFile of PostScript", [&] { io->LoadFromFile(Path("x.ps")); }},
        {"LoadFromFileFormat without entry", [&] { io->LoadFromFileFormat(Path("x.bmp"), 15); }},
        {"LoadFromStream of unknown content", [&] { io->LoadFromStream(unknown); }},
        {"LoadFromStreamFormat without entry", [&] { io->LoadFromStreamFormat(unknown, 22); }},
        {"LoadFromBuffer of nil", [&] { io->LoadFromBuffer(nullptr, 10, 0); }},
        {"SaveToStream of an id without entry", [&] { io->SaveToStream(sink, 15); }},
        {"SaveToStream of a format without writer", [&] { io->SaveToStream(sink, ioCUR); }},
    };
    for (const auto& [name, operation] : cases) {
        events.clear();
        // Aborting is cleared first, so each case shows its own failure.
        io->SetAborting(false);
        operation();
        EXPECT_TRUE(io->Aborting()) << name;
        EXPECT_EQ(events, std::vector<std::string>{"finish"}) << name;
    }
    // After all the cases the stream is still at position 0 and sink is empty.
    EXPECT_EQ(unknown.Position(), 0);
    EXPECT_EQ(sink.Size(), 0);
}

TEST_F(Component, AnEmptyImageIsNotSaved)
{
    FakeRow(ioBMP);
    io->Bitmap()->FreeImage(true);
    io->SaveToFile(Path("empty.bmp"));
    EXPECT_TRUE(io->Aborting());
    EXPECT_FALSE(std::filesystem::exists(Path("empty.bmp")));
    EXPECT_EQ(events, std::vector<std::string>{"finish"});
}

TEST_F(Component, UnbuiltFormatsReportNotSupported)
{
    // A format whose reader is not built has an empty reader slot.
    FormatRow(ioRAW).Read = nullptr;
    // The not-supported error leaves LoadFromFile as an exception, yet Aborting is set and
    // OnFinishWork has already fired once.
    try {
        io->LoadFromFile(Path("missing.nef"));
        FAIL() << "no error";
    } catch (const EQkFormatNotSupported& error) {
        EXPECT_STREQ(error.what(), "Camera RAW: reading is not supported in this build");
    }
    EXPECT_TRUE(io->Aborting());
    EXPECT_EQ(events, std::vector<std::string>{"finish"});

    events.clear();
    // A format whose writer is not built has an empty writer slot.
    FormatRow(ioTIFF).Write = nullptr;
    // The unbuilt writer throws before the file is created.
    EXPECT_THROW(io->SaveToFile(Path("unbuilt.tif")), EQkFormatNotSupported);
    EXPECT_FALSE(std::filesystem::exists(Path("unbuilt.tif")));
    EXPECT_EQ(events, std::vector<std::string>{"finish"});
}

TEST_F(Component, AFilterErrorArrivesAfterOnFinishWork)
{
    FormatRow(ioBMP).Read = [this](TQkReadRequest&) {
        events.push_back("read");
        throw EReadError("decoder failed");
    };
    TStringStream stream("5:");
    try {
        io->LoadFormatFromStream(stream, ioBMP);
        FAIL() << "no error";
    } catch (const EReadError&) {
        events.push_back("caught");
    }
    // OnFinishWork fires before the exception reaches the caller, and a thrown error leaves
    // Aborting false, unlike a reader that refuses.
    EXPECT_EQ(events, (std::vector<std::string>{"read", "finish", "caught"}));
    EXPECT_FALSE(io->Aborting());
}

TEST_F(Component, LoadsRunTheCommonSteps)
{
    FakeRow(ioBMP);
    TStringStream stream("5:");
    // A stream load clears the file name set before it.
    io->Params().FileName = "old";
    io->LoadFromStreamFormat(stream, ioBMP);
    EXPECT_FALSE(io->Aborting());
    EXPECT_EQ(io->Params().FileType, ioBMP);
    EXPECT_EQ(io->Params().FileName, "");
    // A resolution below 2 takes the default; 72 stays.
    EXPECT_EQ(io->Params().DpiX, DefaultDpiX);
    EXPECT_EQ(io->Params().DpiY, 72);

    // The save writes "5:" to the file, so loading it back passes the fake reader's check; the
    // file load keeps the path as FileName.
    io->SaveToFile(Path("steps.bmp"));
    io->LoadFromFile(Path("steps.bmp"));
    EXPECT_FALSE(io->Aborting());
    EXPECT_EQ(io->Params().FileName, Path("steps.bmp"));
    EXPECT_EQ(events, (std::vector<std::string>{"read 5", "finish", "write 5", "finish", "read 5", "finish"}));

    // The GIF load answers the frames the reader found.
    const std::vector<uint8_t> frames = BuildGifAnimation(2, 2, {}, std::vector<TGifTestFrame>(3));
    TStringStream gif(std::string(frames.begin(), frames.end()));
    EXPECT_EQ(io->LoadGifFromStream(gif), 3);
    EXPECT_EQ(io->Params().FileType, ioGIF);
}

TEST_F(Component, StreamHeaderRoundTrip)
{
    FakeRow(ioTIFF);
    // With StreamHeaders on, the save puts a 12-byte header before the data: the format name
    // padded to 8 bytes, then a four-byte little-endian data length, here 2 for "1:".
    io->SetStreamHeaders(true);
    TStringStream stream("prefix");
    // Saving at position 6 keeps "prefix", and "tail" written afterwards lands right after the
    // data, so the save leaves the position at the end of what it wrote.
    stream.SetPosition(6);
    io->SaveToStream(stream, ioTIFF);
    stream.WriteString("tail");
    EXPECT_EQ(stream.DataString(), "prefix" + Padded("TIFF", 8) + Bytes({2, 0, 0, 0}) + "1:tail");

    stream.SetPosition(6);
    // Detection reads the header, the reader gets a budget of 2 from its length, and the stream
    // ends after the header and the data: 6 + 12 + 2 = 20.
    io->LoadFromStream(stream);
    EXPECT_FALSE(io->Aborting());
    EXPECT_EQ(readBudget, 2);
    EXPECT_EQ(stream.Position(), 6 + 12 + 2);

    // Detection finds the header whatever StreamHeaders says; the load that
    // detected it skips it.
    io->SetStreamHeaders(false);
    stream.SetPosition(6);
    io->LoadFromStream(stream);
    EXPECT_FALSE(io->Aborting());
    EXPECT_EQ(stream.Position(), 6 + 12 + 2);

    // The format's own stream load keeps the property: it reads the header
    // as image data.
    stream.SetPosition(6);
    // Here the fake reader meets the header's "TIFF" instead of "1:" and aborts.
    io->LoadFormatFromStream(stream, ioTIFF);
    EXPECT_TRUE(io->Aborting());

    // With the property, a stream without the header is refused.
    io->SetStreamHeaders(true);
    TStringStream bare("1:");
    io->LoadFormatFromStream(bare, ioTIFF);
    EXPECT_TRUE(io->Aborting());
}

TEST_F(Component, PcxStreamHeaders)
{
    FakeRow(ioPCX);
    io->SetStreamHeaders(true);
    // After this 4-byte header the reader's budget is 22, the bytes left in the stream: "4:" and
    // the twenty fillers.
    TStringStream older("PCX" + std::string(1, '\0') + "4:" + std::string(20, 'x'));
    io->LoadFormatFromStream(older, ioPCX);
    EXPECT_FALSE(io->Aborting());
    EXPECT_EQ(readBudget, 22);

    // A header with the wrong name is refused, even though the "4:" after it would pass the
    // reader.
    TStringStream wrong("PCY2" + std::string(8, '\0') + "4:");
    io->LoadFormatFromStream(wrong, ioPCX);
    EXPECT_TRUE(io->Aborting());
}

TEST_F(Component, MultipagePcxStreamSaveKeepsWhatLiesBefore)
{
    FakeRow(ioDCX);
    TStringStream stream("before|old page data");
    // The save at position 7 keeps "before|", and the stream ends after the new data, so the old
    // page bytes are gone.
    stream.SetPosition(7);
    io->SaveToStream(stream, ioDCX);
    EXPECT_EQ(stream.DataString(), "before|19:");
}

// Writers put out a row, or a few bytes, at a time; the destination takes
// them in a few large pieces. One that takes fewer bytes than given fails
// the save.
TEST_F(Component, WritersGoThroughABufferAndAShortDestinationFailsTheSave)
{
    // A 1 x 4096 image of 24-bit pixels, so every format's output exceeds 4096 bytes.
    io->Bitmap()->Allocate(1, 4096, qk24RGB);
    for (const int32_t fileType : {ioBMP, ioTIFF, ioPXM, ioTGA, ioPCX}) {
        SCOPED_TRACE(fileType);
        TNarrowWriteStream stream;
        io->SaveToStream(stream, fileType);
        EXPECT_FALSE(io->Aborting());
        EXPECT_GT(stream.Size(), 4096);
        // At most two writes reach the destination, so the writers' many small writes are gathered
        // before they go out.
        EXPECT_LE(stream.Writes, 2);
        // A destination that takes one byte less than the full output must make the save abort.
        TNarrowWriteStream full(stream.Size() - 1);
        io->SaveToStream(full, fileType);
        EXPECT_TRUE(io->Aborting());
    }
}

TEST_F(Component, SavesConvertTheImageInPlaceWhereTheFormatAsks)
{
    FakeRow(ioJPEG);
    FakeRow(ioBMP);
    TStringStream stream;
    io->Bitmap()->Allocate(4, 2, qk16g);
    // BMP is handed the 16-bit grey bitmap as it is, while JPEG gets it converted to 24-bit RGB,
    // and that conversion stays in the component's bitmap afterwards; a 1-bit image reaches the
    // JPEG writer unchanged.
    io->SaveToStream(stream, ioBMP);
    EXPECT_EQ(writtenFormat, qk16g);
    io->SaveToStream(stream, ioJPEG);
    EXPECT_EQ(writtenFormat, qk24RGB);
    EXPECT_EQ(io->Bitmap()->GetPixelFormat(), qk24RGB);
    io->Bitmap()->Allocate(4, 2, qk1g);
    io->SaveToStream(stream, ioJPEG);
    EXPECT_EQ(writtenFormat, qk1g);
}

TEST_F(Component, ExternalFormats)
{
    // Registers format 100 with extension TST. Its detector accepts streams whose first byte is
    // 'T', and its reader throws on an empty stream and otherwise reports width 9.
    auto format = std::make_unique<TQkFileFormatInfo>();
    format->FileType = 100;
    format->FullName = "Test";
    format->Extensions = "TST";
    format->ReadFunction = [this](TStream& stream, TQkBitmap& bitmap, TIOParamsVals& params, bool paramsOnly,
                                  TQkFilterProgress&) {
        events.push_back(paramsOnly ? "params" : "read");
        if (stream.Size() == 0)
            throw EReadError("empty");
        params.Width = 9;
        if (!paramsOnly)
            bitmap.Allocate(9, 1, qk24RGB);
    };
    format->WriteFunction = [this](TStream& stream, TQkBitmap&, TIOParamsVals&, TQkFilterProgress&) {
        events.push_back("write");
        stream.WriteBuffer("T", 1);
    };
    format->TryFunction = [](TStream& stream, int32_t) {
        char first = 0;
        return stream.Read(&first, 1) == 1 && first == 'T';
    };
    RegisterFileFormat(std::move(format));

    // Saving by extension picks the registered format and writes "T", which the file load, the
    // parameter read and stream detection then accept.
    io->SaveToFile(Path("ext.tst"));
    EXPECT_EQ(io->Params().FileType, 100);
    io->LoadFromFile(Path("ext.tst"));
    EXPECT_FALSE(io->Aborting());
    EXPECT_EQ(io->Params().Width, 9);
    io->ParamsFromFile(Path("ext.tst"));
    EXPECT_EQ(io->Params().FileType, 100);
    TStringStream stream("T");
    io->LoadFromStream(stream);
    EXPECT_EQ(io->Params().FileType, 100);

    // The extension's load turns the reader's error into Aborting.
    std::ofstream(Path("empty.tst")).close();
    io->LoadFromFile(Path("empty.tst"));
    EXPECT_TRUE(io->Aborting());
    // Each of the five operations logs its own event followed by one finish, in call order.
    EXPECT_EQ(events,
              (std::vector<std::string>{"write", "finish", "read", "finish", "params", "finish", "read", "finish",
                                        "read", "finish"}));
    // Removes format 100 so later tests do not find it.
    UnregisterFileFormat(100);
}

TEST_F(Component, ParametersOnlyReads)
{
    // A missing file gives FileType 0 and Aborting but keeps the requested name, with one finish.
    io->ParamsFromFile(Path("missing.png"));
    EXPECT_EQ(io->Params().FileType, 0);
    EXPECT_TRUE(io->Aborting());
    EXPECT_EQ(io->Params().FileName, Path("missing.png"));
    EXPECT_EQ(events, std::vector<std::string>{"finish"});

    events.clear();
    // A nil buffer aborts without firing OnFinishWork, unlike LoadFromBuffer of nil above.
    io->ParamsFromBuffer(nullptr, 4, 0);
    EXPECT_TRUE(io->Aborting());
    EXPECT_TRUE(events.empty());

    // Layers hold no parameters to read: the id stays.
    const std::string bytes = "layers";
    io->ParamsFromBuffer(bytes.data(), int64_t(bytes.size()), ioLYR);
    EXPECT_EQ(io->Params().FileType, ioLYR);
    EXPECT_FALSE(io->Aborting());
    // A format whose reader is not built leaves 0.
    io->ParamsFromBuffer(bytes.data(), int64_t(bytes.size()), ioTIFF);
    EXPECT_EQ(io->Params().FileType, 0);

    // A detected stream header is skipped.
    FormatRow(ioTIFF).ReadParams = [](TQkReadRequest& request) {
        char first = 0;
        request.Stream.Read(&first, 1);
        request.Params.Width = first;
    };
    // 12 header bytes declaring a 1-byte body "Z"; with id 0, detection finds the TIFF header and
    // skips it, so the reader sees 'Z'.
    const std::string headed = Padded("TIFF", 8) + Bytes({1, 0, 0, 0}) + "Z";
    io->ParamsFromBuffer(headed.data(), int64_t(headed.size()), 0);
    EXPECT_EQ(io->Params().FileType, ioTIFF);
    EXPECT_EQ(io->Params().Width, 'Z');
}

TEST_F(Component, ResolutionSupport)
{
    TIOParamsVals& params = io->Params();
    // Values below 2 become 300 and 2 stays: 0 gives 300, 1 gives 300, 2 gives 2.
    for (const auto& [dpi, fixed] : std::vector<std::pair<int32_t, int32_t>>{{0, 300}, {1, 300}, {2, 2}}) {
        params.DpiX = dpi;
        params.DpiY = dpi;
        io->FixDefaultDpi();
        EXPECT_EQ(params.DpiX, fixed);
        EXPECT_EQ(params.DpiY, fixed);
    }

    io->Bitmap()->Allocate(200, 100, qk24RGB);
    params.Width = 200;
    params.Height = 100;
    params.DpiX = 300;
    params.DpiY = 100;
    // With DpiX 300 and DpiY 100 the height is stretched by 300 / 100, so 100 rows become 300 and
    // DpiY becomes 300, while the width stays 200; the second call finds equal resolutions and
    // changes nothing.
    io->AdjustDpi();
    EXPECT_EQ(io->Bitmap()->GetWidth(), 200);
    EXPECT_EQ(io->Bitmap()->GetHeight(), 300);
    EXPECT_EQ(params.Height, 300);
    EXPECT_EQ(params.DpiY, 300);
    io->AdjustDpi();
    EXPECT_EQ(io->Bitmap()->GetHeight(), 300);

    // A target beyond the decode limit keeps the image as loaded, and says why.
    params.Width = 40000;
    params.Height = 20000;
    params.DpiX = 600;
    params.DpiY = 100;
    io->SetAborting(false);
    // The target height 20000 × 600 / 100 = 120000 is past the limit, so the message names 40000
    // by 120000 and the bitmap keeps its 300 rows; Aborting was cleared first so the abort comes
    // from this call.
    io->AdjustDpi();
    EXPECT_TRUE(io->Aborting());
    EXPECT_EQ(io->LoadLastError(), DecodeLimitMessage(40000, 120000));
    EXPECT_EQ(io->Bitmap()->GetHeight(), 300);
}

TEST_F(Component, ImageSources)
{
    // Own bitmap.
    EXPECT_TRUE(io->OwnsBitmap());
    EXPECT_EQ(io->GetTBitmap(), nullptr);

    // A view's bitmap; its resolution follows the parameters.
    auto view = std::make_unique<TFakeImageView>(nullptr);
    io->SetAttachedBrelvix(view.get());
    EXPECT_EQ(io->Bitmap(), &view->image);
    EXPECT_FALSE(io->OwnsBitmap());
    // Setting DpiX through the parameters reaches the view, and the update lock count stays
    // balanced.
    io->Params().SetDpiX(150);
    EXPECT_EQ(view->DpiX(), 150);
    EXPECT_EQ(view->updateLocks, 0);
    // Nil is ignored while a view is attached.
    io->SetAttachedQkBitmap(nullptr);
    EXPECT_EQ(io->Bitmap(), &view->image);
    // A change made in the view and announced through its bitmap change handlers flows back into
    // the parameters.
    view->SetDpi(96, 96);
    view->CallBitmapChangeHandlers();
    EXPECT_EQ(io->Params().DpiY, 96);
    // A load fills the view's image, gives the view its resolution and
    // tells it the image changed.
    FakeRow(ioBMP);
    TStringStream bitmapStream("5:");
    // After the load the view has the default DpiX in place of the reader's 0, DpiY 72, one
    // image-change call and balanced locks.
    io->LoadFromStreamFormat(bitmapStream, ioBMP);
    EXPECT_FALSE(io->Aborting());
    EXPECT_EQ(view->DpiX(), DefaultDpiX);
    EXPECT_EQ(view->DpiY(), 72);
    EXPECT_EQ(view->imageChanges, 1);
    EXPECT_EQ(view->updateLocks, 0);
    // The view goes first: the component takes a bitmap of its own.
    view.reset();
    EXPECT_EQ(io->AttachedBrelvix(), nullptr);
    EXPECT_TRUE(io->OwnsBitmap());
    ASSERT_NE(io->Bitmap(), nullptr);

    // A TImage's picture bitmap, wrapped.
    auto image = std::make_unique<TImage>(nullptr);
    image->Picture()->Bitmap()->SetSize(5, 3);
    // The component owns a wrapper that reads through to the picture's 5 x 3 bitmap; destroying
    // the TImage clears both attachments.
    io->SetAttachedTImage(image.get());
    EXPECT_TRUE(io->OwnsBitmap());
    EXPECT_EQ(io->AttachedTBitmap(), image->Picture()->Bitmap());
    EXPECT_EQ(io->Bitmap()->GetWidth(), 5);
    image.reset();
    EXPECT_EQ(io->AttachedTImage(), nullptr);
    EXPECT_EQ(io->AttachedTBitmap(), nullptr);

    // A caller's bitmap.
    TQkBitmap mine(2, 2, qk24RGB);
    io->SetAttachedQkBitmap(&mine);
    EXPECT_EQ(io->Bitmap(), &mine);
    EXPECT_FALSE(io->OwnsBitmap());
    // Clearing the caller's bitmap with no view attached leaves no bitmap at all, unlike the view
    // case above.
    io->SetAttachedQkBitmap(nullptr);
    EXPECT_EQ(io->Bitmap(), nullptr);
    // Without an image there is nothing to load into.
    events.clear();
    // With no bitmap the load returns at once, without even firing OnFinishWork.
    io->LoadFromFile(Path("x.bmp"));
    EXPECT_TRUE(events.empty());
}

TEST_F(Component, PublishedProperties)
{
    RegisterBrelvixIOClass();
    const TClassInfo& info = FindClass("TBrelvixIO");
    std::vector<std::string> names;
    for (const TPropInfo* prop : info.Properties())
        if (info.FindProperty(prop->Name) == prop && prop->Name != "Name" && prop->Name != "Tag")
            names.push_back(prop->Name);
    EXPECT_EQ(
        names,
        (std::vector<std::string>{"AttachedBrelvix", "AttachedTImage", "Background", "NativePixelFormat",
                                  "StreamHeaders", "MsgLanguage", "PreviewsParams", "PreviewFont", "DialogsMeasureUnit",
                                  "AutoAdjustDPI", "FilteredAdjustDPI", "SimplifiedParamsDialogs", "OnProgress",
                                  "OnFinishWork", "OnAcquireBitmap", "OnIOPreview", "OnDoPreviews"}));
    // The defaults are not written; changed values are.
    EXPECT_FALSE(IsStoredProp(*io, *info.FindProperty("SimplifiedParamsDialogs")));
    EXPECT_FALSE(IsStoredProp(*io, *info.FindProperty("MsgLanguage")));
    // DialogsMeasureUnit reads as inches and is not stored at that value; once it is set to
    // centimetres it is stored.
    EXPECT_EQ(GetPropText(*io, "DialogsMeasureUnit"), "qkduInches");
    EXPECT_FALSE(IsStoredProp(*io, *info.FindProperty("DialogsMeasureUnit")));
    EXPECT_EQ(GetPropText(*io, "PreviewsParams"), "[]");
    SetPropText(*io, "StreamHeaders", "True");
    SetPropText(*io, "NativePixelFormat", "True");
    EXPECT_TRUE(io->StreamHeaders());
    EXPECT_TRUE(io->Params().NativePixelFormat);
    SetPropText(*io, "Background", "clRed");
    EXPECT_EQ(io->Background(), clRed);
    SetPropText(*io, "MsgLanguage", "msGerman");
    SetPropText(*io, "PreviewsParams", "[ioppApplyButton]");
    SetPropText(*io, "SimplifiedParamsDialogs", "False");
    SetPropText(*io, "PreviewFont.Size", "17");
    SetPropText(*io, "DialogsMeasureUnit", "qkduCentimeters");
    EXPECT_EQ(io->DialogsMeasureUnit(), qkduCentimeters);
    EXPECT_TRUE(IsStoredProp(*io, *info.FindProperty("DialogsMeasureUnit")));
    EXPECT_EQ(io->MsgLanguage(), msGerman);
    EXPECT_EQ(io->PreviewsParams(), TIOPreviewsParams{ioppApplyButton});
    EXPECT_FALSE(io->SimplifiedParamsDialogs());
    EXPECT_EQ(io->PreviewFont()->Size(), 17);
    EXPECT_EQ(GetPropText(*io, "MsgLanguage"), "msGerman");
    EXPECT_EQ(GetPropText(*io, "PreviewsParams"), "[ioppApplyButton]");
    EXPECT_TRUE(IsStoredProp(*io, *info.FindProperty("SimplifiedParamsDialogs")));
    // An unknown enumeration name is refused with EPropertyConvertError.
    EXPECT_THROW(SetPropText(*io, "MsgLanguage", "msKlingon"), EPropertyConvertError);
    // Events bound through the registry are the ones the component calls.
    int previews = 0;
    SetEventProp(*io, "OnIOPreview", std::function<void(TObject*, TForm*)>([&](TObject*, TForm*) { ++previews; }));
    SetEventProp(*io, "OnDoPreviews",
                 std::function<void(TObject*, bool&)>([](TObject*, bool& handled) { handled = true; }));
    SetEventProp(
        *io, "OnAcquireBitmap",
        std::function<void(TObject*, TQkBitmap&, bool&)>([](TObject*, TQkBitmap&, bool& handled) { handled = true; }));
    ASSERT_TRUE(io->OnIOPreview);
    io->OnIOPreview(io.get(), nullptr);
    EXPECT_EQ(previews, 1);
    // DoPreviews returns true because the bound handler marks the request handled.
    EXPECT_TRUE(io->DoPreviews(1));
    // A handled acquisition leaves the component's image as it was.
    TQkBitmap acquired;
    acquired.Allocate(3, 2, qk24RGB);
    const int32_t width = io->Bitmap()->GetWidth();
    // The bound OnAcquireBitmap sets handled, so the component's width stays what it was rather
    // than becoming the acquired image's 3.
    io->DoAcquireBitmap(acquired, TQkAcquiredParams{});
    EXPECT_EQ(io->Bitmap()->GetWidth(), width);
    // An empty std::any unbinds the event.
    SetEventProp(*io, "OnDoPreviews", std::any());
    EXPECT_FALSE(io->OnDoPreviews);
    TComponent owner(nullptr);
    // After RegisterBrelvixIOClass, the class name alone creates a TBrelvixIO.
    EXPECT_NE(dynamic_cast<TBrelvixIO*>(CreateComponentByClassName("TBrelvixIO", &owner)), nullptr);
}

// A refused load's alpha plane is dropped with the rows its data missed.
TEST_F(Component, ReadersAlphaMaskBecomesTheAlphaChannel)
{
    // Each pass loads a 3 x 1 red image with an 8-bit mask whose middle pixel is 77; the second
    // pass sets Aborting after filling both.
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "refused" : "loaded");
        FormatRow(ioTGA).Read = [refused](TQkReadRequest& request) {
            request.Bitmap.Allocate(3, 1, qk24RGB);
            request.Bitmap.Fill(clRed);
            request.AlphaMask = std::make_unique<TQkMask>();
            request.AlphaMask->AllocateBits(3, 1, 8);
            request.AlphaMask->SetPixel(1, 0, 77);
            if (refused)
                SetAborting(request.Progress);
        };
        TStringStream stream("targa");
        io->LoadFromStreamFormat(stream, ioTGA);
        EXPECT_EQ(io->Aborting(), refused);
        EXPECT_EQ(io->Bitmap()->GetWidth(), 3);
        EXPECT_EQ(io->Bitmap()->GetPixelFormat(), qk24RGB);
        EXPECT_EQ(io->Bitmap()->GetPixelRGB(1, 0).r, 255);
        // The image survives either way, but only an accepted load turns the mask into an alpha
        // channel, and unset mask pixels read as 0.
        ASSERT_EQ(io->Bitmap()->HasAlphaChannel(), !refused);
        if (!refused) {
            EXPECT_EQ(io->Bitmap()->GetAlpha(0, 0), 0);
            EXPECT_EQ(io->Bitmap()->GetAlpha(1, 0), 77);
        }
    }
}
