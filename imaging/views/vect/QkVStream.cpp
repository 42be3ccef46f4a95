// The stream comes from files and the clipboard, so every count and length
// is checked before it is used: containers nest at most a few levels, lengths
// and counts are never negative, and everything is read piecewise so that a
// length the data does not back fails at the data's end instead of
// allocating it. Objects are read into a set of their own, which replaces
// the caller's only when the whole stream has been read.

#include "imaging/views/vect/QkVStream.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "imaging/core/support/QkStreamRoutines.h"
#include "imaging/formats/BrelvixIO.h"
#include "imaging/formats/zstreams/QkZStreams.h"
#include "imaging/views/layers/QkLayerBytes.h"
#include "imaging/views/vect/QkVObjectSet.h"
#include "imaging/views/vect/QkVUserObject.h"
#include "platform/core/ByteReader.h"
#include "platform/core/Exceptions.h"

namespace {

// Every stream opens with these three bytes; the version byte follows, then the total length at
// offset 4.
constexpr char VectorSignature[3] = {'Q', 'K', 'V'};
// Face names take this many bytes on disk whatever their length: at most 31 are written and the
// rest are zeros, so the reader stops at the first zero.
constexpr size_t FaceNameSize = 32;
// Groups below the top level may nest this deep; a group found at depth 16 is rejected before its
// members are read.
constexpr int MaxContainerDepth = 16;
// zlib's default level among stored, fastest, default and best.
constexpr int DefaultLevelIndex = 2;

// The version is one byte, compared as a character from '1' up to the current version; the same
// byte later decides which optional fields are read.
bool KnownVersion(uint8_t version) { return version >= '1' && version <= uint8_t(QkvCurrentVersion); }

[[noreturn]] void Damaged(const std::string& what) { throw EReadError("Damaged vector object stream: " + what); }

class TFieldWriter {
public:
    // Fields go straight to the stream, each in the order the reader expects it.
    explicit TFieldWriter(TStream& stream) : stream_(stream) {}

    void Byte(uint8_t value) { stream_.WriteBuffer(&value, 1); }
    void Flag(bool value) { Byte(value ? 1 : 0); }
    // Integers and doubles take their byte layout from TQkByteWriter, so they match what the
    // shared byte reader decodes.
    void Int32(int32_t value)
    {
        TQkByteWriter field;
        field.Int32(value);
        Put(field);
    }
    void Double(double value)
    {
        TQkByteWriter field;
        field.Double(value);
        Put(field);
    }
    void Bytes(const void* data, size_t count) { stream_.WriteBuffer(data, int64_t(count)); }
    // An absent text is written as length 0, so it reads back as an empty string rather than as no
    // text.
    void Text(const std::optional<std::string>& text)
    {
        Int32(text ? int32_t(text->size()) : 0);
        if (text)
            Bytes(text->data(), text->size());
    }
    // A present flag, five 32-bit fields, eight bytes, then the fixed-size face; Font on the
    // reading side consumes them in this same order.
    void Font(const std::optional<TLogFont>& font)
    {
        Flag(font.has_value());
        if (!font)
            return;
        for (const int32_t value :
             {font->lfHeight, font->lfWidth, font->lfEscapement, font->lfOrientation, font->lfWeight})
            Int32(value);
        for (const uint8_t value :
             {font->lfItalic, font->lfUnderline, font->lfStrikeOut, font->lfCharSet, font->lfOutPrecision,
              font->lfClipPrecision, font->lfQuality, font->lfPitchAndFamily})
            Byte(value);
        char face[FaceNameSize] = {};
        std::memcpy(face, font->lfFaceName.data(), std::min(font->lfFaceName.size(), FaceNameSize - 1));
        Bytes(face, FaceNameSize);
    }

private:
    void Put(TQkByteWriter& field) { Bytes(field.Data().data(), field.Data().size()); }

    TStream& stream_;
};

// The object stream's own fields over the shared reader; a short stream
// raises the stream's read error, as a stream's ReadBuffer does.
class TFieldReader {
public:
    explicit TFieldReader(TStream& stream) : in_(stream) {}

