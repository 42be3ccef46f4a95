/*
 * Tests that a vector view's objects, alone or together with its layers, come back unchanged after
 * going through memory streams, files, the clipboard and the input/output component. Each test
 * builds a scene on the fixture's view and writes it with SaveObjectsToStream or SaveAllToStream.
 * It then reads the result into a second view or component and compares object counts, records,
 * bytes or rendered pixels. Int32At reads little-endian header fields, so the layout of the object
 * stream can be checked byte by byte. Cut, corrupted or oversized inputs are also fed in, to check
 * that loads answer false or abort and leave the receiving view as it was.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "imaging/core/QkSettings.h"
#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/formats/BrelvixIO.h"
#include "imaging/formats/QkFileFormats.h"
#include "imaging/formats/QkFormatDetection.h"
#include "imaging/formats/zstreams/QkZStreams.h"
#include "imaging/views/tests/StoredBytes.h"
#include "imaging/views/tests/vect/VectViewTestSupport.h"
#include "imaging/views/textedit/QkEdit.h"
#include "imaging/views/textedit/QkTextControl.h"
#include "imaging/views/vect/QkVStartup.h"
#include "imaging/views/vect/QkVUserObject.h"
#include "platform/core/Streams.h"
#include "platform/gfx/Canvas.h"
#include "platform/ui/Clipboard.h"

namespace {

// Builds a little-endian 32-bit value from the four bytes at `at`, so the caller must make sure at
// + 3 is within the vector. Each byte is widened to uint32_t before shifting, so moving the top
// byte left by 24 stays unsigned. For example, the bytes 0x10, 0, 0, 0 give 16.
int32_t Int32At(const std::vector<uint8_t>& bytes, size_t at)
{
    return int32_t(uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
                   uint32_t(bytes[at + 3]) << 24);
}

// A user object that paints its box magenta and keeps no data of its own.
class TMagentaObject : public TQkVUserObject {
public:
    // The object holds no state, so saving writes nothing and loading reads nothing. Its stream
    // entry therefore depends only on the view's own record of it.
    void SaveToStream(TStream&) override {}
    void LoadFromStream(TStream&) override {}
    // Copies through the copy constructor, so each holder gets a separate object of the same
    // class.
    std::unique_ptr<TQkVUserObject> Clone() const override { return std::make_unique<TMagentaObject>(*this); }
    void Draw(TBitmap& destination, int32_t left, int32_t top, int32_t right, int32_t bottom, double, double,
              bool) override
    {
        // Passes right + 1 and bottom + 1, so the fill also covers the pixel at (right, bottom).
        destination.Canvas()->FillSolidRect(Rect(left, top, right + 1, bottom + 1), clFuchsia);
    }
};

// Adds scene builders and a byte dump of saved objects on top of the headless view fixture.
class VectViewStream : public VectViewTest {
protected:
    // A box, a line and a text with its name, and a second layer.
    void BuildScene()
    {
        const int32_t box = AddBox(10, 20, 60, 80, clRed);
        view->GetObjectRecord(box)->Name = "box";
        // The line runs from (100, 90) back to (20, 10). Its far corner plus one gives the 101 x
        // 91 object extent that later tests expect.
        view->AddObjectRecord(Shaped(qkvkLine, 100, 90, 20, 10));
        TQkVObject text = view->Objects().Template();
        text.Kind = qkvkText;
        text.Text = "caption";
        view->AddObjectRecord(text);
        // The view's 300 x 200 image is layer 0, so this blue 30 x 20 bitmap becomes layer 1. A
        // combined load should therefore report two layers, with layer 1 being 30 wide.
        auto layer = std::make_unique<TQkBitmap>(30, 20, qk24RGB);
        layer->Fill(clBlue);
        view->AddLayer(std::move(layer));
    }
    // Adds an ellipse built from the target view's template and returns its handle. This gives the
    // view an object of its own, which a failed load or a paste must keep.
    int32_t AddBoxTo(TBrelvixVect& to)
    {
        TQkVObject kept = to.Objects().Template();
        kept.Kind = qkvkEllipse;
        return to.AddObjectRecord(kept);
    }
    // Saves only the objects, without layers, into a fresh stream and returns every byte. Tests
    // compare two views through this dump.
    std::vector<uint8_t> SavedObjects(TBrelvixVect& from)
    {
        TMemoryStream stream;
        from.SaveObjectsToStream(stream);
        return StreamBytes(stream);
    }
};

TEST_F(VectViewStream, AFreshViewWritesOnlyTheTemplateImageEntry)
{
    // The expected layout is the tag "QKVR", the whole block's length at offset 4, a double at 8,
    // two counts at 16 and 20, and a deflated body from 24.
    const std::vector<uint8_t> bytes = SavedObjects(*view);
    ASSERT_GE(bytes.size(), 24u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "QKVR");
    // The length field equals the full block size, so a reader can tell where the objects end.
    EXPECT_EQ(Int32At(bytes, 4), int32_t(bytes.size()));
    double scale = 0;
    // memcpy reads the double without assuming the byte buffer is aligned for it.
    std::memcpy(&scale, bytes.data() + 8, 8);
    EXPECT_EQ(scale, 1.0);
    EXPECT_EQ(Int32At(bytes, 16), 1) << "one image entry: the template's stop icon";
    EXPECT_EQ(Int32At(bytes, 20), 0) << "the template's own use is not counted, so no image follows";
    EXPECT_EQ(InflateBlock(bytes.data() + 24, bytes.size() - 24), (std::vector<uint8_t>{0, 0, 0, 0}))
        << "the body holds an object count of 0";
    // The template's bitmap index refers to a shared image that the view supplies itself, 64
    // pixels wide.
    TQkBitmap* icon = view->Objects().GetSharedBitmap(view->Objects().Template().BitmapIndex);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->GetWidth(), 64);
}

TEST_F(VectViewStream, ObjectsGoToAnotherViewAndWriteTheSameBytes)
{
    BuildScene();
    const std::vector<uint8_t> first = SavedObjects(*view);
    auto* other = new TBrelvixVect(form.get());
    TMemoryStream stream;
    // The bytes are written first and the stream is rewound to 0, because loading reads from the
    // current position.
    stream.WriteBuffer(first.data(), int64_t(first.size()));
    stream.SetPosition(0);
    ASSERT_TRUE(other->LoadObjectsFromStream(stream));
    EXPECT_EQ(other->ObjectCount(), 3);
    // Saving the loaded view gives identical bytes, so every field the writer stores is read back.
    EXPECT_EQ(SavedObjects(*other), first);
    EXPECT_EQ(other->GetObjectsExtent(), (TRect{0, 0, 101, 91}));
}

TEST_F(VectViewStream, TheCombinedStreamStartsWhereItIsWrittenAndLoadsBackFromThere)
{
    BuildScene();
    TMemoryStream stream;
    // One hundred filler bytes come first, so the combined block starts at position 100 rather
    // than 0.
    const std::vector<uint8_t> before(100, 0xA5);
    stream.WriteBuffer(before.data(), 100);
    view->SaveAllToStream(stream, -1);
    const std::vector<uint8_t> bytes = StreamBytes(stream);
    ASSERT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 100), before)
        << "nothing before the start is touched";
    // The block opens with a 32-bit offset to its objects part. The objects' tag is found at 100 +
    // offset, which shows that the offset is measured from the block's start.
    const int32_t offset = Int32At(bytes, 100);
    EXPECT_EQ(std::string(bytes.begin() + 100 + offset, bytes.begin() + 100 + offset + 3), "QKV")
        << "the offset counts from the combined stream's start";

    auto* other = new TBrelvixVect(form.get());
    stream.SetPosition(100);
    // IsAllStream only inspects the data; the next check shows that it leaves the position at 100,
    // ready for the load.
    ASSERT_TRUE(other->IsAllStream(stream));
    EXPECT_EQ(stream.Position(), 100);
    ASSERT_TRUE(other->LoadAllFromStream(stream));
    EXPECT_EQ(other->ObjectCount(), 3);
    EXPECT_EQ(other->GetLayerCount(), 2);
    // Layer 1 is the blue 30 x 20 bitmap from BuildScene.
    EXPECT_EQ(other->Layer(1).Bitmap()->GetWidth(), 30);
}

// Each cut of a combined stream, and damage inside its objects, leaves both
// the layers and the objects as they were.
// The caller's bytes are copied; a longer length pads with zeros instead of
// reading past them; the block is saved with its object.
TEST_F(VectViewStream, UserDataIsCopiedResizedWithZerosAndSaved)
{
    const int32_t box = AddBox(10, 10, 40, 40);
    std::vector<uint8_t> data{1, 2, 3};
    view->SetObjUserData(box, data);
    // Changing the caller's vector after the call leaves the record's {1, 2, 3}.
    data[0] = 9;
    EXPECT_EQ(Record(box).UserData, (std::vector<uint8_t>{1, 2, 3}));
    view->SetObjUserDataLen(box, 5);
    EXPECT_EQ(Record(box).UserData, (std::vector<uint8_t>{1, 2, 3, 0, 0}));
    // Shrinking to two bytes keeps {1, 2}. A negative length throws and leaves those two bytes in
    // place.
    view->SetObjUserDataLen(box, 2);
    EXPECT_THROW(view->SetObjUserDataLen(box, -1), EInvalidArgument);
    EXPECT_EQ(Record(box).UserDataLen(), 2);
    // A handle with no object must not throw.
    view->SetObjUserData(123, {7});
    // The template handle reaches the template record: growing its empty data to one byte gives
    // {0}.
    view->SetObjUserDataLen(qkvTemplate, 1);
    EXPECT_EQ(view->Objects().Template().UserData, (std::vector<uint8_t>{0}));

    TMemoryStream stream;
    view->SaveObjectsToStream(stream);
    auto other = std::make_unique<TBrelvixVect>(form.get());
    stream.SetPosition(0);
    ASSERT_TRUE(other->LoadObjectsFromStream(stream));
    // Object 0 reloads with the two bytes it held when saved.
    EXPECT_EQ(other->GetObjectRecord(0)->UserData, (std::vector<uint8_t>{1, 2}));
}

TEST_F(VectViewStream, FontStylesComeFromTheObjectsFont)
{
    TQkVObject text = Shaped(qkvkText, 10, 10, 80, 30);
    // A weight of 700 should read back as fsBold, and a nonzero lfItalic as fsItalic.
    text.Font->lfWeight = 700;
    text.Font->lfItalic = 1;
    const int32_t styled = view->AddObjectRecord(text);
    const int32_t box = AddBox(10, 40, 40, 60);
    // With its font removed, the box reports no styles rather than failing.
    view->GetObjectRecord(box)->Font.reset();
    EXPECT_EQ(view->GetObjFontStyles(styled), (TFontStyles{fsBold, fsItalic}));
    EXPECT_EQ(view->GetObjFontStyles(box), TFontStyles{});
    EXPECT_EQ(view->GetObjFontStyles(qkvTemplate), TFontStyles{});
    EXPECT_EQ(view->GetObjFontStyles(99), TFontStyles{});
}

TEST_F(VectViewStream, DamagedStreamsAnswerFalseAndChangeNothing)
{
    BuildScene();
    TMemoryStream whole;
    view->SaveAllToStream(whole, -1);
    const std::vector<uint8_t> bytes = StreamBytes(whole);
    const std::vector<uint8_t> objects = SavedObjects(*view);

    auto* other = new TBrelvixVect(form.get());
    // The receiving view gets an object of its own, so the `untouched` dump is not empty.
    AddBoxTo(*other);
    const std::vector<uint8_t> untouched = SavedObjects(*other);
    // Cuts every seventh prefix, from 0 bytes up to just short of the full combined block. Every
    // one of them must fail to load.
    for (size_t cut = 0; cut < bytes.size(); cut += 7) {
        TMemoryStream part;
        part.WriteBuffer(bytes.data(), int64_t(cut));
        part.SetPosition(0);
        EXPECT_FALSE(other->LoadAllFromStream(part)) << "cut at " << cut;
    }
    // The records end before the deflated part's 4-byte checksum, which the
    // reader does not need.
    for (size_t cut = 0; cut + 4 < objects.size(); ++cut) {
        TMemoryStream part;
        part.WriteBuffer(objects.data(), int64_t(cut));
        part.SetPosition(0);
        EXPECT_FALSE(other->LoadObjectsFromStream(part)) << "cut at " << cut;
    }
    std::vector<uint8_t> corrupt = objects;
    // Overwrites eight bytes at offset 24, the start of the deflated body, so inflating the
    // objects fails.
    std::memset(corrupt.data() + 24, 0xFF, 8);
    TMemoryStream bad;
    bad.WriteBuffer(corrupt.data(), int64_t(corrupt.size()));
    bad.SetPosition(0);
    EXPECT_FALSE(other->LoadObjectsFromStream(bad));
    // After all the failed loads, the view saves the same bytes as before and still has only its
    // own image layer.
    EXPECT_EQ(SavedObjects(*other), untouched);
    EXPECT_EQ(other->GetLayerCount(), 1);

    TMemoryStream farOffset;
    // These four bytes alone form a combined stream whose offset, 1 << 30, points far past its
    // end. Both the check and the load must refuse it.
    const int32_t huge = 1 << 30;
    farOffset.WriteBuffer(&huge, 4);
    farOffset.SetPosition(0);
    EXPECT_FALSE(other->IsAllStream(farOffset));
    EXPECT_FALSE(other->LoadAllFromStream(farOffset));
    // An empty file path makes both file loads answer false instead of throwing.
    EXPECT_FALSE(other->LoadObjectsFromFile(""));
    EXPECT_FALSE(other->LoadAllFromFile(""));
}

TEST_F(VectViewStream, CopiedObjectsPasteIntoAnotherViewAndDamagedOnesPasteNothing)
{
    BuildScene();
    // Starts from an empty clipboard, so the first paste has nothing to read.
    Clipboard()->ClearFormats();
    auto* other = new TBrelvixVect(form.get());
    EXPECT_FALSE(other->PasteObjectsFromClipboard()) << "nothing on the clipboard";
    // Selects the box and the text; the line at handle 1 stays out of the copy.
    view->AddSelObject(0);
    view->AddSelObject(2);
    Clipboard()->SetAsText("an earlier copy");
    ASSERT_TRUE(view->CopyObjectsToClipboard());
    EXPECT_EQ(Clipboard()->AsText(), "") << "the copy replaces the whole clipboard";
    // The receiving view already holds an ellipse at handle 0, so the two pasted objects land at
    // handles 1 and 2.
    const int32_t kept = AddBoxTo(*other);
    ASSERT_TRUE(other->PasteObjectsFromClipboard());
    ASSERT_EQ(other->ObjectCount(), 3);
    EXPECT_EQ(other->Selection(), (std::vector<int32_t>{1, 2})) << "the pasted objects are selected";
    EXPECT_EQ(other->GetObjectRecord(1)->Name, "box");
    EXPECT_EQ(other->GetObjectRecord(2)->Text, "caption");
    EXPECT_EQ(other->GetObjectRecord(kept)->Kind, qkvkEllipse);

    std::vector<uint8_t> damaged = Clipboard()->FormatData(VectClipboardFormat);
    // Keeps only the first half of the copied data, which makes the paste fail without adding
    // anything.
    damaged.resize(damaged.size() / 2);
    Clipboard()->SetFormatData(VectClipboardFormat, damaged);
    EXPECT_FALSE(other->PasteObjectsFromClipboard());
    EXPECT_EQ(other->ObjectCount(), 3);
}

// What is typed in place belongs to the document at once: a save, a copy or
// an undo snapshot taken while a text or a memo is edited holds the text as
// typed, and the edit goes on.
TEST_F(VectViewStream, WhatIsSavedOrCopiedDuringAnEditHoldsTheTextAsTyped)
{
    TQkVObject text = Shaped(qkvkText, 10, 10, 150, 40);
    text.Text = "text";
    TQkVObject memo = Shaped(qkvkMemo, 10, 60, 200, 150);
    memo.Text = "memo";
    const int32_t handles[] = {view->AddObjectRecord(text), view->AddObjectRecord(memo)};
    view->ObjAutoUndo = true;
    // Rewinds the stream, loads it into a temporary view and returns that view's text for hobj. It
    // returns "none" when the record has no text and "not loaded" when the load fails, so a
    // failure message shows which case happened.
    const auto readBack = [&](TStream& stream, bool all, int32_t hobj) {
        auto* other = new TBrelvixVect(form.get());
        stream.SetPosition(0);
        const bool loaded = all ? other->LoadAllFromStream(stream) : other->LoadObjectsFromStream(stream);
        const std::string typed = loaded ? other->GetObjectRecord(hobj)->Text.value_or("none") : "not loaded";
        delete other;
        return typed;
    };
    for (const int32_t hobj : handles) {
        const std::string before = *Record(hobj).Text;
        view->StartTextEdit(hobj);
        // Text objects are edited in the view's single-line editor and memos in its memo editor.
        TWinControl& editor = Record(hobj).Kind == qkvkText ? static_cast<TWinControl&>(view->TextEditor())
                                                            : static_cast<TWinControl&>(view->MemoEditor());
        Focus(editor);
        Type("new ");
        // The expected text is read from the editor, because typing adds "new " at the caret and
        // the record may not yet hold it.
        const std::string typed = Record(hobj).Kind == qkvkText ? view->TextEditor().Text() : view->MemoEditor().Text();
        ASSERT_NE(typed, before);
        SCOPED_TRACE(typed);

        TMemoryStream objects;
        view->SaveObjectsToStream(objects);
        EXPECT_EQ(readBack(objects, false, hobj), typed) << "saved objects";
        TMemoryStream all;
        view->SaveAllToStream(all, -1);
        EXPECT_EQ(readBack(all, true, hobj), typed) << "saved layers and objects";
        view->SaveObjUndo();
        // LastObjUndo gives the snapshot stream that SaveObjUndo just recorded, and it is read
        // like saved objects.
        EXPECT_EQ(readBack(*view->LastObjUndo(), false, hobj), typed) << "an undo snapshot";
        // With nothing selected, the copy still succeeds and the pasted view holds hobj at the
        // same handle.
        view->UnSelAllObjects();
        ASSERT_TRUE(view->CopyObjectsToClipboard());
        auto* pasted = new TBrelvixVect(form.get());
        ASSERT_TRUE(pasted->PasteObjectsFromClipboard());
        EXPECT_EQ(pasted->GetObjectRecord(hobj)->Text, typed) << "a copy";
        delete pasted;

        EXPECT_EQ(view->EditedObject(), hobj) << "the edit goes on";
        EXPECT_TRUE(editor.Visible());
        // Escape ends the edit. The text object goes back to its earlier text, while the memo
        // keeps what was typed.
        Press(VK_ESCAPE);
        EXPECT_EQ(Record(hobj).Text, hobj == handles[0] ? before : typed) << "Escape restores only a text";
    }
}

// Files of objects, and of layers with objects, open through the input and
// output component: into an attached vector view, or through a temporary
// one whose picture becomes the component's image.
TEST_F(VectViewStream, LayeredFilesOpenThroughTheInputOutputComponent)
{
    BuildScene();
    // The process id in the folder name keeps concurrent runs from sharing files.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vect-files-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const auto save = [&folder](const std::string& name, TMemoryStream& stream) {
        std::ofstream(folder / name, std::ios::binary)
            .write(static_cast<const char*>(stream.Memory()), std::streamsize(stream.Size()));
        return (folder / name).string();
    };
    TMemoryStream objects;
    view->SaveObjectsToStream(objects);
    TMemoryStream all;
    view->SaveAllToStream(all, -1);
    const std::string objectsFile = save("scene.qkv", objects);
    const std::string allFile = save("scene.all", all);
    const std::string damagedFile = save("damaged.qkv", objects);
    // The damaged copy keeps only half of the objects bytes.
    std::filesystem::resize_file(damagedFile, std::filesystem::file_size(damagedFile) / 2);

    EXPECT_EQ(DetectFileFormat(objectsFile, false), ioQKV);
    EXPECT_EQ(DetectFileFormat(allFile, false), ioALL);

    // This component has no attached view, so each file is rendered into its own bitmap.
    TBrelvixIO alone(nullptr);
    alone.LoadFromFile(objectsFile);
    ASSERT_FALSE(alone.Aborting());
    EXPECT_EQ(alone.Params().FileType, ioQKV);
    // 101 x 91 is the objects' extent, from (0, 0) to the line's far corner plus one.
    EXPECT_EQ(alone.Bitmap()->GetWidth(), 101) << "the objects' extent";
    EXPECT_EQ(alone.Bitmap()->GetHeight(), 91);
    EXPECT_EQ(RGBPixelToColor(alone.Bitmap()->GetPixelRGB(30, 50)), clRed) << "inside the red box";
    EXPECT_EQ(RGBPixelToColor(alone.Bitmap()->GetPixelRGB(95, 30)), clWhite);
    EXPECT_FALSE(alone.Bitmap()->HasAlphaChannel()) << "the objects show, on white";

    alone.LoadFromFile(allFile);
    ASSERT_FALSE(alone.Aborting());
    EXPECT_EQ(alone.Params().FileType, ioALL);
    // A combined file is flattened to the size of layer 0, 300 x 200. Layer 1 lies at the origin,
    // which is why (5, 5) is blue.
    EXPECT_EQ(alone.Bitmap()->GetWidth(), 300) << "the layers flattened";
    EXPECT_EQ(RGBPixelToColor(alone.Bitmap()->GetPixelRGB(5, 5)), clBlue) << "the blue layer";
    EXPECT_EQ(RGBPixelToColor(alone.Bitmap()->GetPixelRGB(30, 50)), clRed) << "the box drawn in";

    auto* other = new TBrelvixVect(form.get());
    TBrelvixIO attached(nullptr);
    attached.SetAttachedBrelvix(other);
    // With a view attached, the objects load into that view instead of being rendered by the
    // component.
    attached.LoadLayeredFromFile(objectsFile, ioQKV);
    ASSERT_FALSE(attached.Aborting());
    EXPECT_EQ(other->ObjectCount(), 3);
    EXPECT_EQ(other->GetImageBitmap()->GetWidth(), 101);
    EXPECT_EQ(other->GetImageBitmap()->GetAlpha(30, 50), 0) << "the view draws the objects over a clear page";
    attached.LoadLayeredFromFile(damagedFile, ioQKV);
    EXPECT_TRUE(attached.Aborting());
    EXPECT_EQ(other->ObjectCount(), 3) << "a damaged file changes nothing";
    all.SetPosition(0);
    // A combined stream loaded through the component replaces the view's layers with the two saved
    // ones.
    attached.LoadLayeredFromStream(all, ioALL);
    ASSERT_FALSE(attached.Aborting());
    EXPECT_EQ(other->GetLayerCount(), 2);
    std::filesystem::remove_all(folder);
}

// A file of objects whose extent the library cannot hold as an image (a box
// dragged far off) is refused, saying why, and what was loaded before stays.
TEST_F(VectViewStream, AnObjectsFilePastThePixelLimitIsRefusedWithTheReason)
{
    BuildScene();
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vect-far-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const auto saved = [&folder](TBrelvixVect& from, const std::string& name) {
        TMemoryStream stream;
        from.SaveObjectsToStream(stream);
        std::ofstream((folder / name).string(), std::ios::binary)
            .write(static_cast<const char*>(stream.Memory()), std::streamsize(stream.Size()));
        return (folder / name).string();
    };
    const std::string sceneFile = saved(*view, "scene.qkv");
    TBrelvixIO alone(nullptr);
    auto* attachedView = new TBrelvixVect(form.get());
    TBrelvixIO attached(nullptr);
    attached.SetAttachedBrelvix(attachedView);
    constexpr int32_t largest = std::numeric_limits<int32_t>::max();
    // Width and Height are the extent of a single box, measured from (0, 0). For example, a box
    // ending at (20040, 20030) gives 20041 x 20031.
    const struct {
        TRect Box;
        int32_t Width;
        int32_t Height;
    } cases[] = {{{20000, 20000, 20040, 20030}, 20041, 20031},
                 {{16400, 16400, 16440, 16430}, 16441, 16431},
                 {{0, 0, largest, 10}, largest, 11}};
    for (const auto& c : cases) {
        auto* far = new TBrelvixVect(form.get());
        far->AddObjectRecord(
            OfKind(qkvkBox, c.Box.Left, c.Box.Top, c.Box.Right, c.Box.Bottom, far->Objects().Template()));
        const std::string farFile = saved(*far, "far.qkv");
        delete far;
        // BitmapLimitMessage gives the exact text the component must report for these sizes.
        const std::string reason = BitmapLimitMessage(c.Width, c.Height);

        // A valid scene is loaded first, so that the refused file can be checked to leave it in
        // place.
        alone.LoadFromFile(sceneFile);
        ASSERT_FALSE(alone.Aborting());
        alone.LoadFromFile(farFile);
        EXPECT_TRUE(alone.Aborting()) << reason;
        EXPECT_EQ(alone.LoadLastError(), reason);
        EXPECT_EQ(alone.Bitmap()->GetWidth(), 101) << "the picture loaded before stays";

        attached.LoadFromFile(sceneFile);
        ASSERT_FALSE(attached.Aborting());
        // A successful load clears the previous error text.
        EXPECT_EQ(attached.LoadLastError(), "");
        attached.LoadFromFile(farFile);
        EXPECT_TRUE(attached.Aborting()) << reason;
        EXPECT_EQ(attached.LoadLastError(), reason);
        EXPECT_EQ(attachedView->ObjectCount(), 3) << "the view keeps its objects";
        EXPECT_EQ(attachedView->GetObjectRecord(0)->Name, "box");
        EXPECT_EQ(attachedView->GetImageBitmap()->GetWidth(), 101) << "and its image";
        EXPECT_EQ(attachedView->GetImageBitmap()->GetHeight(), 91);
    }
    std::filesystem::remove_all(folder);
}

// A file of objects wider than a drawing surface can be (32,767 pixels), a
// line across a panorama, opens as a picture with the whole line in it.
TEST_F(VectViewStream, AnObjectsFileWiderThanADrawingSurfaceOpensWhole)
{
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("vect-wide-" + std::to_string(getpid()) + ".qkv");
    TQkVObject line = Shaped(qkvkLine, 0, 3, 39999, 3);
    // A two-pixel pen along y = 3 must show across the whole 40000-pixel width.
    line.PenWidth = 2;
    view->AddObjectRecord(line);
    TMemoryStream stream;
    view->SaveObjectsToStream(stream);
    std::ofstream(file, std::ios::binary)
        .write(static_cast<const char*>(stream.Memory()), std::streamsize(stream.Size()));

    TBrelvixIO alone(nullptr);
    alone.LoadFromFile(file.string());
    // The file is removed straight after loading, before any assertion can stop the test.
    std::filesystem::remove(file);
    ASSERT_FALSE(alone.Aborting()) << alone.LoadLastError();
    TQkBitmap& picture = *alone.Bitmap();
    ASSERT_EQ(picture.GetWidth(), 40000);
    // These points sit on both sides of 32767 and 32768. A green value below 128 means the dark
    // line is drawn there, not the white page.
    for (const int32_t x : {1, 20000, 32767, 32768, 39998})
        EXPECT_LT(picture.GetPixel24(x, 3).g, 128) << "the line at " << x;
    // Row 0 stays white, so the line is not drawn any thicker than its pen.
    EXPECT_EQ(RGBPixelToColor(picture.GetPixelRGB(20000, 0)), clWhite);
}

// A scene of every kind, laid side by side with shadows, transparency and
// arrows, is saved to a file with its layers and opened in a new view, which
// shows exactly the same picture.
TEST_F(VectViewStream, EveryKindLooksTheSameAfterAFileRoundTrip)
{
    // Registering the class under its name lets a load rebuild the user object from the stream.
    RegisterUserObjectClass<TMagentaObject>("TMagentaObject");
    // Every record gets the template font at one fixed height, so text renders the same in both
    // views.
    TLogFont font = *view->Objects().Template().Font;
    font.lfHeight = -14;
    const auto add = [&](TQkVObjKind kind, TRect box, const std::function<void(TQkVObject&)>& adjust) {
        TQkVObject record = Shaped(kind, box.Left, box.Top, box.Right, box.Bottom);
        record.Font = font;
        adjust(record);
        return view->AddObjectRecord(record);
    };
    add(qkvkLine, {10, 10, 90, 40}, [](TQkVObject& r) {
        r.PenWidth = 3;
        r.PenColor = clRed;
        r.BeginShape = 1;
        r.EndShape = 2;
    });
    add(qkvkBox, {100, 10, 140, 50}, [](TQkVObject& r) {
        r.BrushColor = clBlue;
        r.BrushStyle = bsSolid;
        r.Transparency = 128;
        r.SoftShadow = {true, 3.0, 4, 4, 80, {0, 0, 0}};
    });
    add(qkvkEllipse, {150, 10, 200, 50}, [](TQkVObject& r) {
        r.BrushColor = clLime;
        r.BrushStyle = bsSolid;
    });
    add(qkvkArc, {210, 10, 260, 50}, [](TQkVObject& r) { r.EndAngle = std::numbers::pi; });
    const int32_t bitmap = add(qkvkBitmap, {10, 60, 50, 100}, [](TQkVObject& r) {
        r.BitmapBorder = true;
        r.PenWidth = 2;
    });
    // The bitmap object shows the template's shared icon.
    view->SetObjBitmapIndex(bitmap, view->Objects().Template().BitmapIndex);
    add(qkvkText, {60, 60, 160, 85}, [](TQkVObject& r) {
        r.Text = "round trip";
        r.BrushColor = clYellow;
        r.BrushStyle = bsSolid;
    });
    add(qkvkRuler, {170, 70, 280, 70}, [](TQkVObject& r) { r.RulerUnit = qkuMILLIMETERS; });
    // The polyline is added with an empty box, and its three points are added afterwards through
    // the object list.
    const int32_t polyline = add(qkvkPolyline, {0, 0, 0, 0}, [](TQkVObject& r) {
        r.Closed = true;
        r.BrushColor = clAqua;
        r.BrushStyle = bsSolid;
    });
    for (const TPoint& p : {TPoint{170, 100}, TPoint{200, 130}, TPoint{150, 140}})
        view->Objects().AddPolylinePoint(polyline, p.X, p.Y);
    add(qkvkAngle, {10, 120, 110, 170}, [](TQkVObject& r) {
        r.AnglePoints = {TPoint{10, 120}, TPoint{60, 170}, TPoint{110, 120}};
    });
    add(qkvkMemo, {120, 150, 200, 195}, [](TQkVObject& r) {
        r.Text = "two\nlines";
        r.Transparency = 200;
    });
    add(qkvkLabelLine, {210, 100, 260, 140}, [](TQkVObject& r) {
        r.Text = "lbl";
        r.EndShape = 1;
    });
    add(qkvkUserObject, {220, 150, 280, 190},
        [](TQkVObject& r) { r.UserObject = TQkVUserObjectHolder(std::make_unique<TMagentaObject>()); });
    auto layer = std::make_unique<TQkBitmap>(30, 20, qk24RGB);
    layer->Fill(clBlue);
    view->AddLayer(std::move(layer));

    // The original view's back buffer is captured before saving, so it can be compared with the
    // reloaded view.
    TQkBitmap& shown = Rendered();
    const std::vector<uint8_t> before = Pixels(shown);
    const auto colour = [&](int32_t x, int32_t y) {
        // Adds the image's offset inside the view, so scene coordinates map to back-buffer pixels.
        return RGBPixelToColor(shown.GetPixel24(x + ImageLeft, y + ImageTop));
    };
    // The scene is really there: the edges of a few objects.
    EXPECT_EQ(colour(175, 30), clLime) << "the ellipse";
    EXPECT_EQ(colour(175, 8), clWhite) << "above the ellipse";
    EXPECT_EQ(colour(249, 170), clFuchsia) << "the user object";
    EXPECT_NE(colour(145, 54), clWhite) << "the box's shadow";
    EXPECT_EQ(colour(10, 60), clBlack) << "the bitmap's frame, first corner";
    EXPECT_EQ(colour(50, 100), clBlack) << "the bitmap's frame, last corner";
    EXPECT_EQ(colour(51, 101), clWhite) << "past the frame";

    TMemoryStream all;
    view->SaveAllToStream(all, -1);
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("vect-round-trip-" + std::to_string(getpid()) + ".all");
    std::ofstream(file, std::ios::binary).write(static_cast<const char*>(all.Memory()), std::streamsize(all.Size()));
    auto* other = new TBrelvixVect(form.get());
    // The second view is set up like the fixture's view, with no border and a 400 x 300 size, so
    // both back buffers match in size.
    other->SetBorderStyle(bsNone);
    other->SetParent(form.get());
    other->SetBounds(0, 0, 400, 300);
    const bool loaded = other->LoadAllFromFile(file.string());
    std::filesystem::remove(file);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(other->ObjectCount(), view->ObjectCount());
    other->Update();
    other->PaintToCanvas(Rect(0, 0, 400, 300));
    const std::vector<uint8_t> after = Pixels(other->BackBuffer());
    ASSERT_EQ(after.size(), before.size());
    // Counts the differing bytes, so a failure reports how much of the picture changed.
    size_t differ = 0;
    for (size_t i = 0; i < before.size(); ++i)
        differ += before[i] != after[i];
    EXPECT_EQ(differ, 0u) << "the loaded scene shows the same pixels";
}

} // namespace
