#include <cstring>
#include <exception>
#include <memory>
#include <numeric>

#include "imaging/core/QkView.h"
#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/metadata/QkIOParams.h"
#include "imaging/core/support/QkMemoryFailure.h"
#include "imaging/core/support/QkProgressReporter.h"
#include "imaging/formats/QkFilterProgress.h"
#include "imaging/formats/jpeg/QkJpeg.h"
#include "imaging/formats/psd/QkPsd.h"
#include "imaging/formats/psd/QkPsdChannels.h"
#include "imaging/formats/psd/QkPsdInput.h"
#include "imaging/formats/psd/QkPsdLayerReader.h"
#include "platform/core/Streams.h"

namespace {

enum TPsdResourceId : uint16_t {
    prResolution = 1005,
    prIptc = 1028,
    prThumbnail = 1036,
    prIccProfile = 1039,
    prTransparentIndex = 1047,
    prXmp = 1060,
};

constexpr int64_t ThumbnailHeaderSize = 28;

constexpr char CutShortReason[] = "The Photoshop document is cut short";

class TPsdReader {
public:
    TPsdReader(TQkReadRequest& request, bool loadLayers, TQkLayerList* layers)
        : request_(request), params_(request.Params), input_(request.Stream), loadLayers_(loadLayers), layers_(layers)
    {}

    void Read()
    {
        try {
            ReadDocument();
        } catch (const EPsdTruncated&) {
            Refuse(request_.Progress, CutShortReason);
        }
    }

private:
    void ReadDocument()
    {
        TQkProgressReporter(request_.Progress.Sender, &request_.Progress.OnProgress).Report(0);
        if (!ReadHeader()) {
            SetAborting(request_.Progress);
            return;
        }
        ReadColourData();
        ReadResources();
        if (request_.ParamsOnly) {
            CountMergedChannels(true);
            return;
        }
        if (thumbnailShown_)
            layers_ = nullptr;
        section_.Header = header_;
        section_.Palette = palette_.empty() ? nullptr : &palette_;
        if (!ReadPsdLayerSection(input_, section_, loadLayers_, layers_, request_.Progress))
            SetAborting(request_.Progress);
        const bool layersLoaded = layers_ && !layers_->empty() && loadLayers_;
        if (!layersLoaded && !thumbnailShown_)
            ReadMergedImage();
        else
            CountMergedChannels(false);
        // Writers leave out an alpha channel that is marked opaque, and only
        // one so marked.
        if (request_.Bitmap.HasAlphaChannel())
            request_.Bitmap.GetAlphaChannel()->UpdateFullAlphaFlag();
        if (!params_.NativePixelFormat)
            ConvertToRgb();
    }

    bool ReadHeader()
    {
        const std::vector<uint8_t> bytes = input_.BytesUpTo(PsdHeaderSize);
        if (bytes.size() != size_t(PsdHeaderSize))
            return false;
        header_ = TPsdHeader::Parse(std::span<const uint8_t, PsdHeaderSize>(bytes.data(), PsdHeaderSize));
        if (!header_.Plausible())
            return false;
        request_.ImageCount = params_.ImageCount = 1;
        params_.Width = params_.StoredWidth = int32_t(std::min<uint32_t>(header_.Width, INT32_MAX));
        params_.Height = params_.StoredHeight = int32_t(std::min<uint32_t>(header_.Height, INT32_MAX));
        params_.BitsPerSample = header_.Depth;
        params_.SamplesPerPixel = header_.Channels;
        params_.DpiX = params_.DpiY = PsdDefaultDpi;
        // A document of no pixels holds no picture: refused before anything
        // is read into the image.
        return request_.ParamsOnly ||
            (PsdPixelFormat(header_.Mode, header_.Depth) != qkNone && header_.Width > 0 && header_.Height > 0 &&
             WithinDecodeLimit(header_.Width, header_.Height));
    }

    void ReadColourData()
    {
        const uint32_t length = input_.U32();
        if (length != uint32_t(PsdPaletteSize)) {
            input_.Skip(length);
            return;
        }
        const std::vector<uint8_t> bytes = input_.Bytes(PsdPaletteSize);
        palette_.resize(256);
        for (size_t i = 0; i < 256; ++i)
            palette_[i] = TRGBPixel{bytes[512 + i], bytes[256 + i], bytes[i]};
    }

    void ReadResources()
    {
        const int64_t start = input_.Position() + 4;
        const int64_t end = start + input_.U32();
        if (end > input_.Size())
            throw EPsdTruncated();
        while (input_.Position() + 12 <= end && ReadResource(start, end)) {}
        input_.Seek(end);
    }

