/*
 * Saves and loads a view's vector objects alone, or as one combined stream: a 4-byte little-endian
 * offset, then the layers, then the objects at that offset. Loading reads into a separate object
 * set first and swaps it in with TakeObjects only after every part has been read, so a failed load
 * leaves the view's objects as they were. IsAllStream checks the same layout and then puts the
 * stream position back. The file helpers open the named file and pass it to either stream loader
 * through a member pointer.
 */
#include <memory>

#include "imaging/views/layers/QkLayerBytes.h"
#include "imaging/views/layers/QkLayersStream.h"
#include "imaging/views/vect/BrelvixVect.h"
#include "imaging/views/vect/QkVStream.h"
#include "platform/core/ByteReader.h"
#include "platform/core/Exceptions.h"

namespace {

// The combined stream starts with the object stream's offset from the
// combined stream's own start.
constexpr int64_t OffsetFieldSize = 4;

// The offset is read as a signed 32-bit value. It must be at least the field's own 4 bytes and
// must not point past the stream's end, so a negative or truncated value fails.
bool ReadOffset(TStream& stream, int64_t start, int64_t& offset)
{
    uint8_t field[OffsetFieldSize];
    if (stream.Read(field, OffsetFieldSize) != OffsetFieldSize)
        return false;
    offset = static_cast<int32_t>(LoadLe32(field));
    return offset >= OffsetFieldSize && start + offset <= stream.Size();
}

void WriteOffset(TStream& stream, int64_t offset)
{
    TQkByteWriter field;
    field.Int32(static_cast<int32_t>(offset));
    stream.WriteBuffer(field.Data().data(), OffsetFieldSize);
}

} // namespace

// The cast selects the TStream overload; without it this call would pick itself again.
void TBrelvixVect::SaveObjectsToStream(TMemoryStream& stream) { SaveObjectsToStream(static_cast<TStream&>(stream)); }

void TBrelvixVect::SaveObjectsToStream(TStream& stream)
{
    KeepTypedText();
    ::SaveObjectsToStream(objects_, stream);
}

bool TBrelvixVect::IsObjectsStream(TStream& stream) { return ::IsObjectsStream(stream); }

// A new set is read beside the template: it receives the template's image
// once the stream has been read whole.
bool TBrelvixVect::LoadObjectsInto(TStream& stream, TQkVObjectSet& set)
{
    set.Template() = objects_.Template();
    // The copied template drops its image index, which refers to objects_'s table and not the new
    // set's; the image is attached again once loading succeeds.
    set.Template().BitmapIndex = -1;
    try {
        if (!::LoadObjectsFromStream(set, stream, this))
            return false;
    } catch (const Exception&) {
        return false;
    }
    set.SetObjBitmap(qkvTemplate, objects_.GetSharedBitmap(objects_.Template().BitmapIndex));
    return true;
}

void TBrelvixVect::TakeObjects(TQkVObjectSet& loaded)
{
    if (!objects_.SwapObjects(loaded))
        return;
    RecomputeUnitFactors();
    Update();
}

bool TBrelvixVect::LoadObjectsFromStream(TStream& stream)
{
    TQkVObjectSet loaded;
    if (!LoadObjectsInto(stream, loaded))
        return false;
    TakeObjects(loaded);
    return true;
}

bool TBrelvixVect::LoadObjectsFromFile(const std::string& fileName)
{
    return LoadFromFile(fileName, &TBrelvixVect::LoadObjectsFromStream);
}

// An empty name loads nothing; a file that cannot be opened raises.
bool TBrelvixVect::LoadFromFile(const std::string& fileName, bool (TBrelvixVect::*load)(TStream&))
{
    if (fileName.empty())
        return false;
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    return (this->*load)(file);
}

void TBrelvixVect::SaveAllToStream(TMemoryStream& stream, int32_t imageFormat)
{
    const int64_t start = stream.Position();
    // A zero placeholder reserves the field until the layers are written and the real value is
    // known. Example: start 100 and layers taking 500 bytes put the objects at 604, so the field
    // is patched to 504.
    WriteOffset(stream, 0);
    SaveLayersToStream(stream, imageFormat);
    const int64_t objectsAt = stream.Position();
    stream.SetPosition(start);
    WriteOffset(stream, objectsAt - start);
    stream.SetPosition(objectsAt);
    SaveObjectsToStream(stream);
}

bool TBrelvixVect::IsAllStream(TStream& stream) { return ::IsAllStream(stream); }

bool IsAllStream(TStream& stream)
{
    const int64_t start = stream.Position();
    int64_t offset = 0;
    bool accepted = ReadOffset(stream, start, offset) && IsLayersStream(stream);
    if (accepted) {
        stream.SetPosition(start + offset);
        accepted = ::IsObjectsStream(stream);
    }
    // The position is put back whether the check passed or failed.
    stream.SetPosition(start);
    return accepted;
}

// The objects are read first, into a set of their own, so that the layers
// and the objects change together or not at all.
bool TBrelvixVect::LoadAllFromStream(TStream& stream)
{
    const int64_t start = stream.Position();
    int64_t offset = 0;
    if (!ReadOffset(stream, start, offset))
        return false;
    stream.SetPosition(start + offset);
    TQkVObjectSet loaded;
    if (!LoadObjectsInto(stream, loaded))
        return false;
    const int64_t end = stream.Position();
    // The layers start right after the offset field. The objects' end position was remembered, so
    // the stream finishes past the whole combined record.
    stream.SetPosition(start + OffsetFieldSize);
    if (!LoadLayersFromStream(stream))
        return false;
    stream.SetPosition(end);
    TakeObjects(loaded);
    return true;
}

bool TBrelvixVect::LoadAllFromFile(const std::string& fileName)
{
    return LoadFromFile(fileName, &TBrelvixVect::LoadAllFromStream);
}
