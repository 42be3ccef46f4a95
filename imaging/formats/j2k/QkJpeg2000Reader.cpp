/*
 * Decodes JPEG 2000, as a JP2 file or a bare code stream, into the request's bitmap through
 * OpenJPEG. TJ2kReader::Read works in a fixed order. It detects the container, checks that the
 * tiles fit the available data and reads the header into the parameters, stopping there for
 * ParamsOnly. It then checks the decode and data limits, decodes, and builds one TJ2kPlane per
 * colour component. Last, it copies the rows and an opacity component into the bitmap. The two
 * public readers differ only in whether deep gray keeps its stored values or spreads them over 16
 * bits. Failures set Aborting through the progress, and a limit gives a refusal with its reason.
 */
#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "imaging/core/QkSystem.h"
#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/metadata/QkIOParams.h"
#include "imaging/formats/QkFilterProgress.h"
#include "imaging/formats/j2k/QkJpeg2000.h"
#include "imaging/formats/j2k/QkJpeg2000Colour.h"
#include "imaging/formats/j2k/QkJpeg2000Planes.h"
#include "imaging/formats/j2k/QkJpeg2000Tiles.h"
#include "imaging/formats/j2k/QkOpenJpeg.h"
#include "platform/core/ByteReader.h"
#include "platform/core/Streams.h"
#include "platform/core/Strings.h"

namespace {

enum class TJ2kColour { Gray, Rgb, YCbCr };

// What a gray image deeper than 8 bits holds in its 16-bit samples: its
// levels spread over the whole range, or its samples as stored.
enum class TJ2kGraySamples { Spread, AsStored };

// Up to `count` bytes from the stream's position, which is left as it was.
int64_t PeekBytes(TStream& stream, uint8_t* bytes, int64_t count)
{
    // The seek goes back by the bytes actually read, so a short read near the end still leaves the
    // position unchanged.
    const int64_t got = stream.Read(bytes, count);
    stream.Seek(-got, soCurrent);
    return got;
}

// Bare code streams name no colour space: one or two components are gray
// (plus opacity), more are RGB. CMYK and e-YCC have no mapping here.
std::optional<TJ2kColour> ColourOf(const opj_image_t& image)
{
    const bool colour = image.numcomps >= 3;
    switch (image.color_space) {
    case OPJ_CLRSPC_GRAY: return TJ2kColour::Gray;
    case OPJ_CLRSPC_SRGB:
    case OPJ_CLRSPC_UNKNOWN:
    // Without a named space the component count decides: four components give Rgb, and the fourth
    // may become opacity.
    case OPJ_CLRSPC_UNSPECIFIED: return colour ? TJ2kColour::Rgb : TJ2kColour::Gray;
    case OPJ_CLRSPC_SYCC: return colour ? TJ2kColour::YCbCr : TJ2kColour::Gray;
    default: return std::nullopt;
    }
}

class TJ2kReader {
public:
    TJ2kReader(TQkReadRequest& request, TJ2kGraySamples gray) : request_(request), params_(request.Params), gray_(gray)
    {}