    // Each read is checked at once, so the first field past the end throws instead of leaving
    // later fields filled with nothing.
    uint8_t Byte() { return Checked(in_.U8()); }
    bool Flag() { return Byte() != 0; }
    int32_t Int32() { return Checked(in_.I32()); }
    // A negative count or length is rejected here, so callers can cast it to size_t and loop over
    // it; zero passes and means nothing follows.
    int32_t Count(const char* what)
    {
        const int32_t count = Int32();
        if (count < 0)
            Damaged(std::string("negative ") + what);
        return count;
    }
    double Double() { return Checked(in_.F64()); }
    std::vector<uint8_t> Bytes(size_t count)
    {
        // A count from damaged data fails before a buffer that large is made.
        std::vector<uint8_t> bytes(size_t(std::clamp<int64_t>(in_.Remaining(), 0, int64_t(count))));
        in_.Read(bytes.data(), int64_t(count));
        // If the reader ran short, Checked throws rather than returning a partly filled buffer.
        return Checked(std::move(bytes));
    }
    std::string Text()
    {
        const std::vector<uint8_t> bytes = Bytes(size_t(Count("text length")));
        return {bytes.begin(), bytes.end()};
    }
    std::optional<TLogFont> Font()
    {
        // A false flag means the object had no font of its own; ReadRuler and ReadAngle then
        // supply one.
        if (!Flag())
            return std::nullopt;
        TLogFont font;
        for (int32_t* field : {&font.lfHeight, &font.lfWidth, &font.lfEscapement, &font.lfOrientation, &font.lfWeight})
            *field = Int32();
        for (uint8_t* field : {&font.lfItalic, &font.lfUnderline, &font.lfStrikeOut, &font.lfCharSet,
                               &font.lfOutPrecision, &font.lfClipPrecision, &font.lfQuality, &font.lfPitchAndFamily})
            *field = Byte();
        const std::vector<uint8_t> face = Bytes(FaceNameSize);
        // The face ends at the first zero byte, or after all 32 when there is none.
        font.lfFaceName.assign(face.begin(), std::find(face.begin(), face.end(), 0));
        return font;
    }

private:
    template <class T>
    T Checked(T value)
    {
        if (in_.Failed())
            throw EReadError("Stream read error");
        return value;
    }

