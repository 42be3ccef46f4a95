#pragma once
// The stores an image can keep its picture in, as a load meets them: an
// image view's picture at its defaults (a platform TBitmap) or in the view's
// own store, and a caller's bitmap in memory, in a temporary file or in a
// platform TBitmap; and the component that loads into each.

#include <memory>

#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/formats/BrelvixIO.h"
#include "imaging/views/BrelvixView.h"

namespace image_stores {

enum class TStore { ViewAtItsDefaults, ViewWithItsOwnStore, ImageInMemory, FileStore, TBitmapStore };

inline constexpr TStore Stores[] = {TStore::ViewAtItsDefaults, TStore::ViewWithItsOwnStore, TStore::ImageInMemory,
                                    TStore::FileStore, TStore::TBitmapStore};

inline const char* StoreName(TStore store)
{
    switch (store) {
    case TStore::ViewAtItsDefaults: return "a view at its defaults";
    case TStore::ViewWithItsOwnStore: return "a view with its own store";
    case TStore::ImageInMemory: return "an image in memory";
    case TStore::FileStore: return "an image in a file store";
    case TStore::TBitmapStore: return "an image in a platform bitmap";
    }
    return "";
}

// The component of a store: the view's own, or one made for a caller's
// bitmap in that store, which it keeps until the next store is opened.
class TStoreComponent {
public:
    explicit TStoreComponent(TBrelvixView& view) : view_(view) {}

    TBrelvixIO& Open(TStore store, bool asynchronous)
    {
        TBrelvixIO* io = nullptr;
        if (InView(store)) {
            view_.SetLegacyBitmap(store == TStore::ViewAtItsDefaults);
            io = &view_.GetIO();
        } else {
            image_ = std::make_unique<TQkBitmap>();
            image_->SetLocation(store == TStore::FileStore          ? qkFile
                                    : store == TStore::TBitmapStore ? qkTBitmap
                                                                    : qkMemory);
            // A file store holds even a small picture.
            image_->SetMemoryThreshold(store == TStore::FileStore ? 0 : image_->MemoryThreshold());
            io_ = TBrelvixIO::CreateFromBitmap(image_.get());
            io = io_.get();
        }
        io->SetAsynchronous(asynchronous);
        io->OnProgress = nullptr;
        return *io;
    }

    // The image the store's component loads into.
    TQkBitmap& Image(TStore store) { return InView(store) ? *view_.GetImageBitmap() : *image_; }

private:
    static bool InView(TStore store)
    {
        return store == TStore::ViewAtItsDefaults || store == TStore::ViewWithItsOwnStore;
    }

    TBrelvixView& view_;
    std::unique_ptr<TQkBitmap> image_;
    std::unique_ptr<TBrelvixIO> io_;
};

} // namespace image_stores