    void Read()
    {
        const std::optional<OPJ_CODEC_FORMAT> format = ContainerOf(request_.Stream);
        if (!format)
            return Abort();
        // A negative ByteBudget means no budget, so the bytes left in the stream bound the data.
        const int64_t data = request_.ByteBudget >= 0 ? request_.ByteBudget : BytesLeft(request_.Stream);
        if (!J2kTilesWithinData(request_.Stream, data, *format == OPJ_CODEC_JP2))
            return Abort();
        TJ2kStreamBridge bridge = MakeJ2kBridge(request_.Stream, request_.ByteBudget);
        TOpjStream input = OpenJ2kInput(bridge);
        codec_ = SilentCodec(opj_create_decompress(*format));
        if (!input || !codec_ || !ReadHeader(input.get()))
            return Abort();
        // A failed TakeHeader has already set Aborting. A parameters-only read ends here, before
        // any limit check or decode.
        if (!TakeHeader() || request_.ParamsOnly)
            return;
        if (const std::string past = PastLimits(data); !past.empty())
            return Refuse(request_.Progress, "JPEG 2000: " + past);
        if (!Decode(input.get()))
            return Abort();
        // A JP2 palette or channel definition changes the components, and
        // the colour space may only be known now.
        colour_ = ColourOf(*image_);
        if (!colour_)
            return Abort();
        std::vector<TJ2kPlane> planes;
        // MakePlanes succeeding guarantees at least one plane, so planes[0] exists.
        if (!MakePlanes(planes) || !request_.Bitmap.Allocate(width_, height_, BitmapFormat(planes[0])))
            return Abort();
        CopyRows(planes);
        // When the request ignores alpha, no opacity component is copied.
        if (const std::optional<uint32_t> opacity = OpacityComponent(); opacity && !request_.IgnoreAlpha)
            CopyOpacity(TJ2kPlane(grid_, image_->comps[*opacity]));
    }

private:
    static std::optional<OPJ_CODEC_FORMAT> ContainerOf(TStream& stream)
    {
        if (IsJp2Stream(stream))
            return OPJ_CODEC_JP2;
        if (IsJ2kStream(stream))
            return OPJ_CODEC_J2K;
        return std::nullopt;
    }

    void Abort() { SetAborting(request_.Progress); }

    bool ReadHeader(opj_stream_t* input)
    {
        opj_dparameters_t parameters;
        opj_set_default_decoder_parameters(&parameters);
        if (!opj_setup_decoder(codec_.get(), &parameters))
            return false;
        if (opj_has_thread_support())
            opj_codec_set_threads(codec_.get(), GetProcessorCoreCount());
        opj_image_t* image = nullptr;
        const bool read = opj_read_header(input, codec_.get(), &image);
        // The image is owned even when the header read fails, so it is released either way.
        image_.reset(image);
        return read && image_ && image_->numcomps > 0 && image_->x1 > image_->x0 && image_->y1 > image_->y0;
    }

    // The parameters; false (and Aborting) for a colour space without a
    // mapping, or a subsampled grid that holds no pixel.
    bool TakeHeader()
    {
        colour_ = ColourOf(*image_);
        grid_ = J2kImageGrid(*image_);
        if (!colour_ || grid_.Width == 0 || grid_.Height == 0) {
            Abort();
            return false;
        }
        width_ = grid_.Width;
        height_ = grid_.Height;
        request_.ImageCount = 1;
        params_.ImageCount = 1;
        // The depth reported is the first component's only.
        params_.BitsPerSample = int32_t(image_->comps[0].prec);
        params_.SamplesPerPixel = *colour_ == TJ2kColour::Gray ? 1 : 3;
        params_.DpiX = DefaultDpiX;
        params_.DpiY = DefaultDpiY;
        params_.FreeColorMap();
        // The size is cut to INT32_MAX for the parameters, while width_ and height_ keep the full
        // grid size.
        params_.Width = params_.StoredWidth = int32_t(std::min<int64_t>(width_, INT32_MAX));
        params_.Height = params_.StoredHeight = int32_t(std::min<int64_t>(height_, INT32_MAX));
        return true;
    }

    // The decode limit counts the image's pixels, and its components'
    // samples as other readers' do (OpenJPEG holds every component whole).
    // Nor may the samples or the bitmap's pixels need more than the code
    // stream's bytes could fill: components subsampled unalike leave the
    // grid whole while each holds few samples. Empty when the image keeps
    // within both, else which limit it passes.
    std::string PastLimits(int64_t data) const
    {
        int64_t samples = 0;
        int64_t codedBytes = 0;
        for (uint32_t i = 0; i < image_->numcomps; ++i) {
            const opj_image_comp_t& component = image_->comps[i];
            const int64_t count = int64_t(component.w) * component.h;
            samples += count;
            // Bytes a sample rounds up: a 12-bit component counts 2 bytes per sample.
            codedBytes += count * ((int64_t(component.prec) + 7) / 8);
        }
        const int64_t pixels = int64_t(grid_.Width) * grid_.Height;
        // Samples per pixel round up. A 100 x 100 grid with one full component and two of 50 x 50
        // gives 15000 samples, so ceil(1.5) = 2.
        const int64_t samplesAPixel = (samples + pixels - 1) / pixels;
        if (!WithinDecodeLimitForSamples(grid_.Width, grid_.Height, samplesAPixel))
            return DecodeLimitMessage(grid_.Width, grid_.Height, samplesAPixel);
        // The bitmap's pixel count takes over when subsampled components hold fewer sample bytes
        // than the grid has pixels.
        if (!DataCanFill(data, std::max(codedBytes, pixels), J2kCodedExpansion))
            return Format("%lld bytes of coded data cannot hold an image of %u x %u pixels in %u components",
                          static_cast<long long>(data), grid_.Width, grid_.Height, image_->numcomps);
        return {};
    }

