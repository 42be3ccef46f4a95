#include <algorithm>
#include <exception>
#include <memory>
#include <string>

#include "imaging/core/QkView.h"
#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/metadata/QkIOParams.h"
#include "imaging/core/support/QkProgressReporter.h"
#include "imaging/core/support/QkStreamRoutines.h"
#include "imaging/formats/QkFilterProgress.h"
#include "imaging/formats/QkPackBits.h"
#include "imaging/formats/QkSavedProfile.h"
#include "imaging/formats/QkWriterBitmaps.h"
#include "imaging/formats/jpeg/QkJpeg.h"
#include "imaging/formats/psd/QkPreparedLayers.h"
#include "imaging/formats/psd/QkPsd.h"
#include "imaging/formats/psd/QkPsdLayout.h"
#include "platform/core/Streams.h"

namespace {

// Version 1 documents, the ones readers take, are at most this wide and high;
// larger ones need the large-document version, which this writer does not
// write.
constexpr int32_t LargestPsdSide = 30000;

struct TPsdFormat {
    uint16_t Mode = 0;
    uint16_t Depth = 0;
    // What the pixels are written from.
    TQkPixelFormat Pixels = qkNone;
};

bool FormatOf(TQkPixelFormat pixels, TPsdFormat& format)
{
    switch (pixels) {
    case qk1g: format = {pmBitmap, 1, qk1g}; return true;
    case qk8p: format = {pmIndexed, 8, qk8p}; return true;
    case qk8g: format = {pmGray, 8, qk8g}; return true;
    case qk16g: format = {pmGray, 16, qk16g}; return true;
    case qk24RGB:
    case qk32RGB: format = {pmRGB, 8, qk24RGB}; return true;
    case qkRGB48: format = {pmRGB, 16, qkRGB48}; return true;
    case qkCMYK: format = {pmCMYK, 8, qkCMYK}; return true;
    case qkCIELab: format = {pmLab, 8, qkCIELab}; return true;
    default: return false;
    }
}

// One channel's samples of a row, as the file stores them.
void GatherChannel(TQkBitmap& bitmap, int32_t channel, int32_t row, std::vector<uint8_t>& samples)
{
    const uint8_t* pixels = bitmap.GetScanline(row);
    const int32_t width = bitmap.GetWidth();
    samples.clear();
    switch (bitmap.GetPixelFormat()) {
    case qk1g:
        // Photoshop's bitmap mode stores 1 for black.
        for (int32_t i = 0; i < (width + 7) / 8; ++i)
            samples.push_back(uint8_t(~pixels[i]));
        break;
    case qk8g:
    case qk8p: samples.assign(pixels, pixels + width); break;
    case qk16g:
    case qkRGB48: {
        const int32_t stride = bitmap.GetPixelFormat() == qk16g ? 1 : 3;
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* word = pixels + 2 * (x * stride + channel);
            samples.insert(samples.end(), {word[1], word[0]});
        }
        break;
    }
    case qk24RGB:
        for (int32_t x = 0; x < width; ++x)
            samples.push_back(pixels[3 * x + 2 - channel]);
        break;
    case qkCMYK:
        for (int32_t x = 0; x < width; ++x)
            samples.push_back(pixels[4 * x + channel]);
        break;
    case qkCIELab:
        for (int32_t x = 0; x < width; ++x)
            samples.push_back(uint8_t(pixels[3 * x + channel] + (channel == 0 ? 0 : 128)));
        break;
    default: break;
    }
}

// Levels of 8 bits (an alpha channel's, a mask's) at the document's depth;
// without a line, all 255.
void GatherLevels(const uint8_t* line, int32_t width, int32_t depth, std::vector<uint8_t>& samples)
{
    samples.clear();
    for (int32_t x = 0; x < width; ++x) {
        const uint8_t level = line ? line[x] : 255;
        if (depth == 16)
            PutU16BE(samples, level * 257u);
        else
            samples.push_back(level);
    }
}

