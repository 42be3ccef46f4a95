// Metafile import: a picture rasterised at a chosen size, optionally with
// alpha 0 wherever it drew nothing.

#include <algorithm>
#include <cstdint>

#include "imaging/core/QkSettings.h"
#include "imaging/core/bitmap/QkDibbitmap.h"
#include "imaging/core/support/QkFileStreams.h"
#include "imaging/formats/BrelvixIO.h"
#include "imaging/formats/QkFileFormats.h"
#include "imaging/formats/metafile/QkMetafileImport.h"
#include "platform/gfx/Brush.h"
#include "platform/gfx/Canvas.h"
#include "platform/gfx/Graphic.h"
#include "platform/gfx/Metafile.h"

namespace {

// The longest side a metafile is rasterised at. For example, a 16000x4000 target becomes
// 8000x2000.
constexpr int64_t metafileSizeLimit = 8000;
// Drawn under the picture to find where it drew; a picture that draws this
// very colour turns transparent there.
constexpr TColor transparencyKey = 0x010203;

// The sides are 64-bit so that the ratio products can be computed before DrawMetafile narrows them
// to int32.
struct TTargetSize {
    int64_t Width = 0;
    int64_t Height = 0;
};

// In 64 bits: a file's extent times a caller's size overflows 32.
TTargetSize ChooseTargetSize(int64_t width, int64_t height, int64_t ownWidth, int64_t ownHeight)
{
    if (width > 0 && height > 0)
        return {width, height};
    // A negative width is derived from the height using the picture's own ratio. For example,
    // height 300 with own size 800x600 gives 300*800/600 = 400, so the result is 400x300.
    // ImportMetafile has already refused a picture whose own sides are not positive, so the
    // divisor is above zero.
    if (width < 0 && height > 0)
        return {height * ownWidth / ownHeight, height};
    if (height < 0 && width > 0)
        return {width, ownHeight * width / ownWidth};
    // Both sides negative, or one negative while the other is not positive, falls back to the
    // picture's own size.
    return {ownWidth, ownHeight};
}

// The larger side becomes the limit, the other keeps the ratio; neither
// side drops below one pixel.
TTargetSize LimitTargetSize(TTargetSize size)
{
    if (size.Width > metafileSizeLimit || size.Height > metafileSizeLimit) {
        // Equal sides take this branch. For example, 10000x2500 becomes 8000 by 2500*8000/10000 =
        // 2000.
        if (size.Width >= size.Height)
            size = {metafileSizeLimit, size.Height * metafileSizeLimit / size.Width};
        else
            size = {size.Width * metafileSizeLimit / size.Height, metafileSizeLimit};
    }
    // Integer division can reach zero: 9000x1 scales to 8000x0, which this line raises to 8000x1.
    return {std::max<int64_t>(size.Width, 1), std::max<int64_t>(size.Height, 1)};
}

void DrawOn(TQkDibbitmap& dib, TGraphic& metafile, TColor background)
{
    TCanvas& canvas = *dib.Canvas();
    // The fill covers the whole dib first, so every pixel the picture leaves untouched holds
    // exactly the background colour.
    canvas.FillSolidRect(Rect(0, 0, dib.GetWidth(), dib.GetHeight()), background);
    canvas.StretchDraw(Rect(0, 0, dib.GetWidth(), dib.GetHeight()), &metafile);
}

// Tests the three bytes of one 24-bit pixel against 1, 2 and 3 to find the places the key drawing
// left unpainted.
bool IsKey(const uint8_t* pixel) { return pixel[0] == 1 && pixel[1] == 2 && pixel[2] == 3; }

// The keyed dib has the bitmap's size because the bitmap was copied from that same dib. The offset
// 3*x steps over 24-bit pixels. Untouched pixels get alpha 0 and every other pixel gets 255.
void SetAlphaWhereDrawn(TQkBitmap& bitmap, TQkDibbitmap& keyed)
{
    TQkBitmap& alpha = *bitmap.GetAlphaChannel();
    for (int32_t y = 0; y < keyed.GetHeight(); ++y) {
        const uint8_t* row = keyed.GetScanline(y);
        for (int32_t x = 0; x < keyed.GetWidth(); ++x)
            alpha.GetScanline(y)[x] = IsKey(row + 3 * x) ? 0 : 255;
    }
    // The alpha rows were written directly, so the full-alpha flag is recomputed afterwards.
    alpha.UpdateFullAlphaFlag();
}

} // namespace

