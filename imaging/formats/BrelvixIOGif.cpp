// GIF loads compose an animation's frames on a screen-sized canvas, with
// each frame's disposal, up to the requested frame. The file is read once:
// each frame is composed as the reader hands it over.

#include <algorithm>
#include <optional>
#include <unordered_set>
#include <vector>

#include "imaging/core/render/QkRender.h"
#include "imaging/core/selection/QkMask.h"
#include "imaging/core/support/QkFileStreams.h"
#include "imaging/core/support/QkStreams.h"
#include "imaging/formats/BrelvixIO.h"
#include "imaging/formats/QkFileFormats.h"
#include "imaging/formats/QkWriterBitmaps.h"
#include "imaging/formats/gif/QkGif.h"

namespace {

constexpr uint8_t restoreToBackground = 2;
constexpr uint8_t restoreToPrevious = 3;
constexpr size_t paletteColours = 256;
constexpr int64_t gifReadBufferSize = 65536;
// A canvas of up to 2^22 pixels, 16 MiB at its 4 bytes a pixel (a 2048 x
// 2048 screen), is made whatever the frames hold: small sprites on a larger
// screen are an ordinary animation. A larger canvas is a memory hazard
// unless its frames fill a real part of it.
constexpr int64_t freeCanvasPixels = int64_t(1) << 22;

// Where the reader's parameters put a frame on the screen.
struct TGifPlacement {
    int32_t X = 0;
    int32_t Y = 0;
    uint8_t Disposal = 0;
};

TGifPlacement PlacementOf(const TIOParamsVals& params) { return {params.GifXPos, params.GifYPos, params.GifDisposal}; }

void ClearRect(TQkBitmap& canvas, const TQkRenderRect& rect, TColor background)
{
    const int32_t right = rect.X + rect.Width - 1;
    const int32_t bottom = rect.Y + rect.Height - 1;
    canvas.FillRect(rect.X, rect.Y, right, bottom, background);
    canvas.GetAlphaChannel()->FillRect(rect.X, rect.Y, right, bottom, 0);
}

// The pixels and alpha of `rect` from one bitmap into another, at `to`.
void CopyArea(TQkBitmap& from, const TQkRenderRect& rect, TQkBitmap& into, int32_t toX, int32_t toY)
{
    from.CopyRectTo(into, rect.X, rect.Y, toX, toY, rect.Width, rect.Height);
    from.GetAlphaChannel()->CopyRectTo(*into.GetAlphaChannel(), rect.X, rect.Y, toX, toY, rect.Width, rect.Height);
}

// The colours of a qk24RGB image in the order met, up to one more than a
// palette holds.
std::vector<TRGBPixel> ColoursOf(TQkBitmap& image)
{
    std::vector<TRGBPixel> colours;
    std::unordered_set<uint32_t> seen;
    for (int32_t y = 0; y < image.GetHeight() && colours.size() <= paletteColours; ++y) {
        const auto* pixels = reinterpret_cast<const TRGBPixel*>(image.GetScanline(y));
        for (int32_t x = 0; x < image.GetWidth() && colours.size() <= paletteColours; ++x)
            if ((x == 0 || !SameRGBPixel(pixels[x], pixels[x - 1])) && seen.insert(RGBPixelToPacked(pixels[x])).second)
                colours.push_back(pixels[x]);
    }
    return colours;
}

bool TableHolds(const std::vector<TRGBPixel>& table, const std::vector<TRGBPixel>& colours)
{
    return std::ranges::all_of(colours, [&table](const TRGBPixel& colour) {
        return std::ranges::any_of(table, [&colour](const TRGBPixel& entry) { return SameRGBPixel(entry, colour); });
    });
}

// Frames as the reader hands them over. The first is held as it is until a
// second shows the file to be an animation; from then on each frame is drawn
// onto the canvas. The canvas is as large as the screen, so a large one is
// made only when the frames up to the one asked for can fill a real part of
// it: a few one-pixel frames may not announce a huge screen.
class TGifComposer {
public:
    TGifComposer(TIOParamsVals& params, TStream& file, int32_t requested)
        : params_(params), file_(file), fileStart_(file.Position()), requested_(requested)
    {
        // Where the reader's frames are, so that holding one copies nothing.
        first_.SetLocation(qkMemory);
    }

    // False when the canvas cannot hold the frame.
    bool Take(TQkBitmap& frame)
    {
        format_ = frame.GetPixelFormat();
        if (++frames_ == 1) {
            firstPlacement_ = PlacementOf(params_);
            return first_.TakeOver(frame);
        }
        if (frames_ == 2 && !Compose(first_, firstPlacement_))
            return false;
        return Compose(frame, PlacementOf(params_));
    }