    // False at the end of the resources: a foreign signature or a bad size.
    bool ReadResource(int64_t start, int64_t end)
    {
        if ((input_.Position() - start) % 2 != 0)
            input_.Skip(1);
        const std::vector<uint8_t> signature = input_.Bytes(4);
        if (std::memcmp(signature.data(), "8BIM", 4) != 0)
            return false;
        const uint16_t id = input_.U16();
        // The name is a length byte and its text, padded to an even length.
        input_.Skip((int64_t(input_.U8()) + 2) / 2 * 2 - 1);
        if (input_.Position() + 4 > end)
            return false;
        const uint32_t size = input_.U32();
        if (size == 0)
            return true;
        if (int64_t(size) > end - input_.Position())
            return false;
        const std::vector<uint8_t> data = input_.Bytes(size);
        HandleResource(id, data);
        return true;
    }

    void HandleResource(uint16_t id, const std::vector<uint8_t>& data)
    {
        switch (id) {
        case prResolution:
            if (data.size() >= 12) {
                params_.DpiX = int32_t(LoadBe32(&data[0]) >> 16);
                params_.DpiY = int32_t(LoadBe32(&data[8]) >> 16);
            }
            break;
        case prIptc: params_.IptcInfo.LoadFromBuffer(data.data(), int64_t(data.size())); break;
        case prThumbnail: ReadThumbnail(data); break;
        case prIccProfile:
            params_.GetInputICCProfile().LoadFromBuffer(data.data(), int32_t(data.size()));
            hasProfile_ = true;
            break;
        case prTransparentIndex:
            if (data.size() >= 2)
                section_.TransparentIndex = LoadBe16(data.data());
            break;
        case prXmp: params_.XmpInfo.assign(data.begin(), data.end()); break;
        default: break;
        }
    }

    // A thumbnail that does not decode is left out.
    void ReadThumbnail(const std::vector<uint8_t>& data)
    {
        if (int64_t(data.size()) <= ThumbnailHeaderSize)
            return;
        TMemoryStream jpeg;
        jpeg.Write(data.data() + ThumbnailHeaderSize, int64_t(data.size()) - ThumbnailHeaderSize);
        jpeg.SetPosition(0);
        auto thumbnail = std::make_unique<TQkBitmap>();
        TIOParamsVals thumbnailParams(nullptr);
        std::atomic<bool> aborting = false;
        TQkFilterProgress progress;
        progress.Aborting = &aborting;
        TQkJpegReadOptions options;
        options.Metadata = false;
        try {
            ReadJpegImage(jpeg, *thumbnail, thumbnailParams, progress, options);
        } catch (const std::exception&) {
            return;
        }
        if (aborting || thumbnail->IsEmpty())
            return;
        if (params_.ReadThumbnail && !request_.ParamsOnly) {
            request_.Bitmap.Assign(thumbnail.get());
            thumbnailShown_ = true;
        }
        params_.ExifThumbnail = std::move(thumbnail);
    }

    void ReadMergedImage()
    {
        const TQkPixelFormat format = PsdPixelFormat(header_.Mode, header_.Depth);
        const uint16_t compression = input_.U16();
        if (compression != pcRaw && compression != pcPackBits) {
            SetAborting(request_.Progress);
            return;
        }
        const int64_t planeBytes = PsdRowBytes(header_.Width, header_.Depth) * header_.Height;
        std::vector<uint32_t> counts;
        const int32_t channels = LocateChannels(compression, planeBytes, counts);
        if (channels == 0) {
            Refuse(request_.Progress, CutShortReason);
            return;
        }
        params_.SamplesPerPixel = channels;
        if (!request_.Bitmap.Allocate(int32_t(header_.Width), int32_t(header_.Height), format)) {
            SetAborting(request_.Progress);
            return;
        }
        if (format == qk8p)
            for (int32_t i = 0; i < 256 && !palette_.empty(); ++i)
                request_.Bitmap.SetPaletteColor(i, palette_[size_t(i)]);
        if (!ReadChannels(compression, channels, counts, format))
            Refuse(request_.Progress, CutShortReason);
    }

    // The samples per pixel are the channels the merged image holds, also
    // where it is not decoded (a parameters read, one of the layers, one of
    // the thumbnail), so that a save of what was read keeps a gray document
    // gray where its header counts more channels than its data holds. From
    // the resources, the layer section is skipped by its length. A file
    // that ends before the merged image keeps the header's count: this only
    // looks, what was read stands.
    void CountMergedChannels(bool fromResources)
    {
        if (!WithinDecodeLimit(header_.Width, header_.Height))
            return;
        try {
            if (fromResources)
                input_.Seek(input_.LengthEnd());
            const uint16_t compression = input_.U16();
            if (compression != pcRaw && compression != pcPackBits)
                return;
            std::vector<uint32_t> counts;
            const int32_t channels =
                LocateChannels(compression, PsdRowBytes(header_.Width, header_.Depth) * header_.Height, counts);
            if (channels != 0)
                params_.SamplesPerPixel = channels;
        } catch (const EPsdTruncated&) {}
    }

