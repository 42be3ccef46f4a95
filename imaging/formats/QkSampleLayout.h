#pragma once
// The sample layout of the parameters, BitsPerSample and SamplesPerPixel: a
// reader says there how its file stores samples, and a writer takes it as
// the depth and layout to write the image at.

class TIOParamsVals;
class TQkBitmap;

// The layout of the bitmap's own pixels: one gray sample of 1, 8 or 16 bits,
// one palette index of 8, or colour of 8 or 16 bits a sample with a fourth
// sample for alpha when some pixel is not opaque; 24-bit pixels that are all
// gray make one sample.
void SetBitmapSampleLayout(TIOParamsVals& params, TQkBitmap& bitmap);

// After a full load the layout is what a save writes. The reader's account
// of its file stays while a writer given it keeps every sample of the
// bitmap: a 4-bit palette file read as 24-bit colour still holds at 4 bits.
// Where it cannot (a 12-bit gray file read as 16-bit gray, a palette of
// 16-bit colours given as one sample, a 32-bit cursor's depth counted as one
// sample), the bitmap's own layout replaces it. A parameters-only read
// keeps the file's.
void DescribeLoadedBitmap(TIOParamsVals& params, TQkBitmap& bitmap);
