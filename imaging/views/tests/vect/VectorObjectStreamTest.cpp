/*
 * Checks the byte format that SaveObjectsToStream writes and LoadObjectsFromStream reads for a
 * TQkVObjectSet. A stream opens with "QKV" and a version byte, a size field and the measure scale,
 * then the image entries, then a deflated block holding the object count and the records. Older
 * versions leave out fields, and the reader gives those fields defaults. TBytes, Deflated,
 * OldCommonFields, StoredFont and RecordOfVersion build streams by hand, field by field, so tests
 * can feed old versions and damaged or impossible values. The fixture starts the library and
 * registers TStampObject by class name before each test and undoes both after it, because loading
 * rebuilds user objects by that name.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "imaging/core/QkStartup.h"
#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/formats/BrelvixIO.h"
#include "imaging/formats/BrelvixIOStartup.h"
#include "imaging/formats/zstreams/QkZStreams.h"
#include "imaging/views/tests/StoredBytes.h"
#include "imaging/views/vect/QkVObjectSet.h"
#include "imaging/views/vect/QkVStream.h"
#include "imaging/views/vect/QkVUserObject.h"
#include "platform/core/Exceptions.h"

namespace {

// A user object whose whole state is a 4-byte stamp; saving and loading move exactly those 4
// bytes, so a round trip shows whether the set hands the object its own part of the stream.
class TStampObject : public TQkVUserObject {
public:
    int32_t Stamp = 0;
    void SaveToStream(TStream& stream) override { stream.WriteBuffer(&Stamp, 4); }
    void LoadFromStream(TStream& stream) override { stream.ReadBuffer(&Stamp, 4); }
    std::unique_ptr<TQkVUserObject> Clone() const override { return std::make_unique<TStampObject>(*this); }
    // Does nothing, since no test draws a user object.
    void Draw(TBitmap&, int32_t, int32_t, int32_t, int32_t, double, double, bool) override {}
};

// Little-endian fields of a hand-made stream.
class TBytes {
public:
    TBytes& Byte(uint8_t value)
    {
        bytes_.push_back(value);
        return *this;
    }
    // Least significant byte first: 0x0000FF gives FF 00 00 00, and -1 gives FF FF FF FF through
    // the unsigned cast.
    TBytes& Int32(int32_t value)
    {
        for (int i = 0; i < 4; ++i)
            Byte(uint8_t(uint32_t(value) >> (8 * i)));
        return *this;
    }
    // The IEEE 754 bits of the value, lowest byte first: 1.0 gives 00 00 00 00 00 00 F0 3F.
    TBytes& Double(double value)
    {
        const auto bits = std::bit_cast<uint64_t>(value);
        for (int i = 0; i < 8; ++i)
            Byte(uint8_t(bits >> (8 * i)));
        return *this;
    }
    // A 4-byte length, then the characters with no terminator, so an empty text is four zero
    // bytes.
    TBytes& Text(const std::string& text)
    {
        Int32(int32_t(text.size()));
        bytes_.insert(bytes_.end(), text.begin(), text.end());
        return *this;
    }
    TBytes& Append(const std::vector<uint8_t>& more)
    {
        bytes_.insert(bytes_.end(), more.begin(), more.end());
        return *this;
    }
    const std::vector<uint8_t>& Data() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

// Compresses with TZCompressionStream, passing 2 as it stands; Finish and the end of the inner
// scope complete the compressed data before StreamBytes takes the bytes of packed.
std::vector<uint8_t> Deflated(const std::vector<uint8_t>& plain)
{
    TMemoryStream packed;
    {
        TZCompressionStream deflate(packed, 2);
        deflate.WriteBuffer(plain.data(), int64_t(plain.size()));
        deflate.Finish();
    }
    return StreamBytes(packed);
}

// Every byte differs: byte i of row y is value + y * 16 + i, wrapping past 255, so Ramp(5, 4, 40)
// ends row 3 with 40 + 48 + 14 = 102.
std::unique_ptr<TQkBitmap> Ramp(int32_t width, int32_t height, uint8_t value)
{
    auto bitmap = std::make_unique<TQkBitmap>(width, height, qk24RGB);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t i = 0; i < width * 3; ++i)
            bitmap->GetScanline(y)[i] = uint8_t(value + y * 16 + i);
    return bitmap;
}

// The record fields every version has, for a version before any optional one.
TBytes& OldCommonFields(TBytes& bytes, TQkVObjKind kind, const std::string& name)
{
    // Corners 1, 2, 30, 40, the kind byte and the name, then fixed values that RecordOfVersion
    // writes in the same order, so records from both builders differ only in the optional fields.
    bytes.Int32(1).Int32(2).Int32(30).Int32(40).Byte(kind).Text(name).Int32(7);
    return bytes.Int32(0x0000FF).Byte(0).Int32(3).Int32(0xFFFFFF).Byte(1).Byte(15);
}

// A font as records hold it: the presence flag, then the 60 bytes.
TBytes& StoredFont(TBytes& bytes, int32_t height, const std::string& face)
{
    // The presence byte, then a LOGFONT: height, then width, escapement and orientation at 0,
    // weight 400, eight one-byte fields at 0, and the face cut or zero-padded to 32 bytes, 60
    // bytes in all.
    bytes.Byte(1).Int32(height).Int32(0).Int32(0).Int32(0).Int32(400);
    for (int i = 0; i < 8; ++i)
        bytes.Byte(0);
    for (size_t i = 0; i < 32; ++i)
        bytes.Byte(i < face.size() ? uint8_t(face[i]) : 0);
    return bytes;
}

// A box, ruler or angle gauge as `version` writes it, with the handle it had
// and, for rulers and gauges from the versions that store one, a font.
TBytes& RecordOfVersion(TBytes& bytes, uint8_t version, TQkVObjKind kind, const std::string& name, int32_t handle)
{
    // Versions compare as byte values, so '6' (0x36) is older than 0x3C and takes none of the
    // optional fields.
    const auto has = [version](uint8_t code) { return version >= code; };
    // From 0x3C a record opens with its old handle, which the reader skips.
    if (has(0x3C))
        bytes.Int32(handle);
    bytes.Int32(1).Int32(2).Int32(30).Int32(40).Byte(kind);
    if (has(0x4D))
        bytes.Byte(0);
    if (has(0x52))
        bytes.Byte(0);
    if (has(0x3D))
        bytes.Byte(0).Double(3).Int32(2).Int32(2);
    if (has(0x4F))
        bytes.Int32(100).Byte(0).Byte(0).Byte(0);
    bytes.Text(name).Int32(7).Int32(0x0000FF).Byte(0).Int32(3).Int32(0xFFFFFF).Byte(1).Byte(15);
    if (has(0x3D))
        bytes.Int32(255);
    if (has(0x40))
        bytes.Byte(0);
    if (has(0x51))
        bytes.Byte(0);
    if (has(0x49))
        bytes.Int32(0);
    if (has(0x4A))
        bytes.Byte(1);
    // Rulers add a unit byte and a 1, then their font from 0x41.
    if (kind == qkvkRuler) {
        bytes.Byte(qkuPIXELS).Byte(1);
        if (has(0x41))
            StoredFont(bytes, -20, "Serif");
    }
    if (kind == qkvkAngle) {
        // Three angle points, (0,0), (10,10) and (20,0), then the font from 0x4B.
        bytes.Int32(0).Int32(0).Int32(10).Int32(10).Int32(20).Int32(0);
        if (has(0x4B))
            StoredFont(bytes, -20, "Serif");
    }
    return bytes;
}

class VectorObjectStream : public ::testing::Test {
protected:
    // The library is started and the user class registered before any stream is written or read;
    // the destructor undoes them in reverse order.
    VectorObjectStream()
    {
        InstallBrelvixIOStartup();
        LibraryStaticInit();
        RegisterUserObjectClass<TStampObject>("TStampObject");
    }
    ~VectorObjectStream() override
    {
        ReleaseUserObjectClasses();
        LibraryStaticFinal();
    }

    std::vector<uint8_t> Saved(TQkVObjectSet& set)
    {
        TMemoryStream stream;
        SaveObjectsToStream(set, stream);
        return StreamBytes(stream);
    }
    bool Load(TQkVObjectSet& set, const std::vector<uint8_t>& bytes)
    {
        TMemoryStream stream;
        RefillStream(stream, bytes);
        // Exceptions from the reader pass through to the test.
        return LoadObjectsFromStream(set, stream, nullptr);
    }

    // One object of every kind, each with the fields its kind stores.
    void FillWithEveryKind(TQkVObjectSet& set)
    {
        // A scale that is not a whole number, so reading back 2.5 shows that it is stored as a
        // double.
        set.MeasureScale = 2.5;
        TQkVObject line;
        line.Kind = qkvkLine;
        line.BeginShape = 1;
        line.EndShape = 2;
        line.Name = "arrow";
        line.SoftShadow = {true, 4.5, 3, -2, 60, {1, 2, 3}};
        set.AddObjectRecord(line);
        TQkVObject box;
        box.Kind = qkvkBox;
        box.AndFill = true;
        box.UserData = {9, 8, 7};
        const int32_t boxHandle = set.AddObjectRecord(box);
        // AddObjectRecord never copies UserData, so it is set again on the stored record to get it
        // into the stream.
        set.GetObjectRecord(boxHandle)->UserData = box.UserData;
        TQkVObject arc;
        arc.Kind = qkvkArc;
        arc.BeginAngle = 0.25;
        arc.EndAngle = 1.5;
        set.AddObjectRecord(arc);
        TQkVObject bitmap;
        bitmap.Kind = qkvkBitmap;
        bitmap.BitmapBorder = true;
        // The image is a temporary; the set keeps its own copy.
        set.SetObjBitmap(set.AddObjectRecord(bitmap), Ramp(5, 4, 40).get());
        TQkVObject text;
        text.Kind = qkvkText;
        text.Text = "on a curve";
        text.Font = TLogFont{};
        text.Font->lfHeight = -15;
        text.Font->lfFaceName = "DejaVu Sans";
        text.CurvePoints = {{0, 0.5}, {0.5, 0}, {1, 0.5}};
        text.CurveTextAngle = 450;
        set.AddObjectRecord(text);
        TQkVObject ruler;
        ruler.Kind = qkvkRuler;
        ruler.RulerUnit = qkuMILLIMETERS;
        ruler.RulerType = 0;
        ruler.Font = TLogFont{}; // without one, a ruler read back gets the default font
        set.AddObjectRecord(ruler);
        TQkVObject polyline;
        polyline.Kind = qkvkPolyline;
        polyline.Closed = true;
        const int32_t polylineHandle = set.AddObjectRecord(polyline);
        for (const TPoint point : {TPoint{0, 0}, TPoint{10, 5}, TPoint{3, 9}})
            set.AddPolylinePoint(polylineHandle, point.X, point.Y);
        TQkVObject angle;
        angle.Kind = qkvkAngle;
        angle.AnglePoints = {TPoint{1, 2}, TPoint{3, 4}, TPoint{5, 6}};
        angle.Font = TLogFont{};
        set.AddObjectRecord(angle);
        TQkVObject memo;
        memo.Kind = qkvkMemo;
        memo.Text = "two\nlines";
        // Nine entries for the nine characters of the text, which the set pads by one.
        memo.CharRuns = std::vector<int32_t>(9, 0);
        memo.FontRuns.resize(2);
        memo.FontRuns[1][5] = 0x55;
        memo.MemoHasBitmap = true;
        memo.MemoMargins = {1, 2, 3, 4};
        // The same Ramp as the bitmap object, so the two share one entry with a use count of 2.
        set.SetObjBitmap(set.AddObjectRecord(memo), Ramp(5, 4, 40).get());
        TQkVObject label;
        label.Kind = qkvkLabelLine;
        label.Text = "label";
        label.LabelBorder = 3;
        set.AddObjectRecord(label);
        TQkVObject user;
        user.Kind = qkvkUserObject;
        auto stamp = std::make_unique<TStampObject>();
        stamp->Stamp = 4242;
        // The eleventh object, handle 10, which the loaded user object must receive as its Handle
        // and Record.
        user.UserObject = TQkVUserObjectHolder(std::move(stamp));
        set.AddObjectRecord(user);
    }
};

TEST_F(VectorObjectStream, AnEmptySetWritesItsHeaderAndNoObjects)
{
    TQkVObjectSet set;
    // The template's image is the set's only entry, and no object uses it.
    set.SetObjBitmap(qkvTemplate, Ramp(3, 2, 1).get());
    const std::vector<uint8_t> bytes = Saved(set);
    // Four signature bytes, a 4-byte size, an 8-byte scale and two Int32 values make 24 bytes
    // before the deflated block.
    ASSERT_GE(bytes.size(), 24u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "QKVR");
    // The size field holds the length of the whole stream, header included.
    EXPECT_EQ(TBytes().Int32(int32_t(bytes.size())).Data(), std::vector<uint8_t>(bytes.begin() + 4, bytes.begin() + 8));
    const std::vector<uint8_t> header = TBytes().Double(1.0).Int32(1).Int32(0).Data();
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 8, bytes.begin() + 24), header)
        << "the template's image alone is written as an entry used 0 times, without its image";
    // The rest inflates to a single Int32 object count of 0.
    EXPECT_EQ(InflateBlock(bytes.data() + 24, bytes.size() - 24), TBytes().Int32(0).Data());

    TQkVObjectSet other;
    // The target's template image must survive a stream whose only entry was written without
    // pixels.
    other.SetObjBitmap(qkvTemplate, Ramp(2, 2, 200).get());
    ASSERT_TRUE(Load(other, bytes));
    EXPECT_EQ(other.ObjectCount(), 0);
    ASSERT_NE(other.GetSharedBitmap(other.Template().BitmapIndex), nullptr);
    EXPECT_EQ(other.GetSharedBitmap(other.Template().BitmapIndex)->GetScanline(0)[0], 200)
        << "loading keeps the template's own image";
}

TEST_F(VectorObjectStream, EveryKindComesBackAsItWasWritten)
{
    TQkVObjectSet set;
    FillWithEveryKind(set);
    const std::vector<uint8_t> bytes = Saved(set);
    TQkVObjectSet loaded;
    ASSERT_TRUE(Load(loaded, bytes));
    ASSERT_EQ(loaded.ObjectCount(), set.ObjectCount());
    // Saving what was loaded must reproduce every byte, so each field read back returns to the
    // same place.
    EXPECT_EQ(Saved(loaded), bytes) << "writing what was read gives the same stream";
    // Compared with a stored file, so any change to the written layout fails here.
    EXPECT_EQ(bytes, FixtureBytes("vect", "every-kind.qkv")) << "the stream stays what stored files hold";

    EXPECT_EQ(loaded.MeasureScale, 2.5);
    EXPECT_EQ(loaded.SharedBitmaps().size(), 1u) << "the bitmap object and the memo share one image";
    EXPECT_EQ(loaded.SharedBitmaps()[0].UseCount, 2);
    EXPECT_EQ(loaded.GetObjectRecord(0)->SoftShadow.OffsetY, -2);
    EXPECT_EQ(loaded.GetObjectRecord(1)->UserData, (std::vector<uint8_t>{9, 8, 7}));
    EXPECT_EQ(loaded.GetObjectRecord(4)->Font->lfFaceName, "DejaVu Sans");
    EXPECT_EQ(loaded.GetObjectRecord(4)->CurvePoints[1].x, 0.5);
    EXPECT_EQ(loaded.GetObjectRecord(6)->PointCount(), 3);
    EXPECT_EQ(loaded.GetObjectRecord(8)->FontRuns[1][5], 0x55);
    // Loading rebuilds handle 10 as TStampObject from the registered name and points it back at
    // its record.
    auto* stamp = dynamic_cast<TStampObject*>(loaded.GetObjectRecord(10)->UserObject.get());
    ASSERT_NE(stamp, nullptr);
    EXPECT_EQ(stamp->Stamp, 4242);
    EXPECT_EQ(stamp->Handle, 10);
    EXPECT_EQ(stamp->Record, loaded.GetObjectRecord(10));
}

TEST_F(VectorObjectStream, FirstVersionRecordsGetTheDefaultsOfLaterFields)
{
    TBytes records;
    // Three records at the top level, the third of them a group.
    records.Int32(3);
    OldCommonFields(records, qkvkRuler, "ruler");
    OldCommonFields(records, qkvkAngle, "gauge");
    // A group record ends with the count of member records that follow it, here 2.
    OldCommonFields(records, qkvkNone, "group").Int32(2);
    // The line member adds line fields; the trailing 16 comes back as ShapeHeight.
    OldCommonFields(records, qkvkLine, "member line").Byte(1).Byte(0).Int32(8).Int32(16);
    OldCommonFields(records, qkvkBox, "member box");
    TBytes stream;
    // A version '1' header: size 0, the scale 3 as an Int32, no image entries, then the deflated
    // records.
    stream.Byte('Q').Byte('K').Byte('V').Byte('1').Int32(0).Int32(3).Int32(0).Append(Deflated(records.Data()));

    TQkVObjectSet set;
    // The template's font supplies what the defaults for old measuring objects leave out, here the
    // bold weight.
    set.Template().Font = TLogFont{};
    set.Template().Font->lfWeight = FW_BOLD;
    ASSERT_TRUE(Load(set, stream.Data()));
    EXPECT_EQ(set.MeasureScale, 3.0) << "the first version stores the scale as an integer";
    // Three records become four objects, because the group's two members take its place.
    ASSERT_EQ(set.ObjectCount(), 4) << "a group adds its members, not itself";
    const TQkVObject& ruler = *set.GetObjectRecord(0);
    EXPECT_EQ(ruler.Font->lfHeight, 12);
    EXPECT_EQ(ruler.Font->lfFaceName, "Arial");
    EXPECT_EQ(ruler.Font->lfWeight, FW_BOLD) << "the rest of the font is the template's";
    EXPECT_EQ(ruler.SoftShadow.OffsetX, 2);
    const TQkVObject& gauge = *set.GetObjectRecord(1);
    EXPECT_EQ(gauge.Font->lfHeight, 10);
    EXPECT_EQ(gauge.AnglePoints[2].X, UnsetAnglePoint);
    EXPECT_EQ(set.GetObjectRecord(2)->Name, "member line");
    EXPECT_EQ(set.GetObjectRecord(2)->ShapeHeight, 16);
    EXPECT_EQ(set.GetObjectRecord(3)->Name, "member box");
    EXPECT_TRUE(set.GetObjectRecord(3)->TextEditable);
}

// From 0x3C each record starts with the handle it had, which the reader
// skips: the objects are numbered afresh. Rulers store their font from 0x41
// and angle gauges from 0x4B; before, they take a default Arial.
TEST_F(VectorObjectStream, LaterVersionsAddTheOldHandleAndTheMeasuringFonts)
{
    // Before their font is stored, rulers come back at height 12 and gauges at height 10; once it
    // is stored, the Serif at -20 is read.
    const struct {
        uint8_t Version;
        TQkVObjKind Kind;
        int32_t Height;
        const char* Face;
    } cases[] = {{0x3C, qkvkRuler, 12, "Arial"}, {0x40, qkvkRuler, 12, "Arial"},  {0x41, qkvkRuler, -20, "Serif"},
                 {0x4A, qkvkAngle, 10, "Arial"}, {0x4B, qkvkAngle, -20, "Serif"}, {0x52, qkvkRuler, -20, "Serif"}};
    for (const auto& c : cases) {
        TBytes records;
        records.Int32(3);
        RecordOfVersion(records, c.Version, qkvkBox, "first", 7);
        // The handles 7, 3 and 12 are written, and the objects come back as 0, 1 and 2.
        RecordOfVersion(records, c.Version, c.Kind, "measure", 3);
        RecordOfVersion(records, c.Version, qkvkBox, "last", 12);
        TBytes stream;
        // In these versions the scale is a double rather than the Int32 of version '1'.
        stream.Byte('Q').Byte('K').Byte('V').Byte(c.Version).Int32(0).Double(1).Int32(0);
        stream.Append(Deflated(records.Data()));

        TQkVObjectSet set;
        const std::string version = "version " + std::to_string(c.Version);
        ASSERT_TRUE(Load(set, stream.Data())) << version;
        ASSERT_EQ(set.ObjectCount(), 3) << version;
        EXPECT_EQ(set.GetObjectRecord(0)->Name, "first") << version;
        EXPECT_EQ(set.GetObjectRecord(2)->Name, "last") << version;
        // The last record's X2 of 30 shows that the reader kept its place through the measuring
        // record's optional fields.
        EXPECT_EQ(set.GetObjectRecord(2)->X2, 30) << version;
        const TQkVObject& measure = *set.GetObjectRecord(1);
        EXPECT_EQ(measure.Kind, c.Kind) << version;
        ASSERT_TRUE(measure.Font) << version;
        EXPECT_EQ(measure.Font->lfHeight, c.Height) << version;
        EXPECT_EQ(measure.Font->lfFaceName, c.Face) << version;
    }
}

TEST_F(VectorObjectStream, SeventhVersionImagesCarryTheirAlphaRowsBottomUp)
{
    TQkBitmap image(4, 3, qk24RGB);
    TMemoryStream png;
    TBrelvixIO::CreateFromBitmap(&image)->SavePngToStream(png);
    std::vector<uint8_t> alphaRows;
    // Alpha rows are written bottom up, four bytes for the four pixels: the rows starting with 30,
    // 20 and 10 are rows 2, 1 and 0.
    for (uint8_t row : {30, 20, 10}) // rows 2, 1, 0
        alphaRows.insert(alphaRows.end(), {row, uint8_t(row + 1), 0, 0});
    const std::vector<uint8_t> alpha = Deflated(alphaRows);
    TBytes stream;
    // A version '7' header with one entry used once, followed by the image as PNG.
    stream.Byte('Q').Byte('K').Byte('V').Byte('7').Int32(0).Double(1).Int32(1).Int32(1).Append(StreamBytes(png));
    // The deflated alpha rows follow with their size in front, then the records, here an object
    // count of 0.
    stream.Int32(int32_t(alpha.size())).Append(alpha).Append(Deflated(TBytes().Int32(0).Data()));

    TQkVObjectSet set;
    ASSERT_TRUE(Load(set, stream.Data()));
    TQkBitmap* loaded = set.GetSharedBitmap(0);
    ASSERT_NE(loaded, nullptr);
    ASSERT_TRUE(loaded->HasAlphaChannel());
    // Row 0 gets the last block row, which starts with 10; row 2 gets the first, whose second byte
    // is 31.
    EXPECT_EQ(loaded->GetAlphaChannel()->GetScanline(0)[0], 10);
    EXPECT_EQ(loaded->GetAlphaChannel()->GetScanline(2)[1], 31);

    // Version '6' has no alpha block: the records follow the image.
    TBytes sixth;
    // The same image in version '6', where the records come right after the PNG.
    sixth.Byte('Q').Byte('K').Byte('V').Byte('6').Int32(0).Double(1).Int32(1).Int32(1).Append(StreamBytes(png));
    TBytes records;
    records.Int32(1);
    // '6' is below every optional field's version, so the record holds only the fields every
    // version has.
    RecordOfVersion(records, '6', qkvkBox, "box", 0);
    sixth.Append(Deflated(records.Data()));
    TQkVObjectSet older;
    ASSERT_TRUE(Load(older, sixth.Data()));
    ASSERT_NE(older.GetSharedBitmap(0), nullptr);
    EXPECT_FALSE(older.GetSharedBitmap(0)->HasAlphaChannel());
    ASSERT_EQ(older.ObjectCount(), 1);
    EXPECT_EQ(older.GetObjectRecord(0)->Name, "box");
}

TEST_F(VectorObjectStream, OnlyKnownSignaturesAndVersionsAreObjectStreams)
{
    const struct {
        const char* Head;
        bool Known;
    } cases[] = {{"QKV1", true},  {"QKV9", true},  {"QKVA", true},  {"QKVR", true},
                 {"QKVS", false}, {"QKV0", false}, {"QKX1", false}, {"QKV", false}};
    for (const auto& c : cases) {
        TMemoryStream stream;
        // Two bytes come before the signature, so the check has to start at the current position
        // and return to it.
        stream.WriteBuffer("xy", 2);
        stream.WriteBuffer(c.Head, int64_t(std::strlen(c.Head)));
        stream.SetPosition(2);
        EXPECT_EQ(IsObjectsStream(stream), c.Known) << c.Head;
        EXPECT_EQ(stream.Position(), 2) << c.Head;
        TQkVObjectSet set;
        // One object already in the set, which a refused stream must leave in place.
        set.AddObjectRecord(TQkVObject{});
        // Known heads are not loaded, because the stream holds nothing after the signature.
        if (!c.Known) {
            EXPECT_FALSE(LoadObjectsFromStream(set, stream, nullptr)) << c.Head;
        }
        EXPECT_EQ(set.ObjectCount(), 1) << c.Head;
    }
}

TEST_F(VectorObjectStream, DamagedStreamsFailAndChangeNothing)
{
    TQkVObjectSet source;
    FillWithEveryKind(source);
    const std::vector<uint8_t> whole = Saved(source);
    // A damaged stream may still load; when it does not, either by returning false or by throwing,
    // the set must keep the one object it had.
    const auto loadsOrFailsCleanly = [&](const std::vector<uint8_t>& bytes, const std::string& what) {
        TQkVObjectSet set;
        set.AddObjectRecord(TQkVObject{});
        try {
            if (Load(set, bytes))
                return;
        } catch (const Exception&) {}
        EXPECT_EQ(set.ObjectCount(), 1) << what;
    };
    // Cuts the stream at every third length, starting from 4.
    for (size_t keep = 4; keep < whole.size(); keep += 3)
        loadsOrFailsCleanly({whole.begin(), whole.begin() + std::ptrdiff_t(keep)}, "cut at " + std::to_string(keep));
    // Changes every fifth byte from offset 8, past the signature and size, by XOR with 0xA5.
    for (size_t at = 8; at < whole.size(); at += 5) {
        std::vector<uint8_t> flipped = whole;
        flipped[at] ^= 0xA5;
        loadsOrFailsCleanly(flipped, "flipped at " + std::to_string(at));
    }
}

TEST_F(VectorObjectStream, ImpossibleCountsAndUnknownClassesAreRefused)
{
    const auto header = [] {
        TBytes bytes;
        // A header in the newest version, with scale 1.0.
        bytes.Byte('Q').Byte('K').Byte('V').Byte('R').Int32(0).Double(1);
        return bytes;
    };
    TBytes negativeImages = header();
    // -1 where the image entry count goes.
    negativeImages.Int32(-1);
    TBytes negativeObjects = header();
    // No image entries, then a deflated object count of -5.
    negativeObjects.Int32(0).Append(Deflated(TBytes().Int32(-5).Data()));
    TBytes hugeText = header();
    TBytes record;
    // One box record in the newest layout that RecordOfVersion writes, whose name length is
    // 0x7FFFFFFF, far more than the bytes present.
    record.Int32(1).Int32(0).Int32(0).Int32(0).Int32(9).Int32(9).Byte(qkvkBox).Byte(0).Byte(0);
    record.Byte(0).Double(3).Int32(0).Int32(0).Int32(100).Byte(0).Byte(0).Byte(0).Int32(0x7FFFFFFF).Int32(1234);
    hugeText.Int32(0).Append(Deflated(record.Data()));
    TBytes nested;
    nested.Int32(1);
    // Forty levels of group records, each holding the next group as its one member.
    for (int depth = 0; depth < 40; ++depth) {
        nested.Int32(0).Int32(0).Int32(0).Int32(0).Int32(0).Byte(qkvkNone).Byte(0).Byte(0);
        nested.Byte(0).Double(3).Int32(0).Int32(0).Int32(100).Byte(0).Byte(0).Byte(0);
        nested.Text("").Int32(0).Int32(0).Byte(0).Int32(1).Int32(0).Byte(1).Byte(15).Int32(255).Byte(0).Byte(0).Int32(
            0);
        nested.Int32(1).Byte(1);
    }
    TBytes deep = header();
    deep.Int32(0).Append(Deflated(nested.Data()));

    TQkVObjectSet source;
    TQkVObject user;
    user.Kind = qkvkUserObject;
    user.UserObject = TQkVUserObjectHolder(std::make_unique<TStampObject>());
    source.AddObjectRecord(user);
    const std::vector<uint8_t> withUserObject = Saved(source);
    // Unregistered after saving, so the class name in this stream is unknown on load; the
    // fixture's destructor releases the classes again.
    ReleaseUserObjectClasses();

    const struct {
        std::vector<uint8_t> Bytes;
        const char* Message;
    } cases[] = {{negativeImages.Data(), "negative image count"},
                 {negativeObjects.Data(), "negative object count"},
                 {hugeText.Data(), "Stream read error"},
                 {deep.Data(), "nested too deeply"},
                 {withUserObject, "unknown class \"TStampObject\""}};
    for (const auto& c : cases) {
        TQkVObjectSet set;
        try {
            Load(set, c.Bytes);
            // Reached only if Load returned without throwing.
            ADD_FAILURE() << c.Message;
        } catch (const Exception& error) {
            // Each refusal is recognized by its message, matched as a substring.
            EXPECT_NE(std::string(error.Message()).find(c.Message), std::string::npos) << error.Message();
        }
        // A refused stream adds nothing to the set.
        EXPECT_EQ(set.ObjectCount(), 0) << c.Message;
    }
}

} // namespace