// A bitmap without an alpha channel is opaque.
void GatherAlpha(TQkBitmap& bitmap, int32_t row, int32_t depth, std::vector<uint8_t>& samples)
{
    const uint8_t* line = bitmap.HasAlphaChannel() ? bitmap.GetAlphaChannel()->GetScanline(row) : nullptr;
    GatherLevels(line, bitmap.GetWidth(), depth, samples);
}

// ImageMagick takes the merged image's alpha channel as its transparency
// only in a document with layers, and reads its colours as blended with
// white; a layer holds the image as it is.
std::vector<TPreparedLayer> MergedAsLayer(TQkBitmap& merged)
{
    std::vector<TPreparedLayer> prepared(1);
    prepared.front().Bitmap = &merged;
    return prepared;
}

void PutRect(std::vector<uint8_t>& out, int32_t left, int32_t top, int32_t width, int32_t height)
{
    PutU32BE(out, uint32_t(top));
    PutU32BE(out, uint32_t(left));
    PutU32BE(out, uint32_t(top + height));
    PutU32BE(out, uint32_t(left + width));
}

class TPsdWriter {
public:
    TPsdWriter(TQkWriteRequest& request, const TQkLayerRefs& layers, TPoint origin)
        : request_(request), params_(request.Params), layers_(layers), origin_(origin),
          reporter_(request.Progress.Sender, &request.Progress.OnProgress)
    {}

    void Write()
    {
        TQkBitmap* model = &request_.Bitmap;
        if (model->IsEmpty() && !layers_.empty() && layers_.front()->Bitmap())
            model = layers_.front()->Bitmap();
        transparent_ = !model->IsEmpty() && HasTransparency(*model);
        if (model->IsEmpty() || !FormatOf(DocumentPixels(*model), format_)) {
            SetAborting(request_.Progress);
            return;
        }
        if (RefuseLargerThan(request_.Progress, "A Photoshop document", model->GetWidth(), model->GetHeight(),
                             LargestPsdSide, LargestPsdSide))
            return;
        std::atomic<bool> localAborting = false;
        aborting_ = &AbortingFlag(request_.Progress, localAborting);
        std::unique_ptr<TQkBitmap> copy;
        TQkBitmap& merged = BitmapInFormat(*model, format_.Pixels, copy);
        WriteHeader(merged);
        WriteColourData(merged);
        WriteResources();
        if (!layers_.empty())
            WriteLayers(PrepareLayers(layers_, format_.Pixels, origin_));
        else if (transparent_)
            WriteLayers(MergedAsLayer(merged));
        else
            PutU32BE(out_, 0);
        WriteMerged(merged);
        Flush();
    }

private:
    // The document goes out as it is made, a row at a time, so that a save
    // holds no more than a row beside the bitmaps: out_ gathers the bytes
    // of the moment, and the lengths and row counts that come before what
    // they count are written over their places once known.
    void Flush()
    {
        SafeStreamWrite(request_.Stream, *aborting_, out_.data(), int64_t(out_.size()));
        out_.clear();
    }

    // Where the next byte gathered lands in the stream.
    int64_t Position() { return request_.Stream.Position() + int64_t(out_.size()); }

    void Overwrite(int64_t at, const std::vector<uint8_t>& bytes)
    {
        Flush();
        TStream& stream = request_.Stream;
        const int64_t end = stream.Position();
        stream.SetPosition(at);
        SafeStreamWrite(stream, *aborting_, bytes.data(), int64_t(bytes.size()));
        stream.SetPosition(end);
    }

    void OverwriteU32(int64_t at, uint32_t value)
    {
        std::vector<uint8_t> bytes;
        PutU32BE(bytes, value);
        Overwrite(at, bytes);
    }

    // The PackBits rows of `height` rows that `gather` gives; their byte
    // counts are appended to `counts`.
    template <typename TGather>
    void WriteRows(int32_t height, std::vector<uint8_t>& counts, TGather gather)
    {
        for (int32_t y = 0; y < height && !*aborting_; ++y) {
            gather(y, samples_);
            const size_t before = out_.size();
            PackBitsRow(samples_, out_);
            PutU16BE(counts, uint32_t(out_.size() - before));
            Flush();
        }
    }