    // The composed image, or the only frame, into `bitmap`, in the last
    // frame's pixel format. A file of several images whose first alone was
    // asked for shows that one composed. False when nothing was taken, or the
    // canvas, the bitmap's copy of the image or its conversion could not be
    // made.
    bool Deliver(TQkBitmap& bitmap, int32_t imageCount)
    {
        if (frames_ == 0 || (frames_ == 1 && imageCount > 1 && !Compose(first_, firstPlacement_)))
            return false;
        // The image delivered is all there is of its screen: a save writes a
        // screen of the image's size, which its place on the source's screen
        // would leave it lying partly or wholly outside.
        params_.GifXPos = 0;
        params_.GifYPos = 0;
        if (!canvas_.IsEmpty())
            DescribeCanvas();
        return bitmap.TakeOver(canvas_.IsEmpty() ? first_ : canvas_) && bitmap.SetPixelFormat(format_);
    }

private:
    // The parameters describe the composed full-screen image. It has a
    // transparent colour only where pixels of it are hidden: the last
    // frame's transparent colour would make a save hide every pixel of the
    // entry nearest that colour, shown ones included. The last frame's table
    // and format describe it only while they hold every colour it shows:
    // frames with tables of their own can leave more colours than any one
    // table holds.
    void DescribeCanvas()
    {
        params_.GifDisposal = restoreToBackground;
        params_.GifTransparent = HasHiddenPixels(canvas_);
        const std::vector<TRGBPixel> colours = ColoursOf(canvas_);
        if (TableHolds(params_.ColorMap, colours))
            return;
        const bool palette = colours.size() <= paletteColours;
        params_.FreeColorMap();
        params_.BitsPerSample = 8;
        params_.SamplesPerPixel = palette ? 1 : 3;
        if (palette) {
            params_.ColorMap = colours;
            params_.ColorMapCount = int32_t(colours.size());
        }
        format_ = palette && params_.NativePixelFormat ? qk8p : qk24RGB;
    }

    bool Compose(TQkBitmap& frame, const TGifPlacement& placement)
    {
        const int32_t width = std::max(params_.GifScreenWidth, frame.GetWidth());
        const int32_t height = std::max(params_.GifScreenHeight, frame.GetHeight());
        if (!WithinDecodeLimit(width, height) || !FramesCanFill(width, height) || !frame.SetPixelFormat(qk24RGB) ||
            !PrepareCanvas(width, height, RGBPixelToColor(params_.GifBackground)))
            return false;
        // Only what lies within the canvas is drawn: a rectangle copy would
        // put a frame that starts past the canvas's edge on its last column
        // or row.
        const TQkRenderRect area{placement.X, placement.Y,
                                 std::clamp(canvas_.GetWidth() - placement.X, 0, frame.GetWidth()),
                                 std::clamp(canvas_.GetHeight() - placement.Y, 0, frame.GetHeight())};
        if (placement.Disposal == restoreToPrevious && !KeepArea(area))
            return false;
        DrawFrame(frame, area);
        disposal_ = placement.Disposal;
        return true;
    }

    // What a frame to be restored to the previous image covers, kept until
    // the next frame. False when it cannot be kept.
    bool KeepArea(const TQkRenderRect& area)
    {
        if (area.Width == 0 || area.Height == 0)
            return true;
        if (!keptPixels_.Allocate(area.Width, area.Height, qk24RGB) || keptPixels_.GetAlphaChannel()->IsEmpty())
            return false;
        CopyArea(canvas_, area, keptPixels_, 0, 0);
        return true;
    }

    // Whether a canvas of width x height may be made, or the canvas grown to
    // it.
    bool FramesCanFill(int32_t width, int32_t height)
    {
        const int64_t pixels = int64_t(width) * height;
        const bool grows = canvas_.IsEmpty() || canvas_.GetWidth() < width || canvas_.GetHeight() < height;
        if (!grows || pixels <= freeCanvasPixels)
            return true;
        if (!framesGive_)
            framesGive_ = GifScreenPixelsGiven(file_, fileStart_, requested_);
        return DataCanFill(*framesGive_, pixels);
    }

    bool PrepareCanvas(int32_t width, int32_t height, TColor background)
    {
        if (disposal_ == restoreToBackground)
            ClearRect(canvas_, previous_, background);
        else if (disposal_ == restoreToPrevious && previous_.Width > 0 && previous_.Height > 0)
            CopyArea(keptPixels_, {0, 0, previous_.Width, previous_.Height}, canvas_, previous_.X, previous_.Y);
        if (canvas_.IsEmpty()) {
            if (!canvas_.Allocate(width, height, qk24RGB))
                return false;
            canvas_.Fill(background);
            canvas_.GetAlphaChannel()->Fill(0);
        }
        if (!canvas_.SetPixelFormat(qk24RGB))
            return false;
        if (canvas_.GetWidth() < width || canvas_.GetHeight() < height)
            canvas_.Resize(width, height, background, 255, 0, 0);
        return true;
    }

