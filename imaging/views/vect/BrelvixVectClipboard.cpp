// Objects travel through the clipboard as an object stream in the
// "BRELVIX VECT" format. What comes back from the clipboard is read like any
// stream from outside: whole or not at all.

#include <vector>

#include "imaging/views/vect/BrelvixVect.h"
#include "imaging/views/vect/QkVStartup.h"
#include "imaging/views/vect/QkVStream.h"
#include "platform/core/Streams.h"
#include "platform/ui/Clipboard.h"

bool TBrelvixVect::CopyObjectsToClipboard()
{
    KeepTypedText();
    TQkVObjectSet copied;
    const std::vector<int32_t>& chosen = objects_.Selection().empty() ? objects_.ZOrder() : objects_.Selection();
    for (const int32_t hobj : chosen)
        CopyRecordBetweenSets(*GetObjectRecord(hobj), objects_, copied);
    TMemoryStream stream;
    ::SaveObjectsToStream(copied, stream);
    const auto* bytes = static_cast<const uint8_t*>(stream.Memory());
    // A copy replaces the whole clipboard: an earlier copy's text must not be pasted beside the objects.
    Clipboard()->SetAsText("");
    return Clipboard()->SetFormatData(VectClipboardFormat, {bytes, bytes + stream.Size()});
}

bool TBrelvixVect::PasteObjectsFromClipboard()
{
    const std::vector<uint8_t> bytes = Clipboard()->FormatData(VectClipboardFormat);
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    stream.SetPosition(0);
    return PasteObjectsFromStream(stream);
}

bool TBrelvixVect::PasteObjectsFromStream(TStream& stream)
{
    TQkVObjectSet pasted;
    if (!LoadObjectsInto(stream, pasted))
        return false;
    SaveUndoAuto();
    objects_.Selection().clear();
    for (const int32_t hobj : pasted.ZOrder())
        objects_.Selection().push_back(AddCopyOf(*pasted.GetObjectRecord(hobj), pasted));
    FireSelectObject();
    DoVectorialChanged();
    Update();
    return true;
}