    // Reads the PackBits row counts of the channels the data holds, and
    // gives their number; 0 for a file cut short.
    int32_t LocateChannels(uint16_t compression, int64_t planeBytes, std::vector<uint32_t>& counts)
    {
        const int64_t left = input_.Left();
        const int64_t tableStart = input_.Position();
        const int64_t height = header_.Height;
        if (compression == pcPackBits)
            counts = ReadRowCounts(header_.Channels * height);
        const int32_t channels = ChannelsHeld(compression, left, planeBytes, counts);
        if (compression == pcPackBits) {
            if (int64_t(counts.size()) < channels * height)
                return 0;
            counts.resize(size_t(channels * height));
            input_.Seek(tableStart + channels * height * 2);
        }
        return DataCanFill(input_.Left(), planeBytes * channels, PsdChannelExpansion(compression)) ? channels : 0;
    }

    // False where the file ends within a channel; the rows before stay.
    bool ReadChannels(uint16_t compression, int32_t channels, const std::vector<uint32_t>& counts,
                      TQkPixelFormat format)
    {
        const int32_t height = int32_t(header_.Height);
        const int64_t rowBytes = PsdRowBytes(header_.Width, header_.Depth);
        TPsdChannelSink sink(request_.Bitmap, format, header_.Depth, section_.TransparentIndex);
        TQkProgressReporter reporter(request_.Progress.Sender, &request_.Progress.OnProgress);
        for (int32_t c = 0; c < channels; ++c) {
            TPsdChannelData channel;
            channel.Compression = compression;
            int64_t bytes = rowBytes * height;
            if (compression == pcPackBits) {
                channel.Counts.assign(counts.begin() + int64_t(c) * height, counts.begin() + int64_t(c + 1) * height);
                bytes = std::accumulate(channel.Counts.begin(), channel.Counts.end(), int64_t(0));
            }
            const std::vector<uint8_t> data = input_.BytesUpTo(bytes);
            channel.Data = data;
            DecodePsdChannel(channel, rowBytes, height, header_.Depth,
                             [&](int32_t row, const uint8_t* samples) { sink.PlaceRow(c, row, samples); });
            if (int64_t(data.size()) < bytes)
                return false;
            reporter.Report(double(c + 1) / channels * 100);
        }
        return true;
    }

    // The PackBits byte counts of up to `rows` rows, fewer where the file
    // ends before them.
    std::vector<uint32_t> ReadRowCounts(int64_t rows)
    {
        const std::vector<uint8_t> bytes = input_.BytesUpTo(rows * 2);
        std::vector<uint32_t> counts;
        for (size_t i = 0; i + 1 < bytes.size(); i += 2)
            counts.push_back(LoadBe16(&bytes[i]));
        return counts;
    }

    // The channels the merged image holds in the `left` bytes after its
    // compression field: those the header counts, unless the data ends right
    // after fewer that include the colour mode's, as ImageMagick writes a
    // gray document with a profile, counting three colour channels for one.
    // A file that ends anywhere else is cut short.
    int32_t ChannelsHeld(uint16_t compression, int64_t left, int64_t planeBytes,
                         const std::vector<uint32_t>& counts) const
    {
        const auto bytesOf = [&](int32_t channels) {
            if (compression == pcRaw)
                return planeBytes * channels;
            const size_t rows = size_t(channels) * header_.Height;
            if (rows > counts.size())
                return INT64_MAX;
            return std::accumulate(counts.begin(), counts.begin() + int64_t(rows), int64_t(rows) * 2);
        };
        if (bytesOf(header_.Channels) <= left)
            return header_.Channels;
        for (int32_t channels = header_.Channels - 1; channels >= PsdColourChannels(header_.Mode); --channels)
            if (bytesOf(channels) == left)
                return channels;
        return header_.Channels;
    }

    // Layers read for the merged image only lend it their alpha.
    void ConvertToRgb()
    {
        if (layers_ && loadLayers_)
            for (auto& layer : *layers_)
                if (!layer->IsMask())
                    ConvertBitmapToRgb(*layer->Bitmap());
        if (!request_.Bitmap.IsEmpty())
            ConvertBitmapToRgb(request_.Bitmap);
    }

    void ConvertBitmapToRgb(TQkBitmap& bitmap)
    {
        if (bitmap.GetPixelFormat() == qk1g || bitmap.GetPixelFormat() == qk24RGB)
            return;
        TQkICC* input = params_.InputICCProfile.get();
        if (hasProfile_ && ColorManagementEnabled && input && input->IsValid() && !input->Applied() &&
            params_.GetDefaultICCProfile().IsValid() &&
            input->ConvertBitmap(bitmap, qk24RGB, params_.GetDefaultICCProfile()))
            return;
        RequireRoom(bitmap.SetPixelFormat(qk24RGB));
    }

    TQkReadRequest& request_;
    TIOParamsVals& params_;
    TPsdInput input_;
    bool loadLayers_;
    TQkLayerList* layers_;
    TPsdHeader header_;
    TPsdLayerSection section_;
    std::vector<TRGBPixel> palette_;
    bool hasProfile_ = false;
    bool thumbnailShown_ = false;
};

} // namespace

void ReadPsdImage(TQkReadRequest& request, bool loadLayers, TQkLayerList* layers)
{
    TPsdReader(request, loadLayers, layers).Read();
}
