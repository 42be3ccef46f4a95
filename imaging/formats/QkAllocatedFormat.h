#pragma once
// The format a reader fills the rows of a bitmap it has just allocated in.

#include "imaging/core/bitmap/QkBaseBitmap.h"

class TQkBitmap;

// Asks the bitmap once, straight after Allocate: a TBitmap-held bitmap
// reports qk8p as qk8g whenever its palette is the gray ramp (the store may
// keep one from an earlier image, or get one from the file), which would
// turn indexes into gray levels; a reader that allocated qk8p keeps qk8p.
TQkPixelFormat AllocatedFormat(TQkBitmap& bitmap, TQkPixelFormat requested);