    TStreamByteReader in_;
};

// ---- Writing ----

void WriteCommonFields(TFieldWriter& out, const TQkVObject& record, int32_t hobj)
{
    // Field order here must stay in step with ReadCommonFields, which reads each newer field only
    // when the stream's version reaches its code.
    out.Int32(hobj);
    for (const int32_t value : {record.X1, record.Y1, record.X2, record.Y2})
        out.Int32(value);
    out.Byte(record.Kind);
    out.Flag(record.KeepAspect);
    out.Byte(record.BlendOperation);
    out.Flag(record.SoftShadow.Enabled);
    out.Double(record.SoftShadow.Radius);
    out.Int32(record.SoftShadow.OffsetX);
    out.Int32(record.SoftShadow.OffsetY);
    out.Int32(record.SoftShadow.Intensity);
    // Exactly three colour channels are written, matching the three bytes the reader fills.
    out.Bytes(record.SoftShadow.ShadowColor.data(), 3);
    out.Text(record.Name);
    out.Int32(record.Tag);
    out.Int32(int32_t(record.PenColor));
    out.Byte(record.PenStyle);
    out.Int32(record.PenWidth);
    out.Int32(int32_t(record.BrushColor));
    out.Byte(record.BrushStyle);
    out.Byte(record.Flags);
    out.Int32(record.Transparency);
    out.Flag(record.AndFill);
    out.Byte(record.FontQuality);
    // The length precedes the bytes, so the reader takes them as one counted block.
    out.Int32(record.UserDataLen());
    out.Bytes(record.UserData.data(), record.UserData.size());
}

void WriteLineText(TFieldWriter& out, const TQkVObject& record)
{
    out.Byte(record.TextAlign);
    out.Flag(record.TextAutoSize);
    out.Text(record.Text);
    out.Font(record.Font);
    // Curve points are fractions of the object's box, not pixels; DrawCurveText scales them by the
    // box's width and height.
    out.Int32(record.CurvePointCount());
    for (const TQkVCurvePoint& point : record.CurvePoints) {
        out.Double(point.x);
        out.Double(point.y);
    }
    // The angle follows only when there are points; ReadLineText reads it under the same condition
    // and sets -10 otherwise.
    if (!record.CurvePoints.empty())
        out.Int32(record.CurveTextAngle);
}

void WriteMemo(TFieldWriter& out, const TQkVObject& record)
{
    out.Text(record.Text);
    out.Font(record.Font);
    out.Flag(record.CharRuns.has_value());
    if (record.CharRuns) {
        // One value per byte of the text, padded with zeros when there are fewer runs than bytes,
        // so the reader, which takes one per byte, stays aligned.
        const size_t length = record.Text ? record.Text->size() : 0;
        for (size_t i = 0; i < length; ++i)
            out.Int32(i < record.CharRuns->size() ? (*record.CharRuns)[i] : 0);
    }
    out.Int32(int32_t(record.FontRuns.size()));
    // Each format run is written as its raw fixed-size record.
    for (const TQkFormatRunRecord& run : record.FontRuns)
        out.Bytes(run.data(), run.size());
    out.Flag(record.MemoSingleFormat);
    out.Flag(record.TextAutoSize);
    out.Int32(record.MemoLineSpacing);
    out.Int32(int32_t(record.MemoBorderColor));
    out.Byte(record.MemoBorderStyle);
    out.Byte(record.TextAlign);
    out.Int32(record.MemoFixedCharHeight);
    out.Flag(record.MemoHasBitmap);
    if (record.MemoHasBitmap) {
        out.Int32(record.BitmapIndex);
        out.Flag(record.BitmapBorder);
    }
    for (const double margin : record.MemoMargins)
        out.Double(margin);
    out.Byte(record.MemoCharBackStyle);
}

// Each block is chosen by kind, several can apply to one record, and their order must match
// ReadKindFields.
void WriteKindFields(TFieldWriter& out, TStream& stream, const TQkVObject& record)
{
    const TQkVObjKind kind = record.Kind;
    if (kind == qkvkLabelLine) {
        out.Int32(int32_t(record.LabelBrushColor));
        out.Byte(record.LabelBrushStyle);
        out.Byte(record.LabelPosition);
        out.Byte(record.LabelBorder);
    }
    if (HasArrowShapes(kind)) {
        out.Byte(record.BeginShape);
        out.Byte(record.EndShape);
        out.Int32(record.ShapeWidth);
        out.Int32(record.ShapeHeight);
    }
    if (kind == qkvkArc) {
        out.Double(record.BeginAngle);
        out.Double(record.EndAngle);
    }
    if (kind == qkvkBitmap) {
        out.Int32(record.BitmapIndex);
        out.Flag(record.BitmapBorder);
        out.Text(record.Text);
    }
    if (HasLineText(kind))
        WriteLineText(out, record);
    if (kind == qkvkMemo)
        WriteMemo(out, record);
    // Written for every kind, between the text blocks and the ruler block.
    out.Flag(record.TextEditable);
    if (kind == qkvkRuler) {
        out.Byte(record.RulerUnit);
        out.Byte(record.RulerType);
        out.Font(record.Font);
    }
    if (kind == qkvkPolyline) {
        out.Int32(record.PointCount());
        for (const TPoint& point : record.Points) {
            out.Int32(point.X);
            out.Int32(point.Y);
        }
        for (const int32_t value : {record.BaseX1, record.BaseY1, record.BaseX2, record.BaseY2})
            out.Int32(value);
        out.Flag(record.Closed);
    }
    if (kind == qkvkAngle) {
        for (const TPoint& point : record.AnglePoints) {
            out.Int32(point.X);
            out.Int32(point.Y);
        }
        out.Font(record.Font);
    }
    if (kind == qkvkUserObject) {
        out.Flag(bool(record.UserObject));
        if (record.UserObject) {
            // The class name lets the reader create the matching class; the object's own data
            // follows with no length in front.
            WriteStringToStream(stream, GetUserObjectClassName(*record.UserObject.get()));
            record.UserObject->SaveToStream(stream);
        }
    }
}

void WriteObjectRecord(TStream& stream, TQkVObjectSet& set, int32_t hobj)
{
    TFieldWriter out(stream);
    const TQkVObject& record = *set.GetObjectRecord(hobj);
    WriteCommonFields(out, record, hobj);
    WriteKindFields(out, stream, record);
}

// Shared images are written before the compressed object records, each preceded by its use count,
// so the reader knows which indices hold an image.
void WriteSharedBitmaps(TFieldWriter& out, TStream& stream, TQkVObjectSet& set)
{
    const auto& table = set.SharedBitmaps();
    out.Int32(int32_t(table.size()));
    for (size_t index = 0; index < table.size(); ++index) {
        // The template's own use of its image is not counted: with UseCount 1 on the template's
        // index, 0 is written and no image data follows.
        const bool templateEntry = int32_t(index) == set.Template().BitmapIndex;
        const int32_t count = table[index].UseCount - (templateEntry ? 1 : 0);
        out.Int32(count);
        if (count <= 0)
            continue;
        const auto io = TBrelvixIO::CreateFromBitmap(table[index].Bitmap.get());
        io->SavePngToStream(stream);
        // A failed encode ends the whole save with a write error.
        if (io->Aborting())
            throw EWriteError("Cannot write an image of the vector objects");
    }
}

// ---- Reading ----

struct TReadContext {
    // The raw or decompressing stream the fields come from; In reads through it, and a few readers
    // use it directly for data with its own framing.
    TStream& Stream;
    TFieldReader In;
    uint8_t Version;
    TQkVObjectSet& Set;
    const TQkVObject& Template; // the view's, whose font old rulers and gauges take
    TBrelvixVect* Owner;