void TBrelvixIO::ImportMetafile(TGraphic& metafile, int32_t width, int32_t height, bool transparency, bool enhanced)
{
    BeginOperation();
    // A picture with no extent aborts. A requested zero width or height returns below without
    // aborting and draws nothing.
    if (metafile.Width() <= 0 || metafile.Height() <= 0) {
        aborting_ = true;
        return;
    }
    if (width == 0 || height == 0 || !PrepareBitmap())
        return;
    KeepingParams([&] { DrawMetafile(metafile, width, height, transparency, enhanced); });
}

void TBrelvixIO::DrawMetafile(TGraphic& metafile, int32_t width, int32_t height, bool transparency, bool enhanced)
{
    params_->ResetInfo();
    // The caller's size is chosen first and then limited, so a derived side can also be capped.
    const TTargetSize size = LimitTargetSize(ChooseTargetSize(width, height, metafile.Width(), metafile.Height()));
    const auto width32 = static_cast<int32_t>(size.Width);
    const auto height32 = static_cast<int32_t>(size.Height);
    TQkDibbitmap dib;
    // The decode limit is checked before the allocation, so an oversized target never allocates.
    if (!WithinDecodeLimit(width32, height32) || !dib.AllocateBits(width32, height32, 24)) {
        aborting_ = true;
        return;
    }
    SetMetafileParams(*params_, dib.GetWidth(), dib.GetHeight(), enhanced);
    ApplyDpiToView(params_->DpiX, params_->DpiY);
    DrawOn(dib, metafile, Background());
    // The copy must come before the keyed redraw, which overwrites the same dib.
    // RemoveAlphaChannel then makes this first image opaque.
    Bitmap()->CopyFromDibbitmap(&dib);
    Bitmap()->RemoveAlphaChannel(false, clWhite);
    if (transparency) {
        // A second pass over the key colour shows where the picture drew, since only those pixels
        // differ from the key.
        DrawOn(dib, metafile, transparencyKey);
        SetAlphaWhereDrawn(*Bitmap(), dib);
    }
    RefreshAttachedImage();
}

void TBrelvixIO::ImportMetafileFromFile(const std::string& fileName, int32_t width, int32_t height, bool transparency)
{
    // When the call is handed to a worker, the worker repeats this same call with copies of the
    // arguments, and this thread returns.
    if (HandedToWorker(TQkIOCallKind::MetafileImport, [this, fileName, width, height, transparency] {
            ImportMetafileFromFile(fileName, width, height, transparency);
        }))
        return;
    std::unique_ptr<TQkWideFileStream> file = OpenFileOrFinish(fileName, fmOpenRead | fmShareDenyWrite);
    ImportMetafileStream(*file, width, height, transparency);
    // FileName is set after the import has run.
    params_->FileName = fileName;
    DoFinishWork();
}

void TBrelvixIO::ImportMetafileFromStream(TStream& stream, int32_t width, int32_t height, bool transparency)
{
    // Runs on the caller's thread, with no hand-off to a worker.
    ImportMetafileStream(stream, width, height, transparency);
    DoFinishWork();
}

void TBrelvixIO::ImportMetafileStream(TStream& stream, int32_t width, int32_t height, bool transparency)
{
    TMetafile metafile;
    if (LoadMetafile(stream, metafile))
        ImportMetafile(metafile, width, height, transparency, metafile.Enhanced());
    else
        aborting_ = true;
}