    bool Decode(opj_stream_t* input)
    {
        // Both the decode and the end of decompression must succeed.
        return opj_decode(codec_.get(), input, image_.get()) && opj_end_decompress(codec_.get(), input);
    }

    uint32_t ColourComponents() const { return *colour_ == TJ2kColour::Gray ? 1 : 3; }

    // Gray uses the first component, colour the first three.
    bool MakePlanes(std::vector<TJ2kPlane>& planes) const
    {
        // ColourOf gives Rgb or YCbCr only for three or more components, and the header check
        // needs at least one, so these indices stay within numcomps.
        for (uint32_t i = 0; i < ColourComponents(); ++i) {
            const opj_image_comp_t& component = image_->comps[i];
            if (!IsPlaneUsable(component))
                return false;
            planes.emplace_back(grid_, component);
        }
        return true;
    }

    // The component a JP2 channel definition names opacity, else the one
    // after the colour components (a bare code stream names none).
    std::optional<uint32_t> OpacityComponent() const
    {
        std::optional<uint32_t> opacity;
        // The first component flagged as alpha wins.
        for (uint32_t i = 0; i < image_->numcomps && !opacity; ++i)
            if (image_->comps[i].alpha != 0)
                opacity = i;
        if (!opacity && image_->numcomps > ColourComponents())
            opacity = ColourComponents();
        // A flagged component among the colour components gives no opacity. For example, a gray
        // image whose component 0 is flagged gets no alpha. An unusable component gives none
        // either.
        if (!opacity || *opacity < ColourComponents() || !IsPlaneUsable(image_->comps[*opacity]))
            return std::nullopt;
        return opacity;
    }

    TQkPixelFormat BitmapFormat(const TJ2kPlane& first) const
    {
        // One-bit gray is qk1g even without NativePixelFormat. Native gray up to 8 bits is qk8g
        // and up to 16 is qk16g. Deeper gray and non-native reads become qk24RGB.
        if (*colour_ != TJ2kColour::Gray)
            return qk24RGB;
        if (first.Precision() == 1)
            return qk1g;
        if (!params_.NativePixelFormat || first.Precision() > 16)
            return qk24RGB;
        return first.Precision() <= 8 ? qk8g : qk16g;
    }

    void CopyRows(const std::vector<TJ2kPlane>& planes)
    {
        TQkBitmap& bitmap = request_.Bitmap;
        const int32_t width = bitmap.GetWidth();
        const int32_t height = bitmap.GetHeight();
        TQkRowProgress progress(request_.Progress, height);
        // Rows stop early once Aborting is set, and progress reports rows done.
        for (int32_t y = 0; y < height && !IsAborting(request_.Progress); ++y) {
            uint8_t* row = bitmap.GetScanline(y);
            switch (bitmap.GetPixelFormat()) {
            case qk1g: GrayToBits(planes[0], y, width, row); break;
            case qk8g: GrayToBytes(planes[0], y, width, row); break;
            case qk16g: GrayToWords(planes[0], y, width, row); break;
            default: ColourRow(planes, y, width, row); break;
            }
            progress.Report(y + 1);
        }
    }