    // Has(0x3D) is true for any version byte of 0x3D or more; each optional field is read only
    // when its code is reached, else a default is set.
    bool Has(uint8_t code) const { return Version >= code; }
};

TLogFont ArialOfHeight(const TQkVObject& templateRecord, int32_t height)
{
    // The template's font with only its height and face replaced, or a default font when the
    // template has none.
    TLogFont font = templateRecord.Font.value_or(TLogFont{});
    font.lfHeight = height;
    font.lfFaceName = "Arial";
    return font;
}

void ReadCommonFields(TReadContext& c, TQkVObject& record)
{
    if (c.Has(0x3C))
        c.In.Int32(); // the handle the object had when written
    for (int32_t* value : {&record.X1, &record.Y1, &record.X2, &record.Y2})
        *value = c.In.Int32();
    record.Kind = TQkVObjKind(c.In.Byte());
    record.KeepAspect = c.Has(0x4D) && c.In.Flag();
    record.BlendOperation = c.Has(0x52) ? c.In.Byte() : 0;
    // Defaults for streams older than the shadow fields; later fields overwrite them piece by
    // piece as the version allows.
    record.SoftShadow = {false, 3.0, 2, 2, 100, {0, 0, 0}};
    if (c.Has(0x3D)) {
        record.SoftShadow.Enabled = c.In.Flag();
        record.SoftShadow.Radius = c.In.Double();
        record.SoftShadow.OffsetX = c.In.Int32();
        record.SoftShadow.OffsetY = c.In.Int32();
    }
    if (c.Has(0x4F)) {
        record.SoftShadow.Intensity = c.In.Int32();
        for (uint8_t& channel : record.SoftShadow.ShadowColor)
            channel = c.In.Byte();
    }
    record.Name = c.In.Text();
    record.Tag = c.In.Int32();
    record.PenColor = TColor(c.In.Int32());
    record.PenStyle = c.In.Byte();
    record.PenWidth = c.In.Int32();
    record.BrushColor = TColor(c.In.Int32());
    record.BrushStyle = c.In.Byte();
    record.Flags = c.In.Byte();
    // Streams without the field give objects 255, which the painter uses as full opacity.
    record.Transparency = c.Has(0x3D) ? c.In.Int32() : 255;
    record.AndFill = c.Has(0x40) && c.In.Flag();
    record.FontQuality = c.Has(0x51) ? c.In.Byte() : 0;
    // Before 0x49 the record carries no user data at all.
    if (c.Has(0x49))
        record.UserData = c.In.Bytes(size_t(c.In.Count("user data length")));
}

void ReadLineText(TReadContext& c, TQkVObject& record)
{
    record.TextAlign = c.Has(0x34) ? c.In.Byte() : 0;
    record.TextAutoSize = c.Has(0x39) && c.In.Flag();
    record.Text = c.In.Text();
    record.Font = c.In.Font();
    // Without curve points no angle is stored and -10 is set, the value DrawCurveText takes as
    // following each segment's direction.
    const int32_t count = c.Has(0x3F) ? c.In.Count("curve point count") : 0;
    for (int32_t i = 0; i < count; ++i) {
        const double x = c.In.Double();
        record.CurvePoints.push_back({x, c.In.Double()});
    }
    record.CurveTextAngle = count > 0 ? c.In.Int32() : -10;
}

void ReadMemo(TReadContext& c, TQkVObject& record)
{
    record.Text = c.In.Text();
    record.Font = c.In.Font();
    // Before 0x43 the runs are always present with no flag; from 0x43 on a flag says whether they
    // follow.
    if (!c.Has(0x43) || c.In.Flag()) {
        std::vector<int32_t> runs;
        for (size_t i = 0; i < record.Text->size(); ++i)
            runs.push_back(c.In.Int32());
        // A trailing 0 is appended, so loaded runs hold one entry more than the text has bytes.
        runs.push_back(0);
        record.CharRuns = std::move(runs);
    }
    const int32_t runCount = c.In.Count("format run count");
    for (int32_t i = 0; i < runCount; ++i) {
        TQkFormatRunRecord run;
        // Read through the stream's ReadBuffer rather than the field reader, so a short stream
        // fails with the stream's own error.
        c.Stream.ReadBuffer(run.data(), int64_t(run.size()));
        record.FontRuns.push_back(run);
    }
    record.MemoSingleFormat = c.In.Flag();
    record.TextAutoSize = c.In.Flag();
    record.MemoLineSpacing = c.In.Int32();
    record.MemoBorderColor = TColor(c.In.Int32());
    record.MemoBorderStyle = c.In.Byte();
    record.TextAlign = c.In.Byte();
    record.MemoFixedCharHeight = c.In.Int32();
    record.MemoHasBitmap = c.Has(0x49) && c.In.Flag();
    if (record.MemoHasBitmap) {
        record.BitmapIndex = c.In.Int32();
        record.BitmapBorder = c.Has(0x42) && c.In.Flag();
    }
    if (c.Has(0x48))
        for (double& margin : record.MemoMargins)
            margin = c.In.Double();
    record.MemoCharBackStyle = c.Has(0x4C) ? c.In.Byte() : 0;
}

void ReadUserObject(TReadContext& c, TQkVObject& record)
{
    // Older streams, and records flagged as having none, leave the record without a user object.
    if (!c.Has(0x4E) || !c.In.Flag())
        return;
    std::string className;
    ReadStringFromStream(c.Stream, className);
    std::unique_ptr<TQkVUserObject> object = CreateUserObjectByClassName(className);
    // The object's own data has no length, so nothing after it can be found.
    if (!object)
        throw EReadError("The vector objects hold an object of the unknown class \"" + className + "\"");
    // The owner is set and Attached called before the object reads its own data.
    object->Owner = c.Owner;
    object->Attached();
    object->LoadFromStream(c.Stream);
    record.UserObject = TQkVUserObjectHolder(std::move(object));
}

void ReadRuler(TReadContext& c, TQkVObject& record)
{
    if (c.Has(0x35)) {
        record.RulerUnit = TQkUnits(c.In.Byte());
        record.RulerType = c.In.Byte();
    }
    if (c.Has(0x41))
        record.Font = c.In.Font();
    if (!record.Font)
        record.Font = ArialOfHeight(c.Template, 12);
}

void ReadPolyline(TReadContext& c, TQkVObject& record)
{
    if (!c.Has(0x38))
        return;
    const int32_t count = c.In.Count("point count");
    for (int32_t i = 0; i < count; ++i) {
        const int32_t x = c.In.Int32();
        record.Points.push_back({x, c.In.Int32()});
    }
    for (int32_t* value : {&record.BaseX1, &record.BaseY1, &record.BaseX2, &record.BaseY2})
        *value = c.In.Int32();
    record.Closed = c.Has(0x3B) && c.In.Flag();
}

void ReadAngle(TReadContext& c, TQkVObject& record)
{
    for (TPoint& point : record.AnglePoints)
        point = c.Has(0x3A) ? TPoint{c.In.Int32(), c.In.Int32()} : TPoint{UnsetAnglePoint, UnsetAnglePoint};
    if (c.Has(0x4B))
        record.Font = c.In.Font();
    if (!record.Font)
        record.Font = ArialOfHeight(c.Template, 10);
}

void ReadKindFields(TReadContext& c, TQkVObject& record)
{
    const TQkVObjKind kind = record.Kind;
    if (kind == qkvkLabelLine) {
        record.LabelBrushColor = TColor(c.In.Int32());
        record.LabelBrushStyle = c.In.Byte();
        record.LabelPosition = c.In.Byte();
        record.LabelBorder = c.Has(0x50) ? c.In.Byte() : 0;
    }
    if (HasArrowShapes(kind)) {
        record.BeginShape = c.In.Byte();
        record.EndShape = c.In.Byte();
        record.ShapeWidth = c.In.Int32();
        record.ShapeHeight = c.In.Int32();
    }
    if (kind == qkvkArc) {
        record.BeginAngle = c.In.Double();
        record.EndAngle = c.In.Double();
    }
    if (kind == qkvkBitmap) {
        record.BitmapIndex = c.In.Int32();
        record.BitmapBorder = c.Has(0x42) && c.In.Flag();
        if (c.Has(0x46))
            record.Text = c.In.Text();
    }
    if (HasLineText(kind))
        ReadLineText(c, record);
    if (kind == qkvkMemo)
        ReadMemo(c, record);
    // Read for every kind after the memo block; streams before 0x4A default to editable.
    record.TextEditable = !c.Has(0x4A) || c.In.Flag();
    if (kind == qkvkRuler)
        ReadRuler(c, record);
    if (kind == qkvkPolyline)
        ReadPolyline(c, record);
    if (kind == qkvkAngle)
        ReadAngle(c, record);
    if (kind == qkvkUserObject)
        ReadUserObject(c, record);
}

int32_t ReadObjectRecord(TReadContext& c, bool withBitmaps, int depth);

void ReadContainerMembers(TReadContext& c, int32_t members, int depth)
{
    // The top level is depth 0: a group at depth 15 still reads its members at depth 16, and a
    // group found there fails.
    if (depth >= MaxContainerDepth)
        Damaged("object groups nested too deeply");
    for (int32_t i = 0; i < members; ++i)
        ReadObjectRecord(c, true, depth + 1);
}

int32_t ReadObjectRecord(TReadContext& c, bool withBitmaps, int depth)
{
    TQkVObject record;
    ReadCommonFields(c, record);
    // A group's member count sits between its common fields and its kind fields, so it is read
    // before ReadKindFields.
    const int32_t members = record.Kind == qkvkNone ? c.In.Count("group member count") : 0;
    ReadKindFields(c, record);
    // The group itself is not stored; its members are added to the set one by one and no handle is
    // returned for it.
    if (record.Kind == qkvkNone) {
        ReadContainerMembers(c, members, depth);
        return qkvNoObject;
    }
    // Without images, bitmap and memo records are left with index -1, pointing at no image.
    if (!withBitmaps && (record.Kind == qkvkBitmap || record.Kind == qkvkMemo))
        record.BitmapIndex = -1;
    // The user data bytes are taken out before adding and placed on the stored record afterwards;
    // the stored user object gets the reading view as owner.
    std::vector<uint8_t> userData = std::move(record.UserData);
    const int32_t handle = c.Set.AddObjectRecord(record);
    c.Set.GetObjectRecord(handle)->UserData = std::move(userData);
    if (TQkVObject* added = c.Set.GetObjectRecord(handle); added->UserObject)
        added->UserObject->Owner = c.Owner;
    return handle;
}

// Rows of the alpha channel, deflated, from the last row up to the first.
void ReadAlphaBlock(TReadContext& c, TQkBitmap& image)
{
    const int32_t length = c.In.Count("alpha block length");
    // A zero length means the image has no alpha block to restore.
    if (length == 0)
        return;
    const std::vector<uint8_t> packed = c.In.Bytes(size_t(length));
    TQkBitmap* alpha = image.GetAlphaChannel();
    const size_t rowLen = size_t(alpha->GetRowLen());
    const size_t wanted = rowLen * size_t(alpha->GetHeight());
    const std::vector<uint8_t> rows = InflateBlock(packed.data(), packed.size(), wanted, wanted);
    if (rows.size() < wanted)
        Damaged("alpha block shorter than its image");
    // Rows are stored bottom-up: with a height of 3, stored row 0 goes to scanline 2 and row 2 to
    // scanline 0.
    for (int32_t y = alpha->GetHeight() - 1, row = 0; y >= 0; --y, ++row)
        std::memcpy(alpha->GetScanline(y), rows.data() + size_t(row) * rowLen, rowLen);
}

std::unique_ptr<TQkBitmap> ReadImage(TReadContext& c)
{
    auto image = std::make_unique<TQkBitmap>();
    const auto io = TBrelvixIO::CreateFromBitmap(image.get());
    // Streams of version '1' and '2' hold BMP images, later ones PNG.
    if (c.Version <= '2')
        io->LoadBmpFromStream(c.Stream);
    else
        io->LoadPngFromStream(c.Stream);
    if (io->Aborting())
        Damaged("unreadable image");
    return image;
}

void ReadSharedBitmaps(TReadContext& c)
{
    const int32_t count = c.In.Count("image count");
    // Entries are made as they are read, so a count the data does not back
    // fails at the data's end.
    std::vector<std::unique_ptr<TQkBitmap>> images;
    for (int32_t index = 0; index < count; ++index) {
        // A count of 0 or less marks an index with no image; a null entry keeps later images at
        // their stored indices.
        if (c.In.Int32() <= 0) {
            images.emplace_back();
            continue;
        }
        images.push_back(ReadImage(c));
        // Only versions 0x37 through 0x3C carry a separate alpha block after each image.
        if (c.Version >= 0x37 && c.Version <= 0x3C)
            ReadAlphaBlock(c, *images.back());
    }
    // The set's table is sized and filled only once every entry has been read.
    c.Set.ResetSharedBitmaps(images.size());
    for (size_t index = 0; index < images.size(); ++index)
        c.Set.PutSharedBitmap(int32_t(index), std::move(images[index]));
}

} // namespace

