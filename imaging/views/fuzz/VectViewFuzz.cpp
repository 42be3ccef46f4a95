// libFuzzer target: a first byte choosing the load (even: layers and objects
// together, odd: pasted objects), then the stream. Any input loads, or is
// refused with the view's layers and objects as they were.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "imaging/formats/fuzz/FuzzStart.h"
#include "imaging/views/BrelvixViewStartup.h"
#include "imaging/views/fuzz/FuzzView.h"
#include "imaging/views/fuzz/VectHeapShare.h"
#include "imaging/views/vect/BrelvixVect.h"
#include "platform/core/fuzz/FuzzHeapCap.h"

namespace {

std::vector<uint8_t> SavedObjects(TBrelvixVect& view)
{
    return SavedBytes([&view](TMemoryStream& stream) { view.SaveObjectsToStream(stream); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TFuzzView<TBrelvixVect> fuzz(InstallBrelvixViewStartup, [] { StartFormatsForFuzzing(1 << 20); });
    // The layers' images may be in any format.
    const TFuzzHeapCap cap(size, std::max(VectHeapShare, LargestReaderHeapShare));
    if (size == 0)
        return 0;
    TBrelvixVect& view = *fuzz.View;
    view.RemoveAllObjects();
    const std::vector<uint8_t> before = SavedObjects(view);
    const int32_t layers = view.GetLayerCount();
    TMemoryStream input;
    input.WriteBuffer(data + 1, static_cast<int64_t>(size - 1));
    input.SetPosition(0);
    const bool loaded = data[0] % 2 == 0 ? view.LoadAllFromStream(input) : view.PasteObjectsFromStream(input);
    if (!loaded && (SavedObjects(view) != before || view.GetLayerCount() != layers))
        std::abort();
    return 0;
}
