/*
 * Writes a bitmap as a JPEG 2000 code stream or JP2 file through OpenJPEG. WriteJpeg2000Image runs
 * one TJ2kWriter. Its Write converts the bitmap to qk1g or qk24RGB and settles a layout: gray or
 * colour, opacity, and precision. MakeImage then creates the OpenJPEG image, FillImage copies
 * every row into its component planes, and Encode compresses it into the request's stream. The
 * steps must run in that order, since the later ones read image_. Any failure sets the progress
 * record's aborting flag. The parameters reach the encoder as option text from
 * Jpeg2000EncoderOptions, which ApplyOptions parses back.
 */
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <sstream>
#include <vector>

#include "imaging/core/QkSystem.h"
#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/metadata/QkIOParams.h"
#include "imaging/formats/QkFilterProgress.h"
#include "imaging/formats/QkWriterBitmaps.h"
#include "imaging/formats/j2k/QkJpeg2000.h"
#include "imaging/formats/j2k/QkJpeg2000Planes.h"
#include "imaging/formats/j2k/QkOpenJpeg.h"
#include "platform/core/Streams.h"

namespace {

// Upper bound of the clamp PrecisionFor puts on the parameters' BitsPerSample.
constexpr int32_t DeepestSample = 16;
// OpenJPEG's own default; small images get fewer levels.
constexpr int32_t MostResolutions = 6;

// std::to_chars without a format gives the shortest text that reads back as the same double, so
// ApplyOptions recovers the exact rate; 0.25 gives "0.25".
std::string NumberText(double value)
{
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

// The options text back into the encoder's parameters: a rate below 1 is a
// compression ratio of 1/rate, anything else lossless.
void ApplyOptions(const std::string& options, opj_cparameters_t& parameters)
{
    std::istringstream words(options);
    std::string word;
    while (words >> word) {
        // rfind at position 0 tests for a prefix. A number that fails to parse leaves rate at 1,
        // which means lossless. A rate of 0.1 gives tcp_rates[0] = 10, a 10:1 ratio; 0, negatives
        // and 1 upward give 0. Unknown words are ignored.
        if (word.rfind("rate=", 0) == 0) {
            double rate = 1;
            const char* first = word.data() + 5;
            std::from_chars(first, word.data() + word.size(), rate);
            parameters.tcp_rates[0] = rate > 0 && rate < 1 ? float(1 / rate) : 0;
        } else if (word == "prg=lrcp") {
            parameters.prog_order = OPJ_LRCP;
        } else if (word == "prg=rlcp") {
            parameters.prog_order = OPJ_RLCP;
        }
    }
}

// Counts levels up while 2^levels fits in the shorter side, up to MostResolutions. For 20×100: 2,
// 4, 8 and 16 fit and 32 does not, giving 5. A 1-pixel side gives 1.
int32_t ResolutionsFor(int32_t width, int32_t height)
{
    int32_t levels = 1;
    while (levels < MostResolutions && (1 << levels) <= std::min(width, height))
        ++levels;
    return levels;
}

// Gray images have one colour component, others three; opacity adds one more after them.
struct TJ2kLayout {
    int32_t Precision = 8;
    bool Gray = false;
    bool Opacity = false;

    uint32_t ColourComponents() const { return Gray ? 1 : 3; }
};

// A byte stored at a precision, and whether a reader restores it from that.
class TJ2kLevels {
public:
    // largest_ is 2^precision − 1. Stored scales a byte down and truncates: at precision 4, 255
    // gives 15 and 128 gives 1920/255 = 7. Restores checks SpreadToByte of that level against the
    // byte.
    explicit TJ2kLevels(int32_t precision) : largest_((int64_t(1) << precision) - 1) {}

    OPJ_INT32 Stored(int64_t value) const { return OPJ_INT32(value * largest_ / 255); }
    bool Restores(int64_t value) const { return SpreadToByte(Stored(value), largest_) == value; }
    OPJ_INT32 Largest() const { return OPJ_INT32(largest_); }

private:
    int64_t largest_;
};

// Pixels are stored blue, green, red, so bgr[2] is red. The weighted sum is divided by 100.
int64_t GrayOf(const uint8_t* bgr)
{
    return (int64_t(bgr[2]) * GrayWeightRed + int64_t(bgr[1]) * GrayWeightGreen + int64_t(bgr[0]) * GrayWeightBlue) /
        100;
}

// Every sample written of a qk24RGB bitmap, its gray levels or its
// colours, is one of the precision's levels.
bool SamplesOnLevels(TQkBitmap& bitmap, bool gray, int32_t precision)
{
    // The 256 answers are computed once, so each pixel costs one table lookup.
    const TJ2kLevels levels(precision);
    std::array<bool, 256> restores{};
    for (int32_t value = 0; value < 256; ++value)
        restores[size_t(value)] = levels.Restores(value);
    const int32_t width = bitmap.GetWidth();
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y) {
        const uint8_t* row = bitmap.GetScanline(y);
        // Gray mode tests each pixel's computed gray. Colour mode tests all 3 × width bytes of the
        // row.
        if (gray) {
            for (int32_t x = 0; x < width; ++x)
                if (!restores[size_t(GrayOf(row + 3 * x))])
                    return false;
        } else if (!std::all_of(row, row + 3 * width, [&restores](uint8_t value) { return restores[value]; })) {
            return false;
        }
    }
    return true;
}

// Holds one write's state. params_ refers to the request's own parameters, so changes made here
// reach the caller.
class TJ2kWriter {
public:
    TJ2kWriter(TQkWriteRequest& request, TJ2kContainer container)
        : request_(request), params_(request.Params), container_(container)
    {}