void SaveObjectsToStream(TQkVObjectSet& set, TStream& stream)
{
    set.PackSharedBitmaps();
    const int64_t start = stream.Position();
    TFieldWriter out(stream);
    out.Bytes(VectorSignature, sizeof VectorSignature);
    out.Byte(uint8_t(QkvCurrentVersion));
    // Patched at the end with the byte count from the signature to the end of the compressed
    // block, header included.
    out.Int32(0); // the total length, known at the end
    out.Double(set.MeasureScale);
    // Images go out uncompressed; only the object records pass through the compression stream.
    WriteSharedBitmaps(out, stream, set);
    {
        // The block scope ends the compression stream before the end position is read, so the
        // length covers every compressed byte.
        TZCompressionStream packed(stream, DefaultLevelIndex);
        TFieldWriter(packed).Int32(int32_t(set.ZOrder().size()));
        for (const int32_t handle : set.ZOrder())
            WriteObjectRecord(packed, set, handle);
        packed.Finish();
    }
    // Example: a stream starting at 100 and ending at 1100 stores 1000 at offset 104, then the
    // position returns to 1100 so later writes follow the objects.
    const int64_t end = stream.Position();
    stream.SetPosition(start + 4);
    out.Int32(int32_t(end - start));
    stream.SetPosition(end);
}