    // The pixels the document holds. A gray picture whose file said gray
    // is a gray document, where every layer's pixels are gray too: its gray
    // profile then goes with it. An opaque one of one bit a pixel stays a
    // bitmap document. With transparency, which bitmap and indexed
    // documents do not hold, and which fewer peers read in a gray document
    // than in an RGB one, the document is gray only where a gray profile
    // goes with it (SavedGrayFormat), else RGB.
    TQkPixelFormat DocumentPixels(TQkBitmap& model) const
    {
        const TQkPixelFormat pixels = model.GetPixelFormat();
        const TQkPixelFormat gray = SavedGrayFormat(model, params_, transparent_, TQkGrayAlphaReading::Narrow);
        if (gray != qkNone && (pixels != qk1g || transparent_) && LayersAreGray())
            return gray;
        if (!transparent_)
            return pixels;
        switch (pixels) {
        case qk1g:
        case qk8p:
        case qk8g: return qk24RGB;
        case qk16g: return qkRGB48;
        default: return pixels;
        }
    }

    bool LayersAreGray() const
    {
        return std::all_of(layers_.begin(), layers_.end(), [](IQkLayer* layer) {
            return layer->IsMask() || !layer->Bitmap() || layer->Bitmap()->IsGrayScale();
        });
    }

    int32_t ColourChannels() const { return PsdColourChannels(format_.Mode); }

    // A bitmap-mode document's bits have no colour space a profile names.
    TQkColorSpace WrittenSpace() const
    {
        switch (format_.Mode) {
        case pmGray: return TQkColorSpace::Gray;
        case pmIndexed:
        case pmRGB: return TQkColorSpace::Rgb;
        case pmCMYK: return TQkColorSpace::Cmyk;
        case pmLab: return TQkColorSpace::Lab;
        default: return TQkColorSpace::None;
        }
    }
    // The merged image's alpha channel follows its colour channels.
    int32_t MergedChannels() const { return ColourChannels() + (transparent_ ? 1 : 0); }

    void WriteHeader(TQkBitmap& merged)
    {
        out_.insert(out_.end(), {'8', 'B', 'P', 'S'});
        PutU16BE(out_, 1);
        out_.insert(out_.end(), 6, 0);
        PutU16BE(out_, uint32_t(MergedChannels()));
        PutU32BE(out_, uint32_t(merged.GetHeight()));
        PutU32BE(out_, uint32_t(merged.GetWidth()));
        PutU16BE(out_, format_.Depth);
        PutU16BE(out_, format_.Mode);
    }

    void WriteColourData(TQkBitmap& merged)
    {
        if (format_.Mode != pmIndexed) {
            PutU32BE(out_, 0);
            return;
        }
        PutU32BE(out_, PsdPaletteSize);
        TRGBPixel colours[256];
        for (int32_t i = 0; i < 256; ++i)
            if (i < merged.GetPaletteLength())
                merged.GetPaletteColor(i, colours[i]);
        for (const TRGBPixel& colour : colours)
            out_.push_back(colour.r);
        for (const TRGBPixel& colour : colours)
            out_.push_back(colour.g);
        for (const TRGBPixel& colour : colours)
            out_.push_back(colour.b);
    }

    void WriteResource(uint16_t id, const std::vector<uint8_t>& data)
    {
        out_.insert(out_.end(), {'8', 'B', 'I', 'M'});
        PutU16BE(out_, id);
        PutU16BE(out_, 0); // empty name
        PutU32BE(out_, uint32_t(data.size()));
        out_.insert(out_.end(), data.begin(), data.end());
        if (out_.size() % 2 != 0)
            out_.push_back(0);
    }