    void Write()
    {
        TQkBitmap& original = request_.Bitmap;
        // An empty image aborts before any conversion is made.
        if (original.GetWidth() <= 0 || original.GetHeight() <= 0)
            return Abort();
        // A 1-bit gray bitmap forces one bit and gray colour space into the caller's parameters.
        // PrecisionFor then keeps the depth at 1.
        const bool bits = original.GetPixelFormat() == qk1g;
        if (bits) {
            params_.BitsPerSample = 1;
            params_.J2000ColorSpace = 0;
        }
        // copy_ is a member so that whatever BitmapInFormat puts there lives as long as the
        // writer.
        TQkBitmap& bitmap = BitmapInFormat(original, bits ? qk1g : qk24RGB, copy_);
        layout_.Gray = params_.J2000ColorSpace == 0;
        // The alpha channel's own flag may be stale: a reader that fills the
        // channel row by row leaves it marked opaque.
        alpha_ = HasTransparency(original) ? original.GetAlphaChannel() : nullptr;
        // Opacity and Gray must be set before PrecisionFor, which reads both.
        layout_.Opacity = alpha_ != nullptr;
        layout_.Precision = PrecisionFor(bitmap);
        // Short-circuits: the image is filled only if it was made, and encoded only if filling was
        // not stopped.
        if (!MakeImage(bitmap) || !FillImage(bitmap) || !Encode())
            Abort();
    }

private:
    void Abort() { SetAborting(request_.Progress); }

    // The parameters' depth, where it holds the image. Below 8 bits it is as
    // often a palette's index depth as a gray's: a palette's colours, its
    // grays too, and opacity need 8 bits.
    int32_t PrecisionFor(TQkBitmap& bitmap) const
    {
        // For example, an asked depth of 4 on a gray image keeps 4 only if every gray lies on a
        // 4-bit level. Otherwise it becomes 8.
        const int32_t asked = std::clamp(params_.BitsPerSample, 1, DeepestSample);
        if (asked >= 8)
            return asked;
        if (layout_.Opacity)
            return 8;
        return bitmap.GetPixelFormat() == qk1g || SamplesOnLevels(bitmap, layout_.Gray, asked) ? asked : 8;
    }

    bool MakeImage(TQkBitmap& bitmap)
    {
        // For example, colour with opacity gives 3 + 1 = 4 components, all the same size and
        // precision.
        const uint32_t count = layout_.ColourComponents() + (layout_.Opacity ? 1 : 0);
        std::vector<opj_image_cmptparm_t> components(count);
        for (opj_image_cmptparm_t& component : components) {
            component = {};
            // A step of 1 in both directions means no subsampling.
            component.dx = component.dy = 1;
            component.w = OPJ_UINT32(bitmap.GetWidth());
            component.h = OPJ_UINT32(bitmap.GetHeight());
            component.prec = OPJ_UINT32(layout_.Precision);
        }
        image_.reset(opj_image_create(count, components.data(), layout_.Gray ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB));
        if (!image_)
            return false;
        // The image area's far corner is the bitmap's size.
        image_->x1 = OPJ_UINT32(bitmap.GetWidth());
        image_->y1 = OPJ_UINT32(bitmap.GetHeight());
        if (layout_.Opacity)
            image_->comps[layout_.ColourComponents()].alpha = 1;
        return true;
    }

