// A layer showing a bitmap that belongs to someone else, and its way back
// to a bitmap of its own.

#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/views/layers/QkLayer.h"

void TQkLayer::ShowOutsideBitmap(TQkBitmap* bitmap)
{
    ownBitmap_.reset();
    bitmap_ = bitmap;
}

void TQkLayer::OwnNewBitmap(TQkLocation location)
{
    ownBitmap_ = std::make_unique<TQkBitmap>();
    ownBitmap_->SetLocation(location);
    bitmap_ = ownBitmap_.get();
}