    void WriteResources()
    {
        const size_t lengthAt = out_.size();
        PutU32BE(out_, 0);
        std::vector<uint8_t> resolution;
        for (const int32_t dpi : {params_.DpiX, params_.DpiY}) {
            PutU32BE(resolution, uint32_t(dpi) << 16);
            PutU16BE(resolution, 1);
            PutU16BE(resolution, 1);
        }
        WriteResource(1005, resolution);
        if (params_.IptcInfo.GetCount() > 0)
            WriteResource(1028, params_.IptcInfo.SaveToBuffer(false));
        const std::vector<uint8_t> profile = SavedProfile(params_, WrittenSpace());
        if (!profile.empty())
            WriteResource(1039, profile);
        if (params_.ExifThumbnail && !params_.ExifThumbnail->IsEmpty())
            WriteThumbnail(*params_.ExifThumbnail);
        if (!params_.XmpInfo.empty())
            WriteResource(1060, std::vector<uint8_t>(params_.XmpInfo.begin(), params_.XmpInfo.end()));
        SetU32BE(out_, lengthAt, uint32_t(out_.size() - lengthAt - 4));
    }

    void WriteThumbnail(TQkBitmap& thumbnail)
    {
        TMemoryStream jpeg;
        TIOParamsVals jpegParams(nullptr);
        TQkFilterProgress progress;
        try {
            WriteJpegImage(jpeg, thumbnail, jpegParams, progress);
        } catch (const std::exception&) {
            return;
        }
        const uint32_t width = uint32_t(thumbnail.GetWidth());
        const uint32_t height = uint32_t(thumbnail.GetHeight());
        std::vector<uint8_t> data;
        for (const uint32_t value : {1u, width, height, width * 3, width * height * 3, uint32_t(jpeg.Size())})
            PutU32BE(data, value);
        PutU16BE(data, 24);
        PutU16BE(data, 1);
        const auto* bytes = static_cast<const uint8_t*>(jpeg.Memory());
        data.insert(data.end(), bytes, bytes + jpeg.Size());
        WriteResource(1036, data);
    }

    void WriteLayers(const std::vector<TPreparedLayer>& prepared)
    {
        const int64_t sectionAt = Position();
        PutU32BE(out_, 0);
        const int64_t infoAt = Position();
        PutU32BE(out_, 0);
        // A negative count says the merged image's first alpha channel is
        // its transparency.
        const int32_t count = int32_t(prepared.size());
        PutU16BE(out_, uint16_t(transparent_ ? -count : count));
        std::vector<std::vector<int64_t>> lengthFields;
        for (const TPreparedLayer& layer : prepared)
            lengthFields.push_back(WriteRecord(layer));
        for (size_t i = 0; i < prepared.size(); ++i) {
            WriteLayerChannels(prepared[i], lengthFields[i]);
            reporter_.Report(double(i) / double(prepared.size()) * 100);
        }
        if ((Position() - infoAt) % 2 != 0)
            out_.push_back(0);
        OverwriteU32(infoAt, uint32_t(Position() - infoAt - 4));
        PutU32BE(out_, 0); // global layer mask information
        OverwriteU32(sectionAt, uint32_t(Position() - sectionAt - 4));
    }

    // Returns where each channel's length goes.
    std::vector<int64_t> WriteRecord(const TPreparedLayer& prepared)
    {
        TQkBitmap& bitmap = *prepared.Bitmap;
        PutRect(out_, prepared.Left, prepared.Top, bitmap.GetWidth(), bitmap.GetHeight());
        std::vector<int16_t> ids{PsdAlphaId};
        for (int16_t c = 0; c < ColourChannels(); ++c)
            ids.push_back(c);
        if (prepared.Mask)
            ids.push_back(PsdMaskId);
        PutU16BE(out_, uint32_t(ids.size()));
        std::vector<int64_t> lengthFields;
        for (const int16_t id : ids) {
            PutU16BE(out_, uint16_t(id));
            lengthFields.push_back(Position());
            PutU32BE(out_, 0);
        }
        out_.insert(out_.end(), {'8', 'B', 'I', 'M', 'n', 'o', 'r', 'm'});
        out_.insert(out_.end(), {prepared.Opacity, 0, uint8_t(prepared.Visible ? 0 : 2), 0});
        WriteExtraData(prepared);
        return lengthFields;
    }