bool IsObjectsStream(TStream& stream)
{
    // The position is restored whether or not the check passes, so the header can be read again.
    const int64_t start = stream.Position();
    uint8_t head[4] = {};
    // A stream with fewer than four bytes left fails the first test before any comparison.
    const bool known = stream.Read(head, 4) == 4 && std::memcmp(head, VectorSignature, sizeof VectorSignature) == 0 &&
        KnownVersion(head[3]);
    stream.SetPosition(start);
    return known;
}

bool LoadObjectsFromStream(TQkVObjectSet& set, TStream& stream, TBrelvixVect* owner)
{
    // An unrecognised stream leaves both the set and the stream position unchanged.
    if (!IsObjectsStream(stream))
        return false;
    uint8_t head[4];
    stream.ReadBuffer(head, 4);
    // Everything is read into a fresh set, so a throw anywhere leaves the caller's objects as they
    // were.
    TQkVObjectSet loaded;
    TReadContext header{stream, TFieldReader(stream), head[3], loaded, set.Template(), owner};
    // The stored length is read past and not checked.
    header.In.Int32(); // the total length
    // Version '1' stored the scale as an integer.
    loaded.MeasureScale = header.Version == '1' ? double(header.In.Int32()) : header.In.Double();
    ReadSharedBitmaps(header);
    {
        // Records are read through a decompressing stream over the same data, right after the
        // shared images.
        TZDecompressionStream packed(stream);
        TReadContext records{packed, TFieldReader(packed), head[3], loaded, set.Template(), owner};
        const int32_t count = records.In.Count("object count");
        for (int32_t i = 0; i < count; ++i)
            ReadObjectRecord(records, true, 0);
    }
    // The loaded set's template takes the caller's template image, looked up before the swap while
    // the caller's table still holds it.
    if (TQkBitmap* templateImage = set.GetSharedBitmap(set.Template().BitmapIndex))
        loaded.SetObjBitmap(qkvTemplate, templateImage);
    // Only now, with every record read, are the caller's objects replaced.
    set.SwapObjects(loaded);
    return true;
}
