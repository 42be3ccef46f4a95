#pragma once
// The heap a byte of a vector object stream may stand for: its images are
// PNG files (BMP in old streams), a byte of 1-bit palette rows being eight
// pixels of the 24-bit bitmap, its alpha plane and the alpha block's
// inflated rows; the objects load twice, as read and after their save.

#include <cstdint>

#include "imaging/formats/fuzz/ReaderHeapShares.h"

constexpr int64_t VectHeapShare = 2 * ImageHeapShare(DeflateExpansion, 8 * (3 + 1 + 1));