    void WriteExtraData(const TPreparedLayer& prepared)
    {
        std::vector<uint8_t> extra;
        if (prepared.Mask) {
            PutU32BE(extra, 20);
            PutRect(extra, prepared.MaskX, prepared.MaskY, prepared.Mask->GetWidth(), prepared.Mask->GetHeight());
            const uint8_t flags = prepared.MaskDisabled ? PsdMaskDisabledFlag : 0;
            extra.insert(extra.end(), {prepared.MaskDefault, flags, 0, 0});
        } else {
            PutU32BE(extra, 0);
        }
        PutU32BE(extra, 0); // blending ranges
        const std::string name = prepared.Name.substr(0, 255);
        extra.push_back(uint8_t(name.size()));
        extra.insert(extra.end(), name.begin(), name.end());
        for (size_t namePart = name.size() + 1; namePart % 4 != 0; ++namePart)
            extra.push_back(1);
        PutU32BE(out_, uint32_t(extra.size()));
        out_.insert(out_.end(), extra.begin(), extra.end());
    }

    void WriteLayerChannels(const TPreparedLayer& prepared, const std::vector<int64_t>& lengthFields)
    {
        TQkBitmap& bitmap = *prepared.Bitmap;
        const int32_t depth = format_.Depth;
        size_t field = 0;
        WriteLayerChannel(lengthFields[field++], bitmap.GetHeight(),
                          [&](int32_t y, auto& samples) { GatherAlpha(bitmap, y, depth, samples); });
        for (int32_t c = 0; c < ColourChannels(); ++c)
            WriteLayerChannel(lengthFields[field++], bitmap.GetHeight(),
                              [&](int32_t y, auto& samples) { GatherChannel(bitmap, c, y, samples); });
        if (prepared.Mask)
            WriteLayerChannel(lengthFields[field], prepared.Mask->GetHeight(), [&](int32_t y, auto& samples) {
                GatherLevels(prepared.Mask->GetScanline(y), prepared.Mask->GetWidth(), depth, samples);
            });
    }

    // A layer's channel: its compression, the byte counts of its rows and
    // the rows; its length goes to `lengthField`.
    template <typename TGather>
    void WriteLayerChannel(int64_t lengthField, int32_t height, TGather gather)
    {
        const int64_t start = Position();
        PutU16BE(out_, pcPackBits);
        const int64_t countsAt = Position();
        out_.resize(out_.size() + size_t(height) * 2);
        std::vector<uint8_t> counts;
        WriteRows(height, counts, gather);
        Overwrite(countsAt, counts);
        OverwriteU32(lengthField, uint32_t(Position() - start));
    }

    // One compression for all channels, the byte counts of every row of
    // every channel, then the channels' rows.
    void WriteMerged(TQkBitmap& merged)
    {
        const int32_t height = merged.GetHeight();
        PutU16BE(out_, pcPackBits);
        const int64_t countsAt = Position();
        out_.resize(out_.size() + size_t(MergedChannels()) * size_t(height) * 2);
        std::vector<uint8_t> counts;
        for (int32_t c = 0; c < MergedChannels(); ++c) {
            WriteRows(height, counts, [&](int32_t y, auto& samples) {
                if (c < ColourChannels())
                    GatherChannel(merged, c, y, samples);
                else
                    GatherAlpha(merged, y, format_.Depth, samples);
            });
            if (!layers_.empty())
                reporter_.Report(double(c) / MergedChannels() * 100);
        }
        Overwrite(countsAt, counts);
    }

    TQkWriteRequest& request_;
    TIOParamsVals& params_;
    const TQkLayerRefs& layers_;
    const TPoint origin_;
    TQkProgressReporter reporter_;
    TPsdFormat format_;
    // Some pixel of the merged image is not fully opaque.
    bool transparent_ = false;
    std::atomic<bool>* aborting_ = nullptr;
    std::vector<uint8_t> out_;
    // A row's samples of one channel.
    std::vector<uint8_t> samples_;
};

} // namespace

void WritePsdImage(TQkWriteRequest& request, const TQkLayerRefs& layers, TPoint origin)
{
    TPsdWriter(request, layers, origin).Write();
}

void WritePsdImage(TQkWriteRequest& request, const TQkLayerList& layers)
{
    TQkLayerRefs refs;
    for (const std::unique_ptr<IQkLayer>& layer : layers)
        refs.push_back(layer.get());
    WritePsdImage(request, refs, {0, 0});
}