    // False when the aborting flag stops it.
    bool FillImage(TQkBitmap& bitmap)
    {
        const int32_t width = bitmap.GetWidth();
        const int32_t height = bitmap.GetHeight();
        const TJ2kLevels levels(layout_.Precision);
        OPJ_INT32* opacity = layout_.Opacity ? image_->comps[layout_.ColourComponents()].data : nullptr;
        TQkRowProgress progress(request_.Progress, height);
        for (int32_t y = 0; y < height; ++y) {
            // Aborting is polled once per row, before the row is written.
            if (IsAborting(request_.Progress))
                return false;
            const uint8_t* row = bitmap.GetScanline(y);
            // The plane offset is computed in size_t, so width × height past the int32 range
            // cannot overflow.
            const size_t at = size_t(y) * size_t(width);
            // qk1g packs 8 pixels a byte, first pixel in the top bit. Pixel 10 is bit 5 of byte 1.
            // A set bit stores Largest, which is 1 at precision 1.
            if (bitmap.GetPixelFormat() == qk1g)
                for (int32_t x = 0; x < width; ++x)
                    image_->comps[0].data[at + x] = (row[x >> 3] >> (7 - (x & 7))) & 1 ? levels.Largest() : 0;
            else if (layout_.Gray)
                for (int32_t x = 0; x < width; ++x)
                    image_->comps[0].data[at + x] = levels.Stored(GrayOf(row + 3 * x));
            else
                FillColourRow(row, at, width, levels);
            if (opacity) {
                // The alpha channel holds one byte per pixel, scaled to the same levels as the
                // colours.
                const uint8_t* alpha = alpha_->GetScanline(y);
                for (int32_t x = 0; x < width; ++x)
                    opacity[at + x] = levels.Stored(alpha[x]);
            }
            progress.Report(y + 1);
        }
        return true;
    }

    // Reorders stored blue, green, red into components red (0), green (1) and blue (2).
    void FillColourRow(const uint8_t* bgr, size_t at, int32_t width, const TJ2kLevels& levels)
    {
        for (int32_t x = 0; x < width; ++x, bgr += 3) {
            image_->comps[0].data[at + x] = levels.Stored(bgr[2]);
            image_->comps[1].data[at + x] = levels.Stored(bgr[1]);
            image_->comps[2].data[at + x] = levels.Stored(bgr[0]);
        }
    }

    // Reads image_->x1 and y1, so it needs MakeImage first. irreversible 0 selects the reversible
    // wavelet. One layer uses rate allocation by tcp_rates. tcp_mct applies the colour transform
    // to colour images only. ApplyOptions runs last, so its rate and progression win.
    opj_cparameters_t Parameters() const
    {
        opj_cparameters_t parameters;
        opj_set_default_encoder_parameters(&parameters);
        parameters.irreversible = 0;
        parameters.tcp_numlayers = 1;
        parameters.cp_disto_alloc = 1;
        parameters.numresolution = ResolutionsFor(int32_t(image_->x1), int32_t(image_->y1));
        parameters.tcp_mct = layout_.Gray ? 0 : 1;
        ApplyOptions(Jpeg2000EncoderOptions(params_), parameters);
        return parameters;
    }

    bool Encode()
    {
        // The length passed here does not matter: OpenJ2kOutput replaces it. The bridge starts at
        // the stream's current position.
        TJ2kStreamBridge bridge = MakeJ2kBridge(request_.Stream, 0);
        TOpjStream output = OpenJ2kOutput(bridge);
        TOpjCodec codec =
            SilentCodec(opj_create_compress(container_ == TJ2kContainer::Jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
        if (!output || !codec)
            return false;
        opj_cparameters_t parameters = Parameters();
        if (!opj_setup_encoder(codec.get(), &parameters, image_.get()))
            return false;
        if (opj_has_thread_support())
            opj_codec_set_threads(codec.get(), GetProcessorCoreCount());
        // Each stage runs only if the one before succeeded.
        const bool encoded = opj_start_compress(codec.get(), image_.get(), output.get()) &&
            opj_encode(codec.get(), output.get()) && opj_end_compress(codec.get(), output.get());
        // A short or failed write also sets the bridge's flag, checked here along with the codec's
        // result.
        return encoded && !bridge.WriteFailed;
    }

    TQkWriteRequest& request_;
    TIOParamsVals& params_;
    TJ2kContainer container_;
    std::unique_ptr<TQkBitmap> copy_;
    // The original's alpha channel, or null when nothing in it is transparent.
    TQkBitmap* alpha_ = nullptr;
    TJ2kLayout layout_;
    TOpjImage image_;
};

} // namespace

// For example, rate 0.5 with progression 0 gives "rate=0.5 prg=lrcp". Other progression values add
// nothing, leaving OpenJPEG's default.
std::string Jpeg2000EncoderOptions(const TIOParamsVals& params)
{
    std::string options = "rate=" + NumberText(params.J2000Rate);
    if (params.J2000Progression == 0)
        options += " prg=lrcp";
    else if (params.J2000Progression == 1)
        options += " prg=rlcp";
    return options;
}

void WriteJpeg2000Image(TQkWriteRequest& request, TJ2kContainer container) { TJ2kWriter(request, container).Write(); }