    // A GIF pixel is transparent or opaque: an opaque one replaces what lies
    // below it exactly, where a blend by its alpha would come short by one.
    // The frame's rows are qk24RGB; `area` is its part within the canvas.
    void DrawFrame(TQkBitmap& frame, const TQkRenderRect& area)
    {
        TQkBitmap* alpha = frame.HasAlphaChannel() ? frame.GetAlphaChannel() : nullptr;
        const auto [x, y, width, height] = area;
        for (int32_t row = 0; row < height; ++row) {
            const auto* pixels = reinterpret_cast<const TRGBPixel*>(frame.GetScanline(row));
            const uint8_t* opacity = alpha ? alpha->GetScanline(row) : nullptr;
            auto* below = reinterpret_cast<TRGBPixel*>(canvas_.GetScanline(y + row)) + x;
            for (int32_t column = 0; column < width; ++column)
                if (!opacity || opacity[column] != 0)
                    below[column] = pixels[column];
        }
        if (width > 0 && height > 0)
            frame.MergeAlphaRectTo(canvas_, 0, 0, x, y, width, height);
        canvas_.GetAlphaChannel()->SetFull(false);
        previous_ = area;
    }

    TIOParamsVals& params_;
    TStream& file_;
    int64_t fileStart_;
    int32_t requested_;
    // What the frames up to the requested one can give, once asked.
    std::optional<int64_t> framesGive_;
    TQkBitmap first_;
    TGifPlacement firstPlacement_;
    TQkBitmap canvas_;
    uint8_t disposal_ = 0;
    // Where the last frame went within the canvas, and what lay there when it
    // is to be restored to it.
    TQkRenderRect previous_;
    TQkBitmap keptPixels_;
    TQkPixelFormat format_ = qk24RGB;
    int32_t frames_ = 0;
};

// Composition merges alpha bytes: a bilevel mask becomes 0 and 255. False
// when the alpha channel finds no room.
bool TakeMask(TQkBitmap& frame, const std::unique_ptr<TQkMask>& mask)
{
    if (!mask)
        return true;
    TQkBitmap& alpha = *frame.GetAlphaChannel();
    alpha.CopyFromMask(mask.get());
    return !alpha.IsEmpty() && alpha.SetPixelFormat(qk8g);
}

} // namespace

int32_t TBrelvixIO::LoadGifFromFile(const std::string& fileName)
{
    if (HandedToWorker(TQkIOCallKind::FileFunction, [this, fileName] { LoadGifFromFile(fileName); }))
        return -1;
    aborting_ = true;
    if (!FormatRow(ioGIF).Read)
        NotSupported(ioGIF, true);
    std::unique_ptr<TQkWideFileStream> file = OpenFileOrFinish(fileName, fmOpenRead | fmShareDenyWrite);
    return LoadComposedGif(*file, fileName);
}

int32_t TBrelvixIO::LoadGifFromStream(TStream& stream)
{
    if (StreamHandedToWorker(TQkIOCallKind::StreamFunction, stream, -1,
                             [this](TStream& copy) { LoadGifFromStream(copy); }))
        return -1;
    if (!FormatRow(ioGIF).Read)
        NotSupported(ioGIF, true);
    return LoadComposedGif(stream, std::string());
}

int32_t TBrelvixIO::LoadComposedGif(TStream& stream, const std::string& fileName)
{
    BeginOperation();
    if (!PrepareBitmap()) {
        DoFinishWork();
        return 0;
    }
    int32_t imageCount = 0;
    KeepingParams([&] {
        params_->ResetInfo();
        imageCount = ReadComposedGif(stream);
        params_->FileName = fileName;
        RefreshAttachedImage();
    });
    DoFinishWork();
    return imageCount;
}

int32_t TBrelvixIO::ReadComposedGif(TStream& stream)
{
    const int64_t start = stream.Position();
    const int32_t requested = params_->GifImageIndex;
    int64_t consumed = 0;
    int32_t imageCount = 0;
    CallReader([&] {
        TQkBufferedReadStream buffered(stream, true, gifReadBufferSize);
        // Past the first frame the loop reports progress itself, by the
        // share of the file read.
        TQkFilterProgress progress = NewProgress(requested < 1);
        TGifComposer composer(*params_, buffered, requested);
        TQkReadRequest request(buffered, *Bitmap(), *params_, progress);
        ReadGifFrames(request, requested, [&](TQkBitmap& frame, std::unique_ptr<TQkMask> mask) {
            if (!TakeMask(frame, mask) || !composer.Take(frame))
                aborting_ = true;
            else if (requested >= 1)
                DoProgress(this,
                           static_cast<int32_t>(buffered.Position() * 100 / std::max<int64_t>(1, buffered.Size())));
        });
        // A failed or cancelled load leaves the picture as it was.
        if (!aborting_ && !composer.Deliver(*Bitmap(), request.ImageCount))
            aborting_ = true;
        consumed = buffered.Position();
        imageCount = request.ImageCount;
    });
    FixDefaultDpi();
    stream.SetPosition(start + consumed);
    params_->SetImageIndex(requested);
    if (autoAdjustDpi_ && !aborting_)
        AdjustDpi();
    SetBackground(RGBPixelToColor(params_->GifTransparent ? params_->GifTranspColor : params_->GifBackground));
    params_->FileType = ioGIF;
    NoteLoadFailure(ioGIF);
    return imageCount;
}
