#pragma once
// What the view fuzz targets share: a windowless view of a 24 x 16 image on
// a headless desktop, made once per process after the library has started,
// and the bytes a save writes.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "imaging/core/QkStartup.h"
#include "imaging/core/bitmap/QkBaseBitmap.h"
#include "platform/backend/HeadlessBackend.h"
#include "platform/core/Streams.h"

template <class TView>
struct TFuzzView {
    THeadlessDesktop Desktop;
    std::unique_ptr<TView> View;

    // What installs itself before the library starts, and what needs the
    // started library, run around its start-up.
    explicit TFuzzView(const std::function<void()>& beforeStart = {}, const std::function<void()>& afterStart = {})
    {
        if (beforeStart)
            beforeStart();
        LibraryStaticInit();
        if (afterStart)
            afterStart();
        View = std::make_unique<TView>(nullptr);
        View->GetImageBitmap()->Allocate(24, 16, qk24RGB);
        View->Update();
    }
};

inline std::vector<uint8_t> SavedBytes(const std::function<void(TMemoryStream&)>& save)
{
    TMemoryStream stream;
    save(stream);
    const auto* bytes = static_cast<const uint8_t*>(stream.Memory());
    return {bytes, bytes + stream.Size()};
}