    void CopyOpacity(const TJ2kPlane& plane)
    {
        TQkBitmap& bitmap = request_.Bitmap;
        TQkBitmap* alpha = bitmap.GetAlphaChannel();
        // When the bitmap gives no alpha channel, the opacity is dropped.
        if (!alpha)
            return;
        for (int32_t y = 0; y < bitmap.GetHeight() && !IsAborting(request_.Progress); ++y)
            GrayToBytes(plane, y, bitmap.GetWidth(), alpha->GetScanline(y));
        // The flag is updated after every row is written, so it reflects the copied values.
        alpha->UpdateFullAlphaFlag();
    }

    static void GrayToBits(const TJ2kPlane& plane, int32_t y, int32_t width, uint8_t* row)
    {
        std::fill_n(row, (width + 7) / 8, 0);
        // Any nonzero sample sets its bit, most significant bit first: x = 9 sets 0x40 in byte 1.
        for (int32_t x = 0; x < width; ++x)
            if (plane.Sample(x, y) != 0)
                row[x >> 3] |= uint8_t(0x80 >> (x & 7));
    }

    static void GrayToBytes(const TJ2kPlane& plane, int32_t y, int32_t width, uint8_t* row)
    {
        for (int32_t x = 0; x < width; ++x)
            row[x] = plane.Byte(x, y);
    }

    void GrayToWords(const TJ2kPlane& plane, int32_t y, int32_t width, uint8_t* row) const
    {
        for (int32_t x = 0; x < width; ++x) {
            // At 12 bits, a sample of 4095 stays 4095 as stored but becomes 65535 when spread. The
            // value is copied in native byte order.
            const uint16_t value = gray_ == TJ2kGraySamples::AsStored ? uint16_t(plane.Sample(x, y)) : plane.Word(x, y);
            std::memcpy(row + 2 * x, &value, 2);
        }
    }

    void ColourRow(const std::vector<TJ2kPlane>& planes, int32_t y, int32_t width, uint8_t* row) const
    {
        // Bitmap rows are blue, green, red, so RGB planes are written in reverse and the YCbCr
        // conversion also writes in that order.
        for (int32_t x = 0; x < width; ++x, row += 3) {
            if (*colour_ == TJ2kColour::Gray) {
                std::fill_n(row, 3, planes[0].Byte(x, y));
            } else if (*colour_ == TJ2kColour::YCbCr) {
                J2kYCbCrToBgr(planes[0].Byte(x, y), planes[1].Byte(x, y), planes[2].Byte(x, y), row);
            } else {
                row[0] = planes[2].Byte(x, y);
                row[1] = planes[1].Byte(x, y);
                row[2] = planes[0].Byte(x, y);
            }
        }
    }

    TQkReadRequest& request_;
    TIOParamsVals& params_;
    TJ2kGraySamples gray_;
    TOpjCodec codec_;
    TOpjImage image_;
    std::optional<TJ2kColour> colour_;
    TJ2kGrid grid_;
    int64_t width_ = 0;
    int64_t height_ = 0;
};

} // namespace

bool IsJp2Stream(TStream& stream)
{
    uint8_t bytes[12] = {};
    // Checks the three big-endian words of the signature box: length, type and content.
    return PeekBytes(stream, bytes, 12) == 12 && LoadBe32(bytes) == 12 && LoadBe32(bytes + 4) == 0x6A502020 &&
        LoadBe32(bytes + 8) == 0x0D0A870A;
}

bool IsJ2kStream(TStream& stream)
{
    // The start-of-codestream marker must be followed at once by the image and tile size marker.
    const uint8_t start[4] = {0xFF, 0x4F, 0xFF, 0x51};
    uint8_t bytes[4] = {};
    return PeekBytes(stream, bytes, 4) == 4 && std::memcmp(bytes, start, 4) == 0;
}

// The general reader spreads deep gray over the whole 16-bit range.
void ReadJpeg2000Image(TQkReadRequest& request) { TJ2kReader(request, TJ2kGraySamples::Spread).Read(); }

void ReadJpeg2000StoredGray(TQkReadRequest& request) { TJ2kReader(request, TJ2kGraySamples::AsStored).Read(); }
